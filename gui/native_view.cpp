/*
 * Handles are first cast to NSView, so nil and foreign objects drop out before any message is
 * sent. Callers speak in top-left coordinates, while an unflipped AppKit view measures y from its
 * bottom edge, so positions and points pass through the flip helpers on the way in and out. A
 * window's content view is singled out throughout, since its place and size belong to the window.
 * The link from a view back to its widget lives in an instance variable of the view's class, and
 * resizing uses it to tell framework views from plain ones.
 */
#include "gui/native_view.h"

#include <memory>

#include "core/system/objc_classes.h"
#include "gui/macos/widget_adapter.h"
#include "gui/native_coordinates.h"
#include "gui/native_screen.h"
#include "gui/native_window.h"
#include "gui/objc_support.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/cocoa/ns_view.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI {
namespace {

using Private::Selector;

id CastTo(id object, const char* className)
{
    return Private::CastToObjCClass(object, objc_getClass(className));
}

NSRect FrameOf(id view)
{
    return objc_msgSend<NSRect>(view, Selector("frame"));
}

// False for nil, so a missing view counts as one with y upwards.
bool IsFlipped(id view)
{
    return view && objc_msgSend<BOOL>(view, Selector("isFlipped")) == YES;
}

id SuperviewOf(id view)
{
    return objc_msgSend<id>(view, Selector("superview"));
}

// Native y within the superview (or none) of a top-left y.
double NativeYIn(id superview, double y, double height)
{
    if (!superview || IsFlipped(superview))
        return y;
    return FlipRectY(y, height, FrameOf(superview).size.height);
}

// An opt-out that a view class offers by implementing the selector. The class is asked first,
// since sending a selector that an object does not implement raises an exception.
bool ShouldNotMoveWhileResize(id view)
{
    static const SEL selector = Selector("qnaExtShouldNotMoveWhileResize");
    return class_respondsToSelector(object_getClass(view), selector) == YES &&
           objc_msgSend<BOOL>(view, selector) == YES;
}

bool IsFrameworkView(id view)
{
    return GetWidgetFromNativeHandle(view) != nullptr;
}

// Adding a view to the superview it is already in only changes its place among its siblings. With
// a nil relativeTo it goes above or below all of them, and this is also what happens when
// relativeTo is not a view.
void Restack(id view, NSWindowOrderingMode mode, id relativeTo)
{
    view = AsNSView(view);
    if (!view || IsWindowContentView(view))
        return;
    id superview = SuperviewOf(view);
    if (!superview)
        return;
    objc_msgSend<void, id, NSWindowOrderingMode, id>(superview, Selector("addSubview:positioned:relativeTo:"), view,
                                                     mode, AsNSView(relativeTo));
}

// Unlike NativeYIn, this works in the view's own coordinates, so the view's own flip state and
// height decide, not those of the superview.
NSPoint ToNative(id view, const Core::C2DPoint& point)
{
    const double y = IsFlipped(view) ? point.GetY() : FlipY(static_cast<double>(point.GetY()), FrameOf(view).size.height);
    return NSPoint{static_cast<CGFloat>(point.GetX()), y};
}

Core::C2DPoint FromNative(id view, NSPoint point)
{
    // The casts below cut towards zero rather than round, so 10.7 becomes 10 and -0.5 becomes 0.
    const double y = IsFlipped(view) ? point.y : FlipY(point.y, FrameOf(view).size.height);
    return Core::C2DPoint(static_cast<int>(point.x), static_cast<int>(y));
}

} // namespace

bool IsWindowContentView(id view)
{
    view = AsNSView(view);
    if (!view)
        return false;
    // A view that is in no window gets nil here and is not a content view.
    id window = objc_msgSend<id>(view, Selector("window"));
    return window && objc_msgSend<id>(window, Selector("contentView")) == view;
}

void InvalidateNativeRect(id view, const Core::C2DRectangle& rect)
{
    view = AsNSView(view);
    if (!view)
        return;
    // The rectangle is in the view's own top-left coordinates; an unflipped view needs the y of
    // its bottom edge instead.
    double y = rect.GetY();
    if (!IsFlipped(view))
        y = FlipRectY(y, static_cast<double>(rect.GetHeight()), FrameOf(view).size.height);
    objc_msgSend<void, NSRect>(view, Selector("setNeedsDisplayInRect:"),
                               NSRect{{static_cast<CGFloat>(rect.GetX()), y},
                                      {static_cast<CGFloat>(rect.GetWidth()), static_cast<CGFloat>(rect.GetHeight())}});
}

