// The events input targets receive: positions are in the receiving widget's
// coordinates.
#pragma once

#include "core/geometry.h"
#include "gui/virtual_key.h"

namespace Orrin::GUI {

class INativeEvent;

class IEvent
{
public:
    // Null for events the system makes itself.
    virtual INativeEvent* GetNativeEvent() const = 0;
    virtual ~IEvent() = default;
};

class IPositionEvent : public virtual IEvent
{
public:
    virtual Core::C2DPoint GetPosition() const = 0;
};

class IMouseEvent : public virtual IPositionEvent
{
public:
    virtual bool IsModifierDown(EModifierKey key) const = 0;
    // 0 left, 1 right, 2 other.
    virtual bool IsButtonDown(int button) const = 0;
    // Buttons 0 to 3 asked in turn.
    virtual bool IsAnyButtonDown() const = 0;
};

class IMouseWheelEvent : public virtual IEvent
{
public:
    // Positive upwards, rounded away from zero.
    virtual int GetWheelDelta() const = 0;
    virtual bool IsModifierDown(EModifierKey key) const = 0;
};

class IKeyEvent : public virtual IEvent
{
public:
    virtual Keys::EVirtualKey GetVirtualKey() const = 0;
    // The code of a single character up to 126, else -1.
    virtual int GetCharacter() const = 0;
    // UTF-8; null when the event has no characters.
    virtual const char* GetText() const = 0;
    virtual bool IsModifierDown(EModifierKey key) const = 0;
    virtual bool IsValid() const = 0;
};

class ISizeEvent : public virtual IEvent
{
public:
    virtual Core::C2DSize GetSize() const = 0;
};

// The creation of a native object, with its rectangle.
class IWindowCreateEvent : public virtual IEvent
{
public:
    virtual Core::C2DRectangle GetRectangle() const = 0;
};

class IEnableEvent : public virtual IEvent
{
public:
    virtual bool IsEnabled() const = 0;
};

class IKeyEventFilter
{
public:
    virtual bool Accept(const IKeyEvent& event) = 0;
    virtual ~IKeyEventFilter() = default;
};

} // namespace Orrin::GUI
