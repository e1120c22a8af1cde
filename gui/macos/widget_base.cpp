/*
 * Connects Cocoa views to widgets. Methods that CreateObjCClass adds to a run-time view class look
 * up the widget by its view and hand the message to a virtual handler, which can fall back on the
 * superclass through DefaultProc; the widget's listeners are notified after that. Mouse movement
 * and cursor updates take another way, through a tracker object that points straight at the
 * widget, and frame changes arrive as a notification that ends in UpdateFrame. A view goes either
 * by Destroy or by its own dealloc, and both paths set m_viewGoing, detach the observers, tell the
 * listeners, unbind and then forget the view, in that order.
 */
#include "gui/macos/widget_base.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/system/objc_classes.h"
#include "gui/cursor.h"
#include "gui/macos/osx_events.h"
#include "gui/macos/system_text_services.h"
#include "gui/macos/widget_iterator.h"
#include "gui/native_coordinates.h"
#include "gui/native_view.h"
#include "gui/objc_support.h"
#include "platform/cocoa/ns_event.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/cocoa/ns_tracking_area.h"
#include "platform/cocoa/ns_view.h"
#include "platform/corefoundation/cf_run_loop.h"

namespace Orrin::GUI {

using Private::COSXNativeBoolEvent;
using Private::COSXNativeBoolReturnEvent;
using Private::COSXNativeEvent;
using Private::COSXNativeHitTestEvent;
using Private::COSXNativeNSEvent;
using Private::AddMethod;
using Private::Selector;

namespace {

// A nil event gives 0, which is no NSEventType value, so comparisons with the named types fail for
// it.
NSEventType TypeOf(id event)
{
    return event ? objc_msgSend<NSEventType>(event, Selector("type")) : 0;
}

bool RespondsTo(id object, const char* selector)
{
    return object && class_respondsToSelector(object_getClass(object), Selector(selector)) == YES;
}

id DefaultNotificationCenter()
{
    return objc_msgSend<id>(Private::ClassReceiver("NSNotificationCenter"), Selector("defaultCenter"));
}

// CFString and NSString are toll-free bridged, so a cast is enough and no ownership changes hands.
id AsId(CFStringRef string)
{
    return static_cast<id>(const_cast<void*>(static_cast<const void*>(string)));
}

} // namespace

// The methods of the view classes and of the area tracker class.
class CWidgetBaseClassMethods
{
public:
    // Null also for a view whose widget is not a CWidgetBase; the callers treat such a view like
    // one without a widget.
    static CWidgetBase* Find(id view) { return dynamic_cast<CWidgetBase*>(GetWidgetFromNativeHandle(view)); }

    static void EventEntry(id self, SEL selector, id event)
    {
        // A handler may destroy the widget and with it the last reference to the view; the retain
        // keeps the view alive until the method has finished with it.
        objc_retain(self);
        if (CWidgetBase* widget = Find(self)) {
            COSXNativeNSEvent native(self, selector, event);
            widget->HandleNSEvent(native);
        }
        objc_release(self);
    }

    static id HitTest(id self, SEL selector, CGPoint point)
    {
        CWidgetBase* widget = Find(self);
        // Nil means that neither this view nor anything inside it is hit, so a view that has lost
        // its widget lets the mouse through to what lies behind.
        if (!widget)
            return nil;
        COSXNativeHitTestEvent event(self, selector, point);
        widget->OnHitTest(event);
        return event.GetResult();
    }

    static BOOL AcceptsFirstResponder(id self, SEL selector)
    {
        CWidgetBase* widget = Find(self);
        if (!widget)
            return NO;
        COSXNativeBoolReturnEvent event(self, selector);
        widget->OnAcceptsFirstResponder(event);
        return event.GetResult();
    }

    static BOOL BecomeFirstResponder(id self, SEL selector)
    {
        CWidgetBase* widget = Find(self);
        if (!widget)
            return YES;
        COSXNativeBoolReturnEvent event(self, selector);
        widget->OnBecomeFirstResponder(event);
        // The flag follows an accepted request and is tested first, so a handler that has already
        // set it does not cause a second focus notification.
        if (event.GetResult() == YES && !widget->m_hasKeyboardFocus)
            widget->SetFocusFlag(true);
        return event.GetResult();
    }