// Only marks the view as needing display; AppKit draws it later, so repeated calls are cheap.
void InvalidateNativeView(id view)
{
    if ((view = AsNSView(view)))
        objc_msgSend<void, BOOL>(view, Selector("setNeedsDisplay:"), YES);
}

void MoveNativeView(id view, const Core::C2DVector& delta)
{
    view = AsNSView(view);
    if (!view || (delta.GetX() == 0 && delta.GetY() == 0))
        return;
    NSPoint origin = FrameOf(view).origin;
    // A delta of 5, 3 takes a native origin of 10, 20 to 15, 17.
    origin.x += delta.GetX();
    origin.y -= delta.GetY();
    objc_msgSend<void, NSPoint>(view, Selector("setFrameOrigin:"), origin);
    InvalidateNativeView(view);
}

void SetNativeViewPosition(id view, const Core::C2DPoint& point)
{
    view = AsNSView(view);
    if (!view || IsWindowContentView(view))
        return;
    NSRect frame = FrameOf(view);
    frame.origin.x = point.GetX();
    // The y is worked out from the current height. In an unflipped superview a later height change
    // that keeps the native origin therefore moves the top edge, so the order of sizing and
    // positioning matters.
    frame.origin.y = NativeYIn(SuperviewOf(view), point.GetY(), frame.size.height);
    objc_msgSend<void, NSRect>(view, Selector("setFrame:"), frame);
    InvalidateNativeView(view);
}

Core::C2DPoint GetNativeViewPosition(id view)
{
    view = AsNSView(view);
    if (!view || IsWindowContentView(view))
        return Core::C2DPoint();
    // The origin is cut to whole units, whereas GetNativeViewSize rounds its lengths.
    const NSRect frame = FrameOf(view);
    const double y = NativeYIn(SuperviewOf(view), frame.origin.y, frame.size.height);
    return Core::C2DPoint(static_cast<int>(frame.origin.x), static_cast<int>(y));
}

Core::C2DSize GetNativeViewSize(id view)
{
    view = AsNSView(view);
    if (!view)
        return Core::C2DSize();
    const NSRect frame = FrameOf(view);
    return Core::C2DSize(RoundNativeLength(frame.size.width), RoundNativeLength(frame.size.height));
}

void SetNativeViewSize(id view, const Core::C2DSize& size)
{
    view = AsNSView(view);
    if (!view)
        return;
    // The old size has to be read before the frame changes, as the subview shift below depends on
    // the difference.
    const Core::C2DSize old = GetNativeViewSize(view);
    // Heights count as height minus one, never below zero. From 100 to 120 this gives 119 - 99 =
    // 20, but from 0 to 10 it gives 9 - 0 = 9.
    const int dh = std::max(size.GetHeight() - 1, 0) - std::max(old.GetHeight() - 1, 0);
    const bool contentView = IsWindowContentView(view);
    const bool frameworkView = IsFrameworkView(view);

    // The top-left position is taken under the old height and turned back into a native origin
    // with the new height, which is what holds the top edge still in an unflipped superview.
    const Core::C2DPoint position = GetNativeViewPosition(view);
    const NSSize nativeSize{static_cast<CGFloat>(size.GetWidth()), static_cast<CGFloat>(size.GetHeight())};
    NSRect target{{static_cast<CGFloat>(position.GetX()), 0}, nativeSize};
    target.origin.y = contentView ? 0 : NativeYIn(SuperviewOf(view), position.GetY(), size.GetHeight());

    // The computed origin is used only for a framework view that is not a content view and has not
    // opted out of moving. The others get the new size alone and keep their native origin.
    if (ShouldNotMoveWhileResize(view) || !frameworkView || contentView)
        objc_msgSend<void, NSSize>(view, Selector("setFrameSize:"), nativeSize);
    else
        objc_msgSend<void, NSRect>(view, Selector("setFrame:"), target);

    // In an unflipped container the subviews are measured from the bottom, so when it grows by 20
    // they must go up by 20 to stay at the same distance from the top. A flipped container needs
    // no shift.
    if (dh != 0 && !IsFlipped(view) && !frameworkView) {
        id subviews = objc_msgSend<id>(view, Selector("subviews"));
        const NSUInteger count = subviews ? objc_msgSend<NSUInteger>(subviews, Selector("count")) : 0;
        for (NSUInteger i = 0; i < count; ++i) {
            id subview = objc_msgSend<id, NSUInteger>(subviews, Selector("objectAtIndex:"), i);
            // Plain subviews are left where they are, and so are framework subviews that opt out.
            if (!IsFrameworkView(subview) || ShouldNotMoveWhileResize(subview))
                continue;
            NSPoint origin = FrameOf(subview).origin;
            origin.y += dh;
            objc_msgSend<void, NSPoint>(subview, Selector("setFrameOrigin:"), origin);
            InvalidateNativeView(subview);
        }
    }
    // The window must follow its content view, or the two sizes would disagree. The window
    // primitive adds the title bar and borders to this size.
    if (contentView)
        SetNativeWindowContentSize(objc_msgSend<id>(view, Selector("window")), size);
    InvalidateNativeView(view);
}

