/*
 * Backs event and tracking-area objects with hidden C++ state and routes events through windows.
 * DispatchEvent picks the window and sends it sendEvent:, which lands in SendEvent; that switches
 * on the type, updates the tracking areas on presses, releases, moves and drags, picks a receiver
 * and hands over to Deliver. Drags and releases take their receiver from the window's
 * pressedViews, which the press fills in, so the press has to come first. Class queries such as
 * the held buttons read the shared InputState rather than an event.
 */
#include "platform/cocoa/ns_event.h"

#include <algorithm>

#include "platform/cocoa/appkit_internal.h"
#include "platform/cocoa/ns_tracking_area.h"

namespace StandIn::Cocoa::Detail {

// The static local runs the lookup once, on first use, so load-time code in another source file
// can call this before this file's own globals are initialised.
Class EventClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSEvent", objc_getClass("NSObject"));
    return cls;
}

Class TrackingAreaClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSTrackingArea", objc_getClass("NSObject"));
    return cls;
}

// The event owns one reference to its window and one to its tracking area. Whoever fills in a
// state must retain both, as MakeTrackingEvent does, or these releases are one too many.
EventState::~EventState()
{
    objc_release(window);
    objc_release(trackingArea);
}

TrackingAreaState::~TrackingAreaState()
{
    objc_release(userInfo);
}

// The caller owns the returned event and has to release it, as UpdateTracking does after each
// delivery.
id MakeEvent(EventState* state)
{
    id event = class_createInstance(EventClass(), 0);
    StandIn::ObjC::SetHiddenState(event, state);
    return event;
}

EventState* EventOf(id event)
{
    return StateOf<EventState>(event);
}

TrackingAreaState* TrackingAreaOf(id area)
{
    return StateOf<TrackingAreaState>(area);
}

// One instance serves the whole process, and it is built on the first call, so callers need not
// care about initialisation order.
InputState& Input()
{
    static InputState input;
    return input;
}