    static BOOL ResignFirstResponder(id self, SEL selector)
    {
        CWidgetBase* widget = Find(self);
        // YES lets the focus move on; a refusal from a view without a widget would leave the
        // window stuck with it.
        if (!widget)
            return YES;
        COSXNativeBoolReturnEvent event(self, selector);
        widget->OnResignFirstResponder(event);
        if (event.GetResult() == YES && widget->m_hasKeyboardFocus)
            widget->SetFocusFlag(false);
        return event.GetResult();
    }

    static BOOL CanBecomeKeyView(id self, SEL)
    {
        CWidgetBase* widget = Find(self);
        return widget ? (widget->m_acceptsKeyFocus ? YES : NO) : YES;
    }

    static void Dealloc(id self, SEL selector)
    {
        COSXNativeEvent event(self, selector);
        // A view can outlive its widget, as after Destroy, and still be of the run-time class. The
        // superclass's dealloc must then be called from here, or the view's memory would never be
        // freed; with a widget, OnNativeDestroy makes that call through DefaultProc.
        if (CWidgetBase* widget = Find(self))
            widget->OnNativeDestroy(event);
        else
            event.CallSuper(class_getSuperclass(object_getClass(self)));
    }

    static void VisibilityChanged(id self, SEL)
    {
        CWidgetBase* widget = Find(self);
        if (!widget)
            return;
        // Cocoa also sends viewDidHide and viewDidUnhide when an ancestor is hidden or shown,
        // while isHidden tells the view's own state. Hiding the parent of a visible widget thus
        // gives visible == true, equal to m_visible, and no notification.
        const bool visible = objc_msgSend<BOOL>(self, Selector("isHidden")) == NO;
        if (visible == widget->m_visible)
            return;
        widget->m_visible = visible;
        widget->m_visibleChangedEvent.Notify();
    }

    static void SetEnabled(id self, SEL selector, BOOL enabled)
    {
        CWidgetBase* widget = Find(self);
        if (!widget)
            return;
        COSXNativeBoolEvent event(self, selector, enabled);
        widget->DefaultProc(event);
        // OnEnable hears of each call, even one that repeats the present state; the changed event
        // below is kept for real changes.
        widget->OnEnable(event);
        if (widget->m_enabled == (enabled != NO))
            return;
        widget->m_enabled = enabled != NO;
        widget->m_enabledChangedEvent.Notify();
    }

    static void FrameChanged(id self, SEL, id)
    {
        if (CWidgetBase* widget = Find(self))
            widget->UpdateFrame();
    }

    static void ViewDidMoveToWindow(id self, SEL selector)
    {
        CWidgetBase* widget = Find(self);
        if (!widget)
            return;
        COSXNativeEvent event(self, selector);
        widget->DefaultProc(event);
        // The superclass's method may have ended the binding, which clears the handle.
        if (!widget->m_nativeHandle)
            return;
        id window = widget->GetOwningWindow();
        // A move between parents in one window stops here. Leaving a window gives nil, which
        // counts as a change of window.
        if (window == widget->m_currentWindow)
            return;
        widget->m_currentWindow = window;
        // The first responder of the window it left stays behind.
        if (widget->m_hasKeyboardFocus)
            widget->SetFocusFlag(false);
        // Turns off the window's own cursor rectangles, for all its views; the cursor over a
        // widget is set by HandleTrackingEvent instead.
        if (window)
            objc_msgSend<void>(window, Selector("disableCursorRects"));
        widget->OnWindowChanged(event);
        widget->m_windowChangedEvent.Notify();
    }

    static void SetShouldNotMove(id self, SEL, BOOL value)
    {
        if (CWidgetBase* widget = Find(self))
            widget->m_shouldNotMoveWhileResize = value != NO;
    }

    static BOOL ShouldNotMove(id self, SEL)
    {
        CWidgetBase* widget = Find(self);
        // Without a widget the answer is YES, which makes the parent's UpdateFrame leave the view
        // where it is.
        return widget ? (widget->m_shouldNotMoveWhileResize ? YES : NO) : YES;
    }

    static NSUInteger DraggingEntered(id self, SEL selector, id info)
    {
        CWidgetBase* widget = Find(self);
        // 0 is NSDragOperationNone: a view without a widget refuses the drop.
        return widget ? widget->m_dragDropBridge.DraggingEntered(self, selector, info) : 0;
    }