// The flag tells whether the view is to be visible, so true clears the native hidden state and
// false sets it.
void SetNativeViewHidden(id view, bool visible)
{
    if ((view = AsNSView(view)))
        objc_msgSend<void, BOOL>(view, Selector("setHidden:"), visible ? NO : YES);
}

void SetNativeViewEnabled(id view, bool enabled)
{
    view = AsNSView(view);
    // NSView itself has no setEnabled:, only controls and some other classes do, so the class is
    // asked first and other views are left alone.
    static const SEL setEnabled = Selector("setEnabled:");
    if (view && class_respondsToSelector(object_getClass(view), setEnabled))
        objc_msgSend<void, BOOL>(view, setEnabled, enabled ? YES : NO);
}

void RemoveNativeView(id view)
{
    if (!(view = AsNSView(view)))
        return;
    // The pool frees the temporary objects of the removal at once instead of leaving them to the
    // caller's pool.
    void* pool = objc_autoreleasePoolPush();
    // A window's content view has no superview to leave: the window lets it
    // go for a plain one, rather than go on showing a view nobody binds.
    if (IsWindowContentView(view)) {
        id blank = objc_msgSend<id>(Private::ClassReceiver("NSView"), Selector("alloc"));
        blank = objc_msgSend<id, NSRect>(blank, Selector("initWithFrame:"), FrameOf(view));
        objc_msgSend<void, id>(objc_msgSend<id>(view, Selector("window")), Selector("setContentView:"), blank);
        // The window retains its new content view, so this gives up only the reference that alloc
        // returned.
        objc_release(blank);
    } else
        objc_msgSend<void>(view, Selector("removeFromSuperview"));
    objc_autoreleasePoolPop(pool);
}

void BringNativeViewToFront(id view)
{
    Restack(view, NSWindowAbove, nil);
}

void SendNativeViewToBack(id view)
{
    Restack(view, NSWindowBelow, nil);
}

void PlaceNativeViewAbove(id view, id other)
{
    Restack(view, NSWindowAbove, other);
}

void PlaceNativeViewBelow(id view, id other)
{
    Restack(view, NSWindowBelow, other);
}

// The superview of a content view is a frame view private to the window, so it is not handed out.
id GetNativeParentView(id view)
{
    view = AsNSView(view);
    if (!view || IsWindowContentView(view))
        return nil;
    return SuperviewOf(view);
}

void SetNativeParent(id view, id parent)
{
    view = AsNSView(view);
    parent = AsNSView(parent);
    if (!view || !parent || SuperviewOf(view) == parent)
        return;
    // The position must be read while the old superview is still there, because its height and
    // flip state are needed to find the top-left corner. It is applied again only after the view
    // has joined the new parent, whose own height and flip state then count.
    const Core::C2DPoint position = GetNativeViewPosition(view);
    // Leaving the superview drops the reference it held, which may be the last one; this retain
    // keeps the view alive until the new parent has retained it.
    objc_retain(view);
    objc_msgSend<void>(view, Selector("removeFromSuperview"));
    objc_msgSend<void, id>(parent, Selector("addSubview:"), view);
    SetNativeViewPosition(view, position);
    objc_release(view);
    InvalidateNativeView(view);
    InvalidateNativeView(parent);
}

// A view inside a hidden ancestor counts as not shown, even if it is not hidden itself.
bool IsNativeViewShown(id view)
{
    view = AsNSView(view);
    return view && objc_msgSend<BOOL>(view, Selector("isHiddenOrHasHiddenAncestor")) == NO;
}

bool IsNativeViewOpaque(id view)
{
    view = AsNSView(view);
    return view && objc_msgSend<BOOL>(view, Selector("isOpaque")) == YES;
}

bool HasNativeFocus(id view)
{
    view = AsNSView(view);
    id window = view ? objc_msgSend<id>(view, Selector("window")) : nil;
    // Being first responder is not enough: each window has its own, and only the key window
    // receives the keys.
    return window && objc_msgSend<id>(window, Selector("firstResponder")) == view &&
           objc_msgSend<BOOL>(window, Selector("isKeyWindow")) == YES;
}

