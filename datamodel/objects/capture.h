// Edit gestures. A gesture brackets a run of changes a user makes in one go
// (dragging a knob): the control calls BeginCapture when the mouse goes down,
// sets values while it moves and calls EndCapture on release. Links, proxies
// and undo use the two events to bracket such runs.
//
// Gestures do not nest and are not counted: BeginCapture raises its event only
// when no gesture is open, EndCapture only when one is. Values may be set
// inside or outside a gesture.
#pragma once

#include "core/events/event_provider.h"
#include "core/runtime/type_info.h"

namespace Orrin::Core {

class IConstCapture
{
public:
    // Handed out from const objects too: observing a gesture changes nothing.
    virtual IEventProvider& GetBeginCaptureEvent() const = 0;
    virtual IEventProvider& GetEndCaptureEvent() const = 0;
    virtual bool IsCapturing() const = 0;
    virtual ~IConstCapture() = default;
};

class ICapture : public virtual IConstCapture
{
public:
    virtual void BeginCapture() = 0;
    virtual void EndCapture() = 0;
};

// The plain gesture state, without a lock. Also the base of controls bound to
// actions and of the drag-and-drop capture objects.
class CCapture : public virtual ICapture
{
public:
    CCapture() = default;
    CCapture(const CCapture&) = delete;
    CCapture& operator=(const CCapture&) = delete;

    IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return m_capturing; }

    void BeginCapture() override;
    void EndCapture() override;

private:
    mutable CEventProvider m_beginCaptureEvent;
    mutable CEventProvider m_endCaptureEvent;
    bool m_capturing = false;
};

} // namespace Orrin::Core

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<Core::IConstCapture>
{
    static constexpr const char* kGUID = "{40047891-EDD1-426A-877A-93CEEF991585}";
};

template <>
struct TTypeIdentity<Core::ICapture>
{
    static constexpr const char* kGUID = "{34B7CD13-56B2-453F-95B4-15D0EC4D71FE}";
};

} // namespace Orrin::Runtime