    static NSUInteger DraggingUpdated(id self, SEL selector, id info)
    {
        CWidgetBase* widget = Find(self);
        return widget ? widget->m_dragDropBridge.DraggingUpdated(self, selector, info) : 0;
    }

    static void DraggingExited(id self, SEL selector, id info)
    {
        if (CWidgetBase* widget = Find(self))
            widget->m_dragDropBridge.DraggingExited(self, selector, info);
    }

    static BOOL PrepareForDrag(id self, SEL selector, id info)
    {
        CWidgetBase* widget = Find(self);
        return widget ? widget->m_dragDropBridge.PrepareForDragOperation(self, selector, info) : NO;
    }

    static BOOL PerformDrag(id self, SEL selector, id info)
    {
        CWidgetBase* widget = Find(self);
        return widget ? widget->m_dragDropBridge.PerformDragOperation(self, selector, info) : NO;
    }

    static BOOL ClipsToBounds(id self, SEL selector)
    {
        CWidgetBase* widget = Find(self);
        if (!widget)
            return YES;
        // A widget with a drawer has its painting confined to the view; for others the superclass
        // decides.
        if (widget->GetDrawer())
            return YES;
        COSXNativeBoolReturnEvent event(self, selector);
        widget->DefaultProc(event);
        return event.GetResult();
    }

    // Null once the widget's destructor has cleared the variable, so a tracker that something
    // still holds ignores later events.
    static CWidgetBase* TrackedWidget(id tracker)
    {
        void* widget = nullptr;
        object_getInstanceVariable(tracker, CWidgetBase::kAreaTrackerVariable, &widget);
        return static_cast<CWidgetBase*>(widget);
    }

    static void TrackerEvent(id self, SEL selector, id event)
    {
        if (CWidgetBase* widget = TrackedWidget(self)) {
            // The widget's view stands as receiver in place of the tracker, so handlers see the
            // same kind of receiver as for events sent to the view itself.
            COSXNativeNSEvent native(widget->GetNativeHandle(), selector, event);
            widget->HandleTrackingEvent(native);
        }
    }

    static Class TrackerClass()
    {
        // Made on first use and once per process, as initialisation of a local static is
        // thread-safe. A failure is kept as null too, and widgets then have no tracker.
        static const Class cls = [] {
            std::unique_ptr<char[]> name(Private::MakeUniqueObjCClassName(CWidgetBase::kAreaTrackerClassName));
            if (Class existing = Private::FindObjCClass(name.get()))
                return existing;
            Class made = Private::AllocateObjCClass(name.get(), "NSObject");
            if (!made)
                return Class(nullptr);
            // An instance variable can be added only between allocation and registration of the
            // class. The alignment is given as a power of two: 3 means 2^3 = 8 bytes, that of a
            // 64-bit pointer.
            class_addIvar(made, CWidgetBase::kAreaTrackerVariable, sizeof(void*), 3, "^v");
            for (const char* selector : {"mouseMoved:", "mouseEntered:", "mouseExited:", "cursorUpdate:"})
                AddMethod(made, selector, &TrackerEvent, "v@:@");
            Private::RegisterObjCClass(made);
            return made;
        }();
        return cls;
    }
};

Core::C2DSize GetRoundedFrameSize(id view)
{
    return GetNativeViewSize(view);
}

// The tracker is made before there is a view, because AttachObservers names it as owner of the
// tracking area. It holds a plain pointer back to the widget, which the destructor has to clear.
CWidgetBase::CWidgetBase()
    : m_displayCommand(&CWidgetBase::Display, this), m_recursiveDrawer(this)
{
    System::EnsureActivationPolicy();
    if (Class trackerClass = CWidgetBaseClassMethods::TrackerClass()) {
        m_tracker = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(trackerClass), Selector("alloc")),
                                     Selector("init"));
        object_setInstanceVariable(m_tracker, kAreaTrackerVariable, this);
    }
}

