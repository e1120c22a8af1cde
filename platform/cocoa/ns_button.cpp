/*
 * Gives buttons their click behaviour on top of the general control code. The on/off state lives
 * in the button's cell, while type, title and the pressed mark are properties of the button
 * itself. A mouse press sets the mark, and a release inside the bounds sends performClick:, which
 * updates the state and then sends the action.
 */
#include "platform/cocoa/ns_button.h"

#include "platform/cocoa/controls_internal.h"

namespace StandIn::Cocoa::Detail {

Class ButtonClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSButton", ControlClass());
    return cls;
}

Class ButtonCellClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSButtonCell", ActionCellClass());
    return cls;
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

// CellOf asks the control's class for this when it makes the cell, so buttons get a button cell.
id ButtonCellClassOf(id, SEL)
{
    return reinterpret_cast<id>(ButtonCellClass());
}

NSInteger State(id self, SEL)
{
    return IntegerProperty(CellOf(self), "state");
}

void SetState(id self, SEL, NSInteger state)
{
    SetProperty(CellOf(self), "state", IntegerValue(state));
    objc_msgSend<void>(self, Sel("setNeedsDisplay:"), YES);
}

void PerformClick(id self, SEL, id)
{
    if (!ViewOf(self)->enabled)
        return;
    // The action may drop the last reference to the button, so it is kept alive until the end.
    objc_retain(self);
    const NSInteger state = State(self, nullptr);
    switch (IntegerProperty(self, "buttonType"))
    {
    case NSButtonTypePushOnPushOff:
    case NSButtonTypeToggle:
    case NSButtonTypeSwitch:
        // With mixed allowed the clicks run off, mixed, on, off; without it a mixed button turns
        // on and the others swap.
        if (state == NSControlStateValueOff && BoolProperty(self, "allowsMixedState"))
            SetState(self, nullptr, NSControlStateValueMixed);
        else
            SetState(self, nullptr, state == NSControlStateValueOn ? NSControlStateValueOff : NSControlStateValueOn);
        break;
    case NSButtonTypeRadio:
        SetState(self, nullptr, NSControlStateValueOn);
        break;
    default:
        break;
    }
    // Sent after the state change, so the receiver reads the new state.
    SendControlAction(SelectorProperty(self, "action"), ObjectProperty(self, "target"), self);
    objc_release(self);
}

void MouseDown(id self, SEL, id)
{
    SetProperty(self, "pressedByMouse", BoolValue(true));
}

void MouseUp(id self, SEL, id event)
{
    if (!BoolProperty(self, "pressedByMouse"))
        return;
    // Cleared before the click is sent, so one press gives at most one click even if the action
    // handles further events.
    SetProperty(self, "pressedByMouse", BoolValue(false));
    const NSPoint inWindow = objc_msgSend<NSPoint>(event, Sel("locationInWindow"));
    // The nil view means the point is in window coordinates.
    const NSPoint point = objc_msgSend<NSPoint>(self, Sel("convertPoint:fromView:"), inWindow, nil);
    const NSRect bounds = objc_msgSend<NSRect>(self, Sel("bounds"));
    // Sent as a message so that a subclass's override runs; the check for a disabled button is
    // made there.
    if (NSPointInRect(point, bounds))
        objc_msgSend<void>(self, Sel("performClick:"), self);
}

const InstallAtLoad g_install([] {
    Class button = ButtonClass();
    AddClassMethod(button, "cellClass", ButtonCellClassOf, "@@:");
    AddProperty(button, "title", PropertyValue::Kind::Object);
    AddProperty(button, "bezelStyle", PropertyValue::Kind::Integer);
    AddProperty(button, "buttonType", PropertyValue::Kind::Integer);
    AddProperty(button, "allowsMixedState", PropertyValue::Kind::Bool);
    AddProperty(button, "bordered", PropertyValue::Kind::Bool, "isBordered");
    AddProperty(button, "keyEquivalent", PropertyValue::Kind::Object);
    SetPropertyDefault(button, "bordered", BoolValue(true));
    AddMethod(button, "state", State, "q@:");
    AddMethod(button, "setState:", SetState, "v@:q");
    AddMethod(button, "performClick:", PerformClick, "v@:@");
    AddMethod(button, "mouseDown:", MouseDown, "v@:@");
    AddMethod(button, "mouseUp:", MouseUp, "v@:@");
    // Registers the cell class at load, so it can be found by name before any button has a cell.
    ButtonCellClass();
});

} // namespace
