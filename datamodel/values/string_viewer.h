// String viewers: what a text widget owns in place of a model string. A viewer
// is a captured string of its own that mirrors one connected string and can
// be reconnected or disconnected at any time, so the widget registers its
// listeners once, on the viewer, and they survive every reconnection.
//
// A viewer keeps no copy of the value: reads go to the connected string, and
// its value-changed event relays the string's. Connecting raises value-changed
// only when the text seen changes (null reads as ""); disconnecting raises
// nothing, although GetValue then gives null. A viewer never owns the string it
// mirrors: the string must outlive the connection or be disconnected first.
// GUI thread only.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/string_info.h"

namespace Orrin::DataModel::Controls {

class CBaseStringViewer : public virtual IConstCaptureString
{
public:
    // `object` may be null; it is not owned.
    explicit CBaseStringViewer(IConstCaptureString* object = nullptr);
    CBaseStringViewer(const CBaseStringViewer&) = delete;
    CBaseStringViewer& operator=(const CBaseStringViewer&) = delete;
    // Disconnects first.
    ~CBaseStringViewer() override;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    // The connected string's text; null when nothing is connected.
    const char* GetValue() const override;
    // The connected string's info; the viewer's own empty info otherwise.
    const IConstObjectInfo& GetObjectInfo() const override;
    const Objects::IConstStringInfo& GetInfo() const override;
    // The connected string's text form; null when nothing is connected.
    char* GetValueAsText() const override;

    // The viewer's own gesture events and state.
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return m_capturing; }

protected:
    // Mirrors `object` from now on (null disconnects).
    void ConnectObject(IConstCaptureString* object);

    void SetCapturing(bool capturing) { m_capturing = capturing; }
    void NotifyBeginCapture() { m_beginCaptureEvent.Notify(); }
    void NotifyEndCapture() { m_endCaptureEvent.Notify(); }

private:
    void OnValueChanged();

    bool m_capturing = false;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    mutable Core::CEventProvider m_valueChangedEvent;
    IConstCaptureString* m_object = nullptr; // not owned
    Core::TCommandListener<Core::TCommand<CBaseStringViewer>> m_changeRelay{&CBaseStringViewer::OnValueChanged, this};
    Objects::CStringInfo m_ownInfo;
};

// The read-only viewer; it never captures.
class CStringViewer : public CBaseStringViewer,
                      public virtual Core::TIConnect<IConstCaptureString&>,
                      public virtual Core::IDisconnect
{
public:
    explicit CStringViewer(IConstCaptureString* object = nullptr) : CBaseStringViewer(object) {}

    void Connect(IConstCaptureString& object) override { ConnectObject(&object); }
    void Disconnect() override { ConnectObject(nullptr); }
};

} // namespace Orrin::DataModel::Controls