CWidgetBase::~CWidgetBase()
{
    // A view still held here did not go through Destroy. The binding is cut first, so that
    // messages sent during the removal find no widget instead of one half destroyed;
    // DetachObservers still needs the handle and so precedes its clearing. No listener is told.
    if (id view = m_nativeHandle) {
        AttachWidgetToView(view, nullptr);
        DetachObservers();
        m_nativeHandle = nullptr;
        RemoveNativeView(view);
    }
    if (m_trackingArea) {
        objc_release(m_trackingArea);
        m_trackingArea = nil;
    }
    if (m_tracker) {
        object_setInstanceVariable(m_tracker, kAreaTrackerVariable, nullptr);
        objc_release(m_tracker);
        m_tracker = nil;
    }
}

void CWidgetBase::SetOpacity(float opacity)
{
    // std::clamp would let NaN through, since comparisons with it are false. Other values are
    // brought into range: 1.7 becomes 1 and -0.2 becomes 0.
    if (std::isnan(opacity))
        return;
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (id view = AsNSView(LiveView()))
        objc_msgSend<void, CGFloat>(view, Selector("setAlphaValue:"), opacity);
    CWidgetRoot::SetOpacity(opacity);
}

void CWidgetBase::Invalidate()
{
    if (id view = AsNSView(LiveView()))
        objc_msgSend<void, BOOL>(view, Selector("setNeedsDisplay:"), YES);
    // One Display is queued at a time: three calls in a row mark the view three times but post one
    // command. Without immediate redraw, Cocoa draws the marked view in its own display cycle.
    if (!m_displayPending && m_immediateRedraw)
        m_displayPending = m_threadInvoker.InvokeAsync(&m_displayCommand, false);
}

void CWidgetBase::InvalidateRect(const Core::C2DRectangle& rect)
{
    InvalidateNativeRect(LiveView(), rect);
    if (!m_displayPending && m_immediateRedraw)
        m_displayPending = m_threadInvoker.InvokeAsync(&m_displayCommand, false);
}

void CWidgetBase::Display()
{
    // Cleared before drawing, so that an Invalidate made while the view draws can queue another
    // Display.
    m_displayPending = false;
    if (id view = AsNSView(LiveView()))
        objc_msgSend<void>(view, Selector("displayIfNeeded"));
}

bool CWidgetBase::CanBecomeKeyView() const
{
    id view = AsNSView(LiveView());
    return RespondsTo(view, "canBecomeKeyView") && objc_msgSend<BOOL>(view, Selector("canBecomeKeyView")) == YES;
}

void CWidgetBase::SetUpdateOnInvalidate(bool update)
{
    if (update != m_immediateRedraw)
        m_immediateRedraw = update;
}

bool CWidgetBase::HitTest(const Core::C2DPoint& point)
{
    // The far edges are outside: in a widget of 100 by 20, the point (99, 19) can hit and (100,
    // 19) cannot.
    return point.GetX() >= 0 && point.GetY() >= 0 && point.GetX() < m_size.GetWidth() &&
           point.GetY() < m_size.GetHeight() && AcceptsMouseAt(point);
}

CWidgetIterator* CWidgetBase::CreateChildrenIterator(int flags)
{
    // What counts is whether flags is zero: 1 and 4 give the same kind of iterator.
    return new CWidgetIterator(this, flags != 0);
}

void CWidgetBase::Destroy()
{
    id view = m_nativeHandle;
    // A listener that calls Destroy again during the teardown returns here, as m_viewGoing stays
    // set until the view is forgotten.
    if (!view || m_viewGoing)
        return;
    // The removal, the pending commands and the destroyed event's listeners
    // may let go of every other reference to the view.
    objc_retain(view);
    m_viewGoing = true;
    // Observers go before the removal so that it triggers no frame or tracking events, and the
    // focus is given up while the view is still in its window, since GiveUpFocus reaches the
    // window through the view.
    DetachObservers();
    GiveUpFocus();
    RemoveNativeView(view);
    // What the queue still holds runs once the going has ended, rather than
    // being dropped by OnDestroy: a command posted after the one that made
    // the view go may show the widget again.
    COSXThreadInvoker::TDetached pending = m_threadInvoker.DetachPending();
    // The listeners run while the view still leads to this widget, because the binding is cut only
    // after OnDestroy.
    m_destroyedEvent.Notify();
    Private::CDummyEvent event;
    OnDestroy(event);
    Unbind(view);
    ForgetView();
    m_viewGoing = false;
    // A dealloc this causes finds no widget.
    objc_release(view);
    m_threadInvoker.RunDetached(pending);
}

