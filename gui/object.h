// What every element of the user interface offers, native widget, light
// widget or window: enabled state, visibility, position, stacking, focus,
// opacity and size, each with its change event. Positions are integers,
// top-left origin, y downwards.
#pragma once

#include "core/events/notify.h"
#include "core/geometry.h"
#include "core/size_2d.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {

class IEvent;

class IObject : public virtual Core::IEnable, public virtual Graphics::I2DSize
{
public:
    // A widget's NSWindow (null when not created); a window's owning window.
    virtual id GetOwningWindow() const = 0;
    virtual void SetVisible(bool visible) = 0;
    // The object's own flag.
    virtual bool IsVisible() const = 0;
    // Whether the object and all its ancestors are visible.
    virtual bool IsShown() const = 0;
    virtual Core::IEventProvider& GetVisibleChangedEventProvider() = 0;
    virtual void SetPosition(const Core::C2DPoint& position) = 0;
    virtual void MoveBy(const Core::C2DVector& delta) = 0;
    virtual Core::C2DPoint GetPosition() const = 0;
    virtual void BringToFront() = 0;
    virtual bool IsTransparent() const = 0;
    virtual void SetFocus(bool focus) = 0;
    virtual bool HasFocus() const = 0;
    virtual Core::IEventProvider& GetFocusChangedEventProvider() = 0;
    // Clamped to 0..1.
    virtual void SetOpacity(float opacity) = 0;
    virtual float GetOpacity() const = 0;
    virtual Core::IEventProvider& GetOpacityChangedEventProvider() = 0;
    // Every native event the object receives.
    virtual Core::TIArgEventProvider<const IEvent&>& GetNativeEventProvider() = 0;
};

} // namespace Orrin::GUI