void SetNativeFocus(id view)
{
    view = AsNSView(view);
    id window = view ? objc_msgSend<id>(view, Selector("window")) : nil;
    if (!window)
        return;
    // The answer is not used, so the window becomes key even if the current responder refuses to
    // give way.
    objc_msgSend<BOOL, id>(window, Selector("makeFirstResponder:"), view);
    objc_msgSend<void>(window, Selector("makeKeyWindow"));
}

id NativeHitTest(id view, const Core::C2DPoint& point)
{
    view = AsNSView(view);
    if (!view)
        return nil;
    id superview = SuperviewOf(view);
    // hitTest: expects a point in the superview's coordinates. The point is flipped as a rectangle
    // one unit high; without a superview it is passed on as it is. The result may be a descendant
    // of the view, or nil when the point lies outside.
    const NSPoint native{static_cast<CGFloat>(point.GetX()),
                         superview ? NativeYIn(superview, point.GetY(), 1) : static_cast<double>(point.GetY())};
    return objc_msgSend<id, NSPoint>(view, Selector("hitTest:"), native);
}

double GetNativeScaleFactor(id view)
{
    view = AsNSView(view);
    id window = view ? objc_msgSend<id>(view, Selector("window")) : nil;
    return window ? objc_msgSend<CGFloat>(window, Selector("backingScaleFactor")) : 1.0;
}

Core::C2DPoint ConvertScreenToView(id view, const Core::C2DPoint& point)
{
    view = AsNSView(view);
    id window = view ? objc_msgSend<id>(view, Selector("window")) : nil;
    if (!window)
        return point;
    // The point goes from top-left screen coordinates to native ones, then to the window, then to
    // the view, and is flipped last if the view is unflipped. The nil view in the second
    // conversion stands for the window's own coordinates.
    const NSRect screen = GetFirstScreenFrame();
    const NSPoint native{static_cast<CGFloat>(point.GetX()), FlipY(static_cast<double>(point.GetY()), screen.size.height)};
    const NSPoint inWindow = objc_msgSend<NSPoint, NSPoint>(window, Selector("convertPointFromScreen:"), native);
    const NSPoint inView = objc_msgSend<NSPoint, NSPoint, id>(view, Selector("convertPoint:fromView:"), inWindow, nil);
    return FromNative(view, inView);
}

Core::C2DPoint ConvertViewToScreen(id view, const Core::C2DPoint& point)
{
    view = AsNSView(view);
    id window = view ? objc_msgSend<id>(view, Selector("window")) : nil;
    if (!window)
        return point;
    // The steps of ConvertScreenToView in reverse order; a change to one of the two must be
    // matched in the other, or a point no longer comes back to where it started.
    const NSPoint inWindow = objc_msgSend<NSPoint, NSPoint, id>(view, Selector("convertPoint:toView:"),
                                                                ToNative(view, point), nil);
    const NSPoint native = objc_msgSend<NSPoint, NSPoint>(window, Selector("convertPointToScreen:"), inWindow);
    const NSRect screen = GetFirstScreenFrame();
    return Core::C2DPoint(static_cast<int>(native.x), static_cast<int>(FlipY(native.y, screen.size.height)));
}

const char* GetWidgetVariableName()
{
    // Built on the first call and kept from then on, so the classes that add the variable and the
    // lookups here use the same name.
    static const std::unique_ptr<char[]> name(Private::MakeUniqueObjCClassName("m_GUIWidgetBaseMember"));
    return name.get();
}

void AttachWidgetToView(id view, IWidget* widget)
{
    view = AsNSView(view);
    // A view whose class lacks the variable is left alone without notice. A null widget clears the
    // link.
    if (view && class_getInstanceVariable(object_getClass(view), GetWidgetVariableName()))
        object_setInstanceVariable(view, GetWidgetVariableName(), widget);
}

IWidget* GetWidgetFromNativeHandle(id view)
{
    view = AsNSView(view);
    if (!view)
        return nullptr;
    // The adapter is looked up only if the class has no such variable. A framework view whose
    // variable is still empty gives null.
    if (!class_getInstanceVariable(object_getClass(view), GetWidgetVariableName()))
        return FindAdaptedView(view);
    void* widget = nullptr;
    object_getInstanceVariable(view, GetWidgetVariableName(), &widget);
    return static_cast<IWidget*>(widget);
}

id AsNSView(id object)
{
    return CastTo(object, "NSView");
}

id AsNSWindow(id object)
{
    return CastTo(object, "NSWindow");
}

id AsNSEvent(id object)
{
    return CastTo(object, "NSEvent");
}

id AsNSFont(id object)
{
    return CastTo(object, "NSFont");
}

} // namespace Orrin::GUI