// Cuts the way from view to widget. Both teardown paths call it with the handle and native
// superclass still set, which an override may need, as the adapter's does to restore the view's
// class.
void CWidgetBase::Unbind(id view)
{
    AttachWidgetToView(view, nullptr);
}

// Clears what the widget knows about the view but neither removes nor releases it. With the native
// superclass gone, DefaultProc does nothing from here on.
void CWidgetBase::ForgetView()
{
    m_nativeHandle = nullptr;
    m_shouldNotMoveWhileResize = false;
    m_creationParent = nullptr;
    m_nativeSuperclass = nullptr;
}

// The class comes back unregistered, so an override can add to it first; the caller has to
// register it before giving it to a view. Null when the class could not be allocated.
Class CWidgetBase::CreateObjCClass(Class superclass, const char* className)
{
    Class cls = Private::AllocateObjCClass(className, class_getName(superclass));
    if (!cls)
        return nullptr;
    using M = CWidgetBaseClassMethods;
    // The mouseMoved:, mouseEntered:, mouseExited: and cursorUpdate: messages are absent because
    // the tracker receives them. In the type strings the result comes first, then self (@) and the
    // selector (:), then the arguments: "Q@:@" returns an NSUInteger and takes one object.
    for (const char* selector : {"mouseDown:", "mouseDragged:", "mouseUp:", "rightMouseDown:", "rightMouseDragged:",
                                 "rightMouseUp:", "otherMouseDown:", "otherMouseDragged:", "otherMouseUp:", "keyDown:",
                                 "keyUp:", "flagsChanged:", "scrollWheel:"})
        AddMethod(cls, selector, &M::EventEntry, "v@:@");
    AddMethod(cls, "hitTest:", &M::HitTest, "@@:{CGPoint=dd}");
    AddMethod(cls, "acceptsFirstResponder", &M::AcceptsFirstResponder, "c@:");
    AddMethod(cls, "becomeFirstResponder", &M::BecomeFirstResponder, "c@:");
    AddMethod(cls, "resignFirstResponder", &M::ResignFirstResponder, "c@:");
    AddMethod(cls, "canBecomeKeyView", &M::CanBecomeKeyView, "c@:");
    AddMethod(cls, "dealloc", &M::Dealloc, "v@:");
    AddMethod(cls, "viewDidHide", &M::VisibilityChanged, "v@:");
    AddMethod(cls, "viewDidUnhide", &M::VisibilityChanged, "v@:");
    AddMethod(cls, "setEnabled:", &M::SetEnabled, "v@:c");
    AddMethod(cls, "CWidgetBase_OnFrameChanged:", &M::FrameChanged, "v@:@");
    AddMethod(cls, "viewDidMoveToWindow", &M::ViewDidMoveToWindow, "v@:");
    AddMethod(cls, "qnaExtSetShouldNotMoveWhileResize:", &M::SetShouldNotMove, "v@:c");
    AddMethod(cls, "qnaExtShouldNotMoveWhileResize", &M::ShouldNotMove, "c@:");
    AddMethod(cls, "draggingEntered:", &M::DraggingEntered, "Q@:@");
    AddMethod(cls, "draggingUpdated:", &M::DraggingUpdated, "Q@:@");
    AddMethod(cls, "draggingExited:", &M::DraggingExited, "v@:@");
    AddMethod(cls, "prepareForDragOperation:", &M::PrepareForDrag, "c@:@");
    AddMethod(cls, "performDragOperation:", &M::PerformDrag, "c@:@");
    AddMethod(cls, "clipsToBounds", &M::ClipsToBounds, "c@:");
    return cls;
}