void DispatchEvent(id event)
{
    EventState* state = EventOf(event);
    if (!state)
        return;
    id window = state->window;
    // Keyboard events may come without a window and then go to the key window. Any other event
    // without a window is dropped below.
    if (state->type == NSEventTypeKeyDown || state->type == NSEventTypeKeyUp ||
        state->type == NSEventTypeFlagsChanged)
        window = window ? window : KeyWindow();
    if (!window)
        return;
    // Keeps the event alive while handlers run and until it is no longer the current event. The
    // release at the end balances it.
    objc_retain(event);
    SetCurrentEvent(event);
    objc_msgSend<void>(window, Sel("sendEvent:"), event);
    SetCurrentEvent(nil);
    objc_release(event);
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

// Event accessors.
NSUInteger Type(id self, SEL)
{
    return EventOf(self)->type;
}

NSUInteger ModifierFlags(id self, SEL)
{
    return EventOf(self)->modifierFlags;
}

NSPoint LocationInWindow(id self, SEL)
{
    return EventOf(self)->locationInWindow;
}

id Window(id self, SEL)
{
    return EventOf(self)->window;
}

// The number is the window's address as an integer: distinct among live windows, and 0 for an
// event without a window.
NSInteger WindowNumber(id self, SEL)
{
    return reinterpret_cast<NSInteger>(EventOf(self)->window);
}

NSInteger ClickCount(id self, SEL)
{
    return EventOf(self)->clickCount;
}

NSInteger ButtonNumber(id self, SEL)
{
    return EventOf(self)->buttonNumber;
}

id Characters(id self, SEL)
{
    return objc_autorelease(MakeString(EventOf(self)->characters));
}

id CharactersIgnoringModifiers(id self, SEL)
{
    return objc_autorelease(MakeString(EventOf(self)->charactersIgnoringModifiers));
}

unsigned short KeyCode(id self, SEL)
{
    return EventOf(self)->keyCode;
}

BOOL IsARepeat(id self, SEL)
{
    return EventOf(self)->repeat;
}

CGFloat DeltaX(id self, SEL)
{
    return EventOf(self)->deltaX;
}

CGFloat DeltaY(id self, SEL)
{
    return EventOf(self)->deltaY;
}

BOOL HasPreciseScrollingDeltas(id self, SEL)
{
    return EventOf(self)->precise;
}

double Timestamp(id self, SEL)
{
    return EventOf(self)->timestamp;
}

id TrackingArea(id self, SEL)
{
    return EventOf(self)->trackingArea;
}

// Hands out the area's userInfo object as a bare pointer, without a retain, or null when the event
// has no tracking area state.
void* UserData(id self, SEL)
{
    TrackingAreaState* area = TrackingAreaOf(EventOf(self)->trackingArea);
    return area ? area->userInfo : nullptr;
}

NSUInteger PressedMouseButtons(id, SEL)
{
    return Input().pressedButtons;
}

NSPoint MouseLocation(id, SEL)
{
    return Input().mouseLocation;
}

NSUInteger CurrentModifierFlags(id, SEL)
{
    return Input().modifierFlags;
}

// Tracking areas.
id AreaAlloc(id self, SEL)
{
    // Here self is the class, so a subclass gets instances of its own kind. The state is attached
    // at alloc because the initialiser and the accessors dereference it without a check.
    id area = class_createInstance(reinterpret_cast<Class>(self), 0);
    StandIn::ObjC::SetHiddenState(area, new TrackingAreaState);
    return area;
}

id AreaInit(id self, SEL, NSRect rect, NSUInteger options, id owner, id userInfo)
{
    TrackingAreaState* state = TrackingAreaOf(self);
    state->rect = rect;
    state->options = options;
    // Stored without a retain, and the destructor accordingly releases only userInfo. A view that
    // holds an area naming itself as owner would otherwise form a retain cycle.
    state->owner = owner;
    state->userInfo = objc_retain(userInfo);
    return self;
}

NSRect AreaRect(id self, SEL)
{
    return TrackingAreaOf(self)->rect;
}

NSUInteger AreaOptions(id self, SEL)
{
    return TrackingAreaOf(self)->options;
}

id AreaOwner(id self, SEL)
{
    return TrackingAreaOf(self)->owner;
}

id AreaUserInfo(id self, SEL)
{
    return TrackingAreaOf(self)->userInfo;
}

// Window dispatch.
int ButtonIndex(NSUInteger type)
{
    // The index is a slot in pressedViews, so the press, drag and release of one button must
    // agree: types 3, 4 and 7 all give 1. Left-button types fall to the default, 0.
    switch (type)
    {
    case NSEventTypeRightMouseDown:
    case NSEventTypeRightMouseUp:
    case NSEventTypeRightMouseDragged:
        return 1;
    case NSEventTypeOtherMouseDown:
    case NSEventTypeOtherMouseUp:
    case NSEventTypeOtherMouseDragged:
        return 2;
    default:
        return 0;
    }
}

const char* SelectorFor(NSUInteger type)
{
    switch (type)
    {
    case NSEventTypeLeftMouseDown: return "mouseDown:";
    case NSEventTypeLeftMouseUp: return "mouseUp:";
    case NSEventTypeRightMouseDown: return "rightMouseDown:";
    case NSEventTypeRightMouseUp: return "rightMouseUp:";
    case NSEventTypeMouseMoved: return "mouseMoved:";
    case NSEventTypeLeftMouseDragged: return "mouseDragged:";
    case NSEventTypeRightMouseDragged: return "rightMouseDragged:";
    case NSEventTypeMouseEntered: return "mouseEntered:";
    case NSEventTypeMouseExited: return "mouseExited:";
    case NSEventTypeKeyDown: return "keyDown:";
    case NSEventTypeKeyUp: return "keyUp:";
    case NSEventTypeFlagsChanged: return "flagsChanged:";
    case NSEventTypeCursorUpdate: return "cursorUpdate:";
    case NSEventTypeScrollWheel: return "scrollWheel:";
    case NSEventTypeOtherMouseDown: return "otherMouseDown:";
    case NSEventTypeOtherMouseUp: return "otherMouseUp:";
    case NSEventTypeOtherMouseDragged: return "otherMouseDragged:";
    default: return nullptr;
    }
}

// Drops the event quietly when the receiver is nil, the type has no selector or the receiver's
// class does not implement it, so callers pass on whatever they found.
void Deliver(id receiver, NSUInteger type, id event)
{
    const char* name = SelectorFor(type);
    if (receiver && name && class_respondsToSelector(object_getClass(receiver), Sel(name)))
        objc_msgSend<void>(receiver, Sel(name), event);
}

// The location is passed on unconverted, since hitTest: expects a point in the coordinates of the
// receiver's superview, not its own.
id ViewAt(id window, NSPoint location)
{
    id content = WindowOf(window)->contentView;
    return content ? objc_msgSend<id>(content, Sel("hitTest:"), location) : nil;
}

// An event for a tracking owner, of the mouse event's place and time.
id MakeTrackingEvent(const EventState& mouse, NSUInteger type, id area)
{
    auto* state = new EventState;
    state->type = type;
    state->modifierFlags = mouse.modifierFlags;
    state->locationInWindow = mouse.locationInWindow;
    // Retained here, like the area below, because the event's state releases both when it is
    // destroyed.
    state->window = objc_retain(mouse.window);
    state->timestamp = mouse.timestamp;
    state->trackingArea = objc_retain(area);
    return MakeEvent(state);
}

// Presses and releases only enter and leave; moves and drags also move.
void UpdateTracking(id window, const EventState& mouse, bool dragging, bool moving)
{
    const bool key = KeyWindow() == window;
    std::vector<id> views;
    CollectViews(WindowOf(window)->contentView, views);
    struct Pending
    {
        id owner;
        NSUInteger type;
        id area;
    };
    // Deliveries are queued and sent after the walk. A handler may add or remove views and
    // tracking areas, which would disturb the loops if it ran inside them.
    std::vector<Pending> pending;
    for (id view : views)
    {
        const bool shown = !objc_msgSend<BOOL>(view, Sel("isHiddenOrHasHiddenAncestor"));
        for (id area : ViewOf(view)->trackingAreas)
        {
            TrackingAreaState* state = TrackingAreaOf(area);
            if (!state || !state->owner)
                continue;
            // An area skipped here keeps its old inside flag, so the change is reported by a later
            // pass that does consider it. If a drag leaves an area not enabled for drags, its exit
            // arrives at the release, which runs a pass with dragging false.
            const bool active = (state->options & NSTrackingActiveAlways) || key;
            if (!active || (dragging && !(state->options & NSTrackingEnabledDuringMouseDrag)))
                continue;
            // With this option the stored rectangle is ignored and the view's visible part is
            // asked for on each pass, so the area follows scrolling and resizing.
            const NSRect rect = (state->options & NSTrackingInVisibleRect)
                                    ? objc_msgSend<NSRect>(view, Sel("visibleRect"))
                                    : state->rect;
            // A nil source view means window coordinates. The result is in the view's own
            // coordinates, like the rectangle it is tested against.
            const NSPoint local = objc_msgSend<NSPoint>(view, Sel("convertPoint:fromView:"),
                                                        mouse.locationInWindow, nil);
            // A hidden view counts as not containing the mouse rather than being skipped, so an
            // area that was inside still gets its exit.
            const bool inside = shown && NSPointInRect(local, rect);
            if (inside != state->inside)
            {
                // Updated even when the area did not ask for entered and exited events, so the
                // flag reflects the last pass that considered it.
                state->inside = inside;
                if (state->options & NSTrackingMouseEnteredAndExited)
                    pending.push_back({state->owner, inside ? NSEventTypeMouseEntered : NSEventTypeMouseExited, area});
            }
            // Queued after the entered event, so a move that crosses into an area with both
            // options is heard as entered, then moved.
            if (moving && inside && (state->options & NSTrackingMouseMoved))
                pending.push_back({state->owner, NSEventTypeMouseMoved, area});
        }
    }
    for (const Pending& p : pending)
    {
        objc_retain(p.area);
        id event = MakeTrackingEvent(mouse, p.type, p.area);
        Deliver(p.owner, p.type, event);
        objc_release(event);
        objc_release(p.area);
    }
}

// Retains the new view before releasing the old one, so storing the same view again cannot free
// it. The slot's reference keeps a pressed view alive through the drag even if it leaves its
// window. A nil view empties the slot.
void SetPressed(WindowState* window, int button, id view)
{
    objc_retain(view);
    objc_release(window->pressedViews[button]);
    window->pressedViews[button] = view;
}

void SendEvent(id self, SEL, id event)
{
    EventState* state = EventOf(event);
    WindowState* window = WindowOf(self);
    if (!state || !window)
        return;
    // A handler may close the window and drop its last reference. The cases leave by break, not
    // return, so that the matching release at the end runs.
    objc_retain(self);
    switch (state->type)
    {
    case NSEventTypeLeftMouseDown:
    case NSEventTypeRightMouseDown:
    case NSEventTypeOtherMouseDown:
    {
        // Read before the window is made key; afterwards the press that activated the window would
        // look like an ordinary one. Only a left press activates, but the first-mouse test below
        // applies to all three buttons.
        const bool wasKey = KeyWindow() == self;
        if (!wasKey && state->type == NSEventTypeLeftMouseDown)
            objc_msgSend<void>(self, Sel("makeKeyAndOrderFront:"), nil);
        UpdateTracking(self, *state, false, false);
        id view = ViewAt(self, state->locationInWindow);
        // A refusal clears the view, and nil is then recorded as the pressed view, so the drags
        // and the release that follow reach no view either.
        if (view && !wasKey && !objc_msgSend<BOOL>(view, Sel("acceptsFirstMouse:"), event))
            view = nil;
        if (view && state->type == NSEventTypeLeftMouseDown &&
            objc_msgSend<BOOL>(view, Sel("acceptsFirstResponder")))
            objc_msgSend<BOOL>(self, Sel("makeFirstResponder:"), view);
        // Recorded before delivery, so that drags dispatched from inside the press handler already
        // find their view.
        SetPressed(window, ButtonIndex(state->type), view);
        Deliver(view, state->type, event);
        break;
    }
    case NSEventTypeLeftMouseDragged:
    case NSEventTypeRightMouseDragged:
    case NSEventTypeOtherMouseDragged:
        UpdateTracking(self, *state, true, true);
        Deliver(window->pressedViews[ButtonIndex(state->type)], state->type, event);
        break;
    case NSEventTypeLeftMouseUp:
    case NSEventTypeRightMouseUp:
    case NSEventTypeOtherMouseUp:
    {
        const int button = ButtonIndex(state->type);
        // The slot is emptied before delivery and gives up its reference, so this one keeps the
        // view alive through its handler. Tracking runs last, so the view hears the release before
        // any entered or exited event.
        id view = objc_retain(window->pressedViews[button]);
        SetPressed(window, button, nil);
        Deliver(view, state->type, event);
        objc_release(view);
        UpdateTracking(self, *state, false, false);
        break;
    }
    case NSEventTypeMouseMoved:
        UpdateTracking(self, *state, false, true);
        // Only the first responder depends on this setting; tracking areas have already been
        // served above.
        if (window->acceptsMouseMoved)
            Deliver(window->firstResponder, state->type, event);
        break;
    case NSEventTypeScrollWheel:
        Deliver(ViewAt(self, state->locationInWindow), state->type, event);
        break;
    case NSEventTypeKeyDown:
        // Command keys are offered to the views as key equivalents first.
        if ((state->modifierFlags & NSEventModifierFlagCommand) &&
            objc_msgSend<BOOL>(self, Sel("performKeyEquivalent:"), event))
            break;
        // Without a first responder the window itself receives the key.
        Deliver(window->firstResponder ? window->firstResponder : self, state->type, event);
        break;
    case NSEventTypeKeyUp:
    case NSEventTypeFlagsChanged:
        Deliver(window->firstResponder ? window->firstResponder : self, state->type, event);
        break;
    case NSEventTypeMouseEntered:
    case NSEventTypeMouseExited:
    case NSEventTypeCursorUpdate:
        // Serves tracking events dispatched from outside. Those made by UpdateTracking go directly
        // to the owner and do not pass through here.
        if (TrackingAreaState* area = TrackingAreaOf(state->trackingArea))
            Deliver(area->owner, state->type, event);
        break;
    default:
        break;
    }
    objc_release(self);
}

// Each encoding string gives the return type, then self (@) and the selector (:), then the
// arguments. It must match the C++ signature: v@:@ is a void method taking one object.
const InstallAtLoad g_install([] {
    Class event = EventClass();
    AddMethod(event, "type", Type, "Q@:");
    AddMethod(event, "modifierFlags", ModifierFlags, "Q@:");
    AddMethod(event, "locationInWindow", LocationInWindow, "{CGPoint=dd}@:");
    AddMethod(event, "window", Window, "@@:");
    AddMethod(event, "windowNumber", WindowNumber, "q@:");
    AddMethod(event, "clickCount", ClickCount, "q@:");
    AddMethod(event, "buttonNumber", ButtonNumber, "q@:");
    AddMethod(event, "characters", Characters, "@@:");
    AddMethod(event, "charactersIgnoringModifiers", CharactersIgnoringModifiers, "@@:");
    AddMethod(event, "keyCode", KeyCode, "S@:");
    AddMethod(event, "isARepeat", IsARepeat, "c@:");
    AddMethod(event, "deltaX", DeltaX, "d@:");
    AddMethod(event, "deltaY", DeltaY, "d@:");
    // The scrolling deltas share the plain deltas' functions, so both pairs report the same
    // values.
    AddMethod(event, "scrollingDeltaX", DeltaX, "d@:");
    AddMethod(event, "scrollingDeltaY", DeltaY, "d@:");
    AddMethod(event, "hasPreciseScrollingDeltas", HasPreciseScrollingDeltas, "c@:");
    AddMethod(event, "timestamp", Timestamp, "d@:");
    AddMethod(event, "trackingArea", TrackingArea, "@@:");
    AddMethod(event, "userData", UserData, "^v@:");
    AddClassMethod(event, "pressedMouseButtons", PressedMouseButtons, "Q@:");
    AddClassMethod(event, "mouseLocation", MouseLocation, "{CGPoint=dd}@:");
    AddClassMethod(event, "modifierFlags", CurrentModifierFlags, "Q@:");

    Class area = TrackingAreaClass();
    AddClassMethod(area, "alloc", AreaAlloc, "@@:");
    AddMethod(area, "initWithRect:options:owner:userInfo:", AreaInit, "@@:{CGRect}Q@@");
    AddMethod(area, "rect", AreaRect, "{CGRect}@:");
    AddMethod(area, "options", AreaOptions, "Q@:");
    AddMethod(area, "owner", AreaOwner, "@@:");
    AddMethod(area, "userInfo", AreaUserInfo, "@@:");

    AddMethod(WindowClass(), "sendEvent:", SendEvent, "v@:@");
});

} // namespace