void CWidgetBase::AttachObservers()
{
    id view = AsNSView(m_nativeHandle);
    if (!view)
        return;
    m_dragDropBridge.SetView(view);
    // Limited to this view as the sender, so frame changes of other views do not arrive. The view
    // posts them because of the setting made just below.
    objc_msgSend<void, id, SEL, id, id>(DefaultNotificationCenter(), Selector("addObserver:selector:name:object:"),
                                        view, Selector("CWidgetBase_OnFrameChanged:"),
                                        AsId(NSViewFrameDidChangeNotification), view);
    objc_msgSend<void, BOOL>(view, Selector("setPostsFrameChangedNotifications:"), YES);
    if (m_trackingArea)
        objc_release(m_trackingArea);
    const NSRect bounds = objc_msgSend<NSRect>(view, Selector("bounds"));
    id area = objc_msgSend<id>(Private::ClassReceiver("NSTrackingArea"), Selector("alloc"));
    // The tracker, not the view, owns the area and so receives its events. The reference from
    // alloc is kept in m_trackingArea until DetachObservers or the destructor releases it; the
    // view holds one of its own.
    m_trackingArea = objc_msgSend<id, NSRect, NSTrackingAreaOptions, id, id>(
        area, Selector("initWithRect:options:owner:userInfo:"), bounds, kTrackingOptions, m_tracker, nil);
    objc_msgSend<void, id>(view, Selector("addTrackingArea:"), m_trackingArea);
    m_observersInstalled = true;
}

// Can be called again without effect. The area's reference is released even when there is no view
// left to remove it from.
void CWidgetBase::DetachObservers()
{
    id view = AsNSView(m_nativeHandle);
    if (m_observersInstalled && view) {
        objc_msgSend<void, id, id, id>(DefaultNotificationCenter(), Selector("removeObserver:name:object:"), view,
                                       AsId(NSViewFrameDidChangeNotification), view);
        if (m_trackingArea)
            objc_msgSend<void, id>(view, Selector("removeTrackingArea:"), m_trackingArea);
        m_dragDropBridge.SetView(nil);
    }
    if (m_trackingArea)
        objc_release(m_trackingArea);
    m_trackingArea = nil;
    m_observersInstalled = false;
}

bool CWidgetBase::AcceptsMouseAt(const Core::C2DPoint&)
{
    return IsMouseSensitive();
}

void CWidgetBase::OnNativeDestroy(COSXNativeEvent& event)
{
    // The view cannot be held here: its observers go before anything else
    // runs, and the widget answers as if it had no view until the end.
    m_viewGoing = true;
    DetachObservers();
    GiveUpFocus();
    COSXThreadInvoker::TDetached pending = m_threadInvoker.DetachPending();
    m_destroyedEvent.Notify();
    OnDestroy(event);
    m_nativeEvent.Notify(event);
    // Named by the view until here, so that nothing adopts it meanwhile.
    Unbind(m_nativeHandle);
    // Runs the superclass's dealloc, after which the view's memory is gone. It needs the handle
    // and the native superclass, so it must precede ForgetView.
    DefaultProc(event);
    ForgetView();
    m_viewGoing = false;
    m_threadInvoker.RunDetached(pending);
}

void CWidgetBase::GiveUpFocus()
{
    // The window's first responder must be neither the view that goes nor
    // a view inside it; the resignation clears its widget's focus flag and
    // tells it.
    if (id view = AsNSView(m_nativeHandle))
        if (id window = objc_msgSend<id>(view, Selector("window")))
            if (id responder = AsNSView(objc_msgSend<id>(window, Selector("firstResponder"))))
                if (responder == view || objc_msgSend<BOOL, id>(responder, Selector("isDescendantOf:"), view) == YES)
                    objc_msgSend<BOOL, id>(window, Selector("makeFirstResponder:"), nil);
    // Covers the cases in which no resignation reached the widget, such as a view that is already
    // out of its window.
    if (m_hasKeyboardFocus)
        SetFocusFlag(false);
}

// The call starts at the class above the run-time subclass; starting at the view's own class would
// come back to the method that is now running.
void CWidgetBase::DefaultProc(INativeEvent& event)
{
    if (m_nativeHandle && m_nativeSuperclass)
        event.CallSuper(m_nativeSuperclass);
}

void CWidgetBase::OnNativeEvent(COSXNativeNSEvent& event)
{
    if (TypeOf(event.GetNSEvent()) == NSEventTypeLeftMouseDragged) {
        Private::COSXMouseEvent mouse(event, true, false, false);
        // When the bridge takes the drag, the superclass does not see the event, and the buttons
        // are reset so that none still counts as pressed.
        if (m_dragDropBridge.OnMouseDrag(mouse)) {
            ResetMouseButtons();
            return;
        }
    }
    DefaultProc(event);
}

void CWidgetBase::OnDestroy(const IEvent&)
{
    m_timerProvider.SetRunLoop(nullptr);
    m_threadInvoker.CancelPending();
    // A queued Display may have been cancelled with the rest. If the flag stayed set, Invalidate
    // would never queue another one for a view created later.
    m_displayPending = false;
}

// Commands and timers run on the calling thread and its run loop, so the call belongs on the
// thread that serves the view.
void CWidgetBase::BindToCurrentThread()
{
    m_threadInvoker.SetThread(objc_msgSend<id>(Private::ClassReceiver("NSThread"), Selector("currentThread")));
    m_timerProvider.SetRunLoop(CFRunLoopGetCurrent());
}

// Notifies even if the flag does not change; the callers here test it first.
void CWidgetBase::SetFocusFlag(bool focus)
{
    m_hasKeyboardFocus = focus;
    m_focusChangedEvent.Notify();
}

void CWidgetBase::HandleNSEvent(COSXNativeNSEvent& event)
{
    id nsEvent = event.GetNSEvent();
    if (!nsEvent)
        return;
    id view = m_nativeHandle;
    // Both values are taken before OnNativeEvent, which may delete the widget. The check after it
    // compares plain pointers and reads no member, and even converting this to a virtual base
    // could read the deleted object.
    IWidget* const self = this;
    const NSEventType type = TypeOf(nsEvent);
    if (type == NSEventTypeLeftMouseUp) {
        // The bridge learns of presses and releases before the handlers do, so a drag that follows
        // has its starting press and a finished click leaves none behind.
        m_dragDropBridge.ForgetPress();
    } else if (type == NSEventTypeLeftMouseDown) {
        Private::COSXMouseEvent mouse(event, true, false, false);
        m_dragDropBridge.OnMouseDown(mouse);
    }

    OnNativeEvent(event);

    // The widget may have gone with its view's binding in OnNativeEvent.
    if (!view || GetWidgetFromNativeHandle(view) != self)
        return;
    switch (type) {
    case NSEventTypeMouseMoved:
    case NSEventTypeLeftMouseDragged:
    case NSEventTypeRightMouseDragged:
    case NSEventTypeOtherMouseDragged: {
        Private::COSXMouseEvent mouse(event, false, false, false);
        const Core::C2DPoint position = mouse.GetPosition();
        // Drags with any button are reported as moves too, but positions where the widget does not
        // accept the mouse are left out.
        if (AcceptsMouseAt(position))
            m_mouseMoveEvent.Notify(position);
        break;
    }
    case NSEventTypeKeyDown: {
        Private::COSXKeyEvent key(event);
        // One press can give two notifications: first the key, then the character, if
        // PrepareCharacterEvent finds one for it.
        m_keyDownManager.Notify(key);
        Private::COSXDummyCharKeyEvent character(event);
        if (Private::PrepareCharacterEvent(key, character))
            m_keyDownManager.Notify(character);
        break;
    }
    case NSEventTypeKeyUp: {
        Private::COSXKeyEvent key(event);
        m_keyUpManager.Notify(key);
        break;
    }
    case NSEventTypeScrollWheel: {
        Private::COSXMouseWheelEvent wheel(event);
        m_mouseWheelEvent.Notify(wheel);
        break;
    }
    default:
        break;
    }
    // A fresh event with the same receiver and selector, so listeners do not see what
    // OnNativeEvent did to the first one.
    COSXNativeNSEvent copy(event.GetReceiver(), event.GetSelector(), nsEvent);
    m_nativeEvent.Notify(copy);
}

void CWidgetBase::HandleTrackingEvent(COSXNativeNSEvent& event)
{
    id view = AsNSView(LiveView());
    if (!view)
        return;
    id nsEvent = event.GetNSEvent();
    const NSEventType type = TypeOf(nsEvent);
    if (type == NSEventTypeMouseMoved || type == NSEventTypeMouseEntered) {
        // A tracking area reports the mouse even where another view covers it. The hit test
        // therefore starts from the topmost ancestor, to learn which view is really under the
        // mouse.
        id top = view;
        while (id superview = objc_msgSend<id>(top, Selector("superview")))
            top = superview;
        const NSPoint inWindow = objc_msgSend<NSPoint>(nsEvent, Selector("locationInWindow"));
        const NSPoint inTop = objc_msgSend<NSPoint, NSPoint, id>(top, Selector("convertPoint:fromView:"), inWindow, nil);
        id hit = objc_msgSend<id, NSPoint>(top, Selector("hitTest:"), inTop);
        if (hit != view) {
            // Another view, possibly a child, is under the mouse. Entering is ignored then, and so
            // are moves while the widget does not count as hovered. The first move onto a covering
            // child of a hovered widget passes this test and is treated as leaving.
            if (type == NSEventTypeMouseEntered || !IsMouseOver())
                return;
            OnTrackingEvent(event);
            // OnTrackingEvent may already have cleared the flag; the test avoids notifying the
            // change twice.
            if (m_mouseOver) {
                m_mouseOver = false;
                m_mouseOverChangedEvent.Notify();
            }
            return;
        }
    }
    if (!nsEvent)
        return;
    if (type == NSEventTypeMouseMoved || type == NSEventTypeMouseEntered || type == NSEventTypeCursorUpdate) {
        if (m_cursor) {
            objc_msgSend<void>(m_cursor->GetNativeCursor(), Selector("set"));
        } else {
            // A widget without a cursor of its own sets a system one, so that the cursor of the
            // view the mouse came from does not stay.
            std::unique_ptr<CCursor> cursor(CCursor::CreateSystemCursor(0));
            if (cursor)
                objc_msgSend<void>(cursor->GetNativeCursor(), Selector("set"));
        }
    }
    OnTrackingEvent(event);
    m_nativeEvent.Notify(event);
}

void CWidgetBase::UpdateFrame()
{
    id view = AsNSView(LiveView());
    if (!view)
        return;
    const Core::C2DSize size = GetRoundedFrameSize(view);
    const Core::C2DPoint position = GetNativeViewPosition(view);
    const bool sizeChanged = size != m_lastSize;
    const bool positionChanged = position != m_lastPosition;

    // Heights below 1 count as 1: growing from 0 to 50 gives 49, and from 0 to 1 gives 0, which
    // moves nothing.
    const int dh = std::max(size.GetHeight(), 1) - std::max(m_lastSize.GetHeight(), 1);
    // An unflipped view measures y upwards from its bottom edge, so its subviews must move by the
    // change in height to keep their distance from the top. When the height goes from 100 to 140,
    // dh is 40, and a subview of height 20 at y = 70 moves to 110: its top stays 10 below the
    // parent's.
    if (dh != 0 && objc_msgSend<BOOL>(view, Selector("isFlipped")) == NO) {
        static const SEL shouldNotMove = Selector("qnaExtShouldNotMoveWhileResize");
        id subviews = objc_msgSend<id>(view, Selector("subviews"));
        const NSUInteger count = subviews ? objc_msgSend<NSUInteger>(subviews, Selector("count")) : 0;
        for (NSUInteger i = 0; i < count; ++i) {
            id subview = objc_msgSend<id, NSUInteger>(subviews, Selector("objectAtIndex:"), i);
            // Views with the method decide for themselves, YES meaning stay. Those without it move
            // if they lead to a widget; other foreign views keep their place.
            if (class_respondsToSelector(object_getClass(subview), shouldNotMove) == YES) {
                if (objc_msgSend<BOOL>(subview, shouldNotMove) == YES)
                    continue;
            } else if (!GetWidgetFromNativeHandle(subview)) {
                continue;
            }
            NSPoint origin = objc_msgSend<NSRect>(subview, Selector("frame")).origin;
            origin.y += dh;
            // This changes the subview's frame, so a widget there gets its own frame notification
            // and runs UpdateFrame in turn.
            objc_msgSend<void, NSPoint>(subview, Selector("setFrameOrigin:"), origin);
        }
    }

    m_size = size;
    UpdatePositionFromNative(position);
    // Stored before the events below, so that a listener that resizes the view again re-enters
    // with this frame as the one to compare with, and the others read the new geometry.
    m_lastSize = size;
    m_lastPosition = position;
    OnGeometryChanged();
    if (sizeChanged) {
        m_sizeChangedEvent.Notify();
        m_clientSizeChangedEvent.Notify();
    }
    if (positionChanged)
        m_nativePositionChangedEvent.Notify();
    Private::CDummyEvent dummy;
    // Sent for each frame notification, even when neither size nor position has changed.
    m_nativeEvent.Notify(dummy);
}

} // namespace Orrin::GUI
