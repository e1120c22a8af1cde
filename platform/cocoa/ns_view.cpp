/*
 * Keeps the view tree and its geometry in a ViewState per view, and installs the functions that
 * work on it as NSView methods. A parent retains its subviews, while superview and window are
 * unretained back references that tree changes must keep in step. Areas to redraw pass through
 * setNeedsDisplayInRect:, which stores them in the view and schedules its window. Hit testing and
 * coordinate conversion rest on LocalTransform, a single step up the tree. Many internal steps are
 * sent as messages, so that a subclass's overrides take part.
 */
#include "platform/cocoa/ns_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cocoa/appkit_internal.h"
#include "platform/cocoa/ns_graphics_context.h"
#include "platform/coregraphics/stand_in.h"

const CFStringRef NSViewFrameDidChangeNotification = CFSTR("NSViewFrameDidChangeNotification");

namespace StandIn::Cocoa::Detail {

Class ViewClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSView", ResponderClass());
    return cls;
}

// Subviews can outlive their parent when someone else retains them, so their back reference is
// cleared before the parent's own reference is released.
ViewState::~ViewState()
{
    for (id subview : subviews)
    {
        if (ViewState* state = ViewOf(subview))
            state->superview = nil;
        objc_release(subview);
    }
    for (id area : trackingAreas)
        objc_release(area);
    objc_release(layer);
}

ViewState* ViewOf(id view)
{
    return StateOf<ViewState>(view);
}

// Lists the view first and then its descendants, each parent before its children. Hidden views are
// included, the entries are not retained, and an object without view state adds nothing.
void CollectViews(id view, std::vector<id>& out)
{
    const ViewState* state = ViewOf(view);
    if (!state)
        return;
    out.push_back(view);
    for (id subview : state->subviews)
        CollectViews(subview, out);
}

// Asked by message, so a subclass's answer counts. nil counts as not flipped, which makes a
// topmost view compare itself with unflipped window coordinates.
bool IsViewFlipped(id view)
{
    return view && objc_msgSend<BOOL>(view, Sel("isFlipped"));
}

namespace {

// From the view's coordinates to its superview's (or its window's).
CGAffineTransform LocalTransform(id view)
{
    const ViewState* state = ViewOf(view);
    const NSRect& f = state->frame;
    const NSPoint& b = state->boundsOrigin;
    // With the same vertical direction the step is a plain shift. For a frame origin of (10, 20)
    // and a bounds origin of (0, 5), the local point (3, 7) becomes (13, 22).
    if (IsViewFlipped(view) == IsViewFlipped(state->superview))
        return CGAffineTransformMake(1, 0, 0, 1, f.origin.x - b.x, f.origin.y - b.y);
    // With opposite directions y is mirrored within the frame. For a frame at y 20 with height 100
    // and a bounds origin of 0, local y 0 becomes 120 and local y 30 becomes 90.
    return CGAffineTransformMake(1, 0, 0, -1, f.origin.x - b.x, f.origin.y + f.size.height + b.y);
}

} // namespace

// Appends one step per ancestor, innermost first, as CGAffineTransformConcat applies its first
// argument first. The walk ends at the first object without view state, normally the nil above the
// topmost view.
CGAffineTransform ViewToWindowTransform(id view)
{
    CGAffineTransform transform = CGAffineTransformIdentity;
    for (id v = view; ViewOf(v); v = ViewOf(v)->superview)
        transform = CGAffineTransformConcat(transform, LocalTransform(v));
    return transform;
}

// Moves a whole subtree to a window, or out of one when `window` is nil. Views that already have
// that window are skipped and not told.
void SetViewWindow(id view, id window)
{
    // Every view has its new window before any is told, parents first.
    std::vector<id> views;
    CollectViews(view, views);
    std::vector<id> moved;
    for (id v : views)
    {
        ViewState* state = ViewOf(v);
        if (state->window == window)
            continue;
        state->window = window;
        // A viewDidMoveToWindow handler may remove or release views still waiting in this list, so
        // each is held until it has been told.
        moved.push_back(objc_retain(v));
        // Areas marked while the view had no window scheduled nothing; this makes up for it.
        if (window && !state->dirty.empty())
            ScheduleWindowDisplay(window);
    }
    for (id v : moved)
    {
        objc_msgSend<void>(v, Sel("viewDidMoveToWindow"));
        objc_release(v);
    }
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

// Bounds share the frame's size and differ only in origin, so coordinates are never scaled between
// views.
NSRect Bounds(const ViewState& state)
{
    return NSRect{state.boundsOrigin, state.frame.size};
}

// Attaches the state at allocation, so methods that read it work even before an initializer has
// run.
id Alloc(id self, SEL)
{
    id view = class_createInstance(reinterpret_cast<Class>(self), 0);
    StandIn::ObjC::SetHiddenState(view, new ViewState);
    return view;
}

// A view made by class_createInstance rather than +alloc gets its state here.
id InitWithFrame(id self, SEL, NSRect frame)
{
    if (self && !ViewOf(self))
        StandIn::ObjC::SetHiddenState(self, new ViewState);
    if (ViewState* state = ViewOf(self))
        state->frame = frame;
    return self;
}

id Init(id self, SEL)
{
    // Sent as a message, so a subclass that overrides only initWithFrame: is initialized through
    // init as well.
    return objc_msgSend<id>(self, Sel("initWithFrame:"), NSZeroRect);
}

void MarkWholeForDisplay(id view)
{
    objc_msgSend<void>(view, Sel("setNeedsDisplay:"), YES);
}

// Called once the new frame is stored, with the old one passed in. An unchanged frame causes
// neither a redraw nor a notification.
void FrameChanged(id self, const NSRect& old)
{
    ViewState* state = ViewOf(self);
    if (NSEqualRects(old, state->frame))
        return;
    if (state->superview)
    {
        // The old place shows the superview again.
        objc_msgSend<void>(state->superview, Sel("setNeedsDisplayInRect:"), old);
    }
    // Covers the new place, as the old rectangle above covers the one left behind.
    MarkWholeForDisplay(self);
    if (state->postsFrameChanges)
        PostNotification(NSViewFrameDidChangeNotification, self);
}

NSRect Frame(id self, SEL)
{
    const ViewState* state = ViewOf(self);
    return state ? state->frame : NSZeroRect;
}

void SetFrame(id self, SEL, NSRect frame)
{
    ViewState* state = ViewOf(self);
    const NSRect old = state->frame;
    state->frame = frame;
    FrameChanged(self, old);
}

void SetFrameOrigin(id self, SEL, NSPoint origin)
{
    ViewState* state = ViewOf(self);
    // Goes through setFrame: by message, so a subclass overriding that method sees moves too;
    // setFrameSize: does the same for resizing.
    objc_msgSend<void>(self, Sel("setFrame:"), NSRect{origin, state->frame.size});
}

void SetFrameSize(id self, SEL, NSSize size)
{
    ViewState* state = ViewOf(self);
    objc_msgSend<void>(self, Sel("setFrame:"), NSRect{state->frame.origin, size});
}

NSRect BoundsOf(id self, SEL)
{
    const ViewState* state = ViewOf(self);
    return state ? Bounds(*state) : NSZeroRect;
}

// Shifts the view's content and its subviews. The frame stays the same, so no frame notification
// is posted.
void SetBoundsOrigin(id self, SEL, NSPoint origin)
{
    ViewOf(self)->boundsOrigin = origin;
    MarkWholeForDisplay(self);
}

BOOL No(id, SEL)
{
    return NO;
}

BOOL ClipsToBounds(id self, SEL)
{
    return ViewOf(self)->clipsToBounds;
}

void SetClipsToBounds(id self, SEL, BOOL clips)
{
    ViewOf(self)->clipsToBounds = clips;
}

id Superview(id self, SEL)
{
    return ViewOf(self)->superview;
}

id Subviews(id self, SEL)
{
    return MakeArray(ViewOf(self)->subviews);
}

id Window(id self, SEL)
{
    return ViewOf(self)->window;
}

// An explicitly set responder wins, then the superview, then the window. A detached view without
// one answers nil, which ends the chain.
id NextResponder(id self, SEL)
{
    const ViewState* state = ViewOf(self);
    if (state->nextResponder)
        return state->nextResponder;
    if (state->superview)
        return state->superview;
    return state->window;
}

// The responder is not retained. Setting nil brings back the default chain.
void SetNextResponder(id self, SEL, id next)
{
    ViewOf(self)->nextResponder = next;
}

void RemoveFromSuperview(id self, SEL);

void AddSubviewPositioned(id self, SEL, id subview, NSWindowOrderingMode place, id relativeTo)
{
    ViewState* state = ViewOf(self);
    ViewState* sub = ViewOf(subview);
    if (!state || !sub || subview == self)
        return;
    // Taken before the removal, which releases the old parent's reference and could otherwise
    // destroy the view. This retain then serves as the new parent's reference.
    objc_retain(subview);
    // Runs for the same parent too, which is how a view is moved within its siblings.
    if (sub->superview)
        RemoveFromSuperview(subview, Sel("removeFromSuperview"));
    auto& list = state->subviews;
    // Searched only after the removal, which may have shifted this very list. The list runs from
    // back to front: placing X above A in [A, B, C] gives [A, X, B, C]. If `relativeTo` is not in
    // the list, the view goes to the very back for below and to the very front otherwise.
    auto at = std::find(list.begin(), list.end(), relativeTo);
    if (place == NSWindowBelow)
        list.insert(at == list.end() ? list.begin() : at, subview);
    else
        list.insert(at == list.end() ? list.end() : at + 1, subview);
    sub->superview = self;
    // Done after the view is linked in, so viewDidMoveToWindow handlers find the new superview.
    SetViewWindow(subview, state->window);
    MarkWholeForDisplay(subview);
}

void AddSubview(id self, SEL selector, id subview)
{
    AddSubviewPositioned(self, selector, subview, NSWindowAbove, nil);
}

void RemoveFromSuperview(id self, SEL)
{
    ViewState* state = ViewOf(self);
    id superview = state->superview;
    if (!superview)
        return;
    auto& list = ViewOf(superview)->subviews;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    // The superview has to repaint the area the view covered; the frame is already in its
    // coordinates.
    objc_msgSend<void>(superview, Sel("setNeedsDisplayInRect:"), state->frame);
    state->superview = nil;
    // If the focus lies anywhere in the departing subtree, it goes to the window itself, so the
    // window does not keep pointing at a view that may be freed. This needs state->window and so
    // comes before it is cleared.
    if (state->window)
    {
        WindowState* window = WindowOf(state->window);
        std::vector<id> views;
        CollectViews(self, views);
        if (window && std::find(views.begin(), views.end(), window->firstResponder) != views.end())
            window->firstResponder = state->window;
    }
    SetViewWindow(self, nil);
    // Gives up the parent's reference. This can destroy the view, so nothing may use it
    // afterwards.
    objc_release(self);
}

// A view counts as its own descendant; nil as `other` gives NO.
BOOL IsDescendantOf(id self, SEL, id other)
{
    for (id v = self; v; v = ViewOf(v)->superview)
        if (v == other)
            return YES;
    return NO;
}

// Gives viewDidMoveToWindow, viewDidHide, viewDidUnhide and updateTrackingAreas an empty default,
// so they can be sent to any view and called through super.
void Nothing(id, SEL)
{
}

BOOL IsHidden(id self, SEL)
{
    return ViewOf(self)->hidden;
}

BOOL IsHiddenOrHasHiddenAncestor(id self, SEL)
{
    for (id v = self; v; v = ViewOf(v)->superview)
        if (ViewOf(v)->hidden)
            return YES;
    return NO;
}

// Tells the view and the subviews whose own flag did not hide them already.
void TellHiding(id view, bool hide)
{
    objc_msgSend<void>(view, Sel(hide ? "viewDidHide" : "viewDidUnhide"));
    // Works on a copy, because a handler may add or remove subviews during the walk. Subviews
    // hidden by their own flag are left out with everything below them, as their visibility does
    // not change.
    for (id subview : std::vector<id>(ViewOf(view)->subviews))
        if (!ViewOf(subview)->hidden)
            TellHiding(subview, hide);
}

void SetHidden(id self, SEL, BOOL hidden)
{
    ViewState* state = ViewOf(self);
    if (state->hidden == static_cast<bool>(hidden))
        return;
    // If an ancestor already hides the view, its visibility on screen stays the same. The flag is
    // still stored, but no viewDidHide or viewDidUnhide is sent.
    const bool ancestorHidden = state->superview &&
                                objc_msgSend<BOOL>(state->superview, Sel("isHiddenOrHasHiddenAncestor"));
    state->hidden = hidden;
    // The superview repaints the area either way: to fill the gap when hiding, or to draw beneath
    // the view when showing it.
    if (state->superview)
        objc_msgSend<void>(state->superview, Sel("setNeedsDisplayInRect:"), state->frame);
    if (!ancestorHidden)
        TellHiding(self, hidden);
    if (!hidden)
        MarkWholeForDisplay(self);
    // A hidden view or one of its descendants must not keep the keyboard focus, so the window
    // takes it over as in RemoveFromSuperview.
    if (hidden && state->window)
    {
        WindowState* window = WindowOf(state->window);
        std::vector<id> views;
        CollectViews(self, views);
        if (window && std::find(views.begin(), views.end(), window->firstResponder) != views.end())
            window->firstResponder = state->window;
    }
}

CGFloat AlphaValue(id self, SEL)
{
    return ViewOf(self)->alpha;
}

void SetAlphaValue(id self, SEL, CGFloat alpha)
{
    // Values outside 0 to 1 are clamped, so 1.5 is stored as 1.
    ViewOf(self)->alpha = std::clamp<CGFloat>(alpha, 0, 1);
    MarkWholeForDisplay(self);
}

// The part of the view's bounds that its ancestors do not cut away.
NSRect VisibleRect(id self, SEL)
{
    const ViewState* state = ViewOf(self);
    NSRect visible = Bounds(*state);
    for (id v = state->superview; v; v = ViewOf(v)->superview)
    {
        // Brings the ancestor's bounds into this view's coordinates by inverting the
        // view-to-ancestor transform. A view 100 wide at x 50 in an unflipped parent 120 wide sees
        // the parent from -50 to 70, so its visible part runs from 0 to 70. Each ancestor cuts,
        // whatever its clipsToBounds says.
        const NSRect inView =
            CGRectApplyAffineTransform(Bounds(*ViewOf(v)), CGAffineTransformInvert(CGAffineTransformConcat(
                                                                ViewToWindowTransform(self),
                                                                CGAffineTransformInvert(ViewToWindowTransform(v)))));
        visible = NSIntersectionRect(visible, inView);
    }
    return visible;
}

void SetNeedsDisplayInRect(id self, SEL, NSRect rect)
{
    ViewState* state = ViewOf(self);
    // Cut to the bounds first, so a rectangle wholly outside the view is dropped and schedules
    // nothing.
    rect = NSIntersectionRect(rect, Bounds(*state));
    if (NSIsEmptyRect(rect))
        return;
    // Rectangles are collected without merging. Without a window they wait here until
    // SetViewWindow schedules them.
    state->dirty.push_back(rect);
    if (state->window)
        ScheduleWindowDisplay(state->window);
}

void SetNeedsDisplay(id self, SEL, BOOL needed)
{
    ViewState* state = ViewOf(self);
    if (!needed)
    {
        // Forgets only this view's own areas; those of its subviews stay pending.
        state->dirty.clear();
        return;
    }
    objc_msgSend<void>(self, Sel("setNeedsDisplayInRect:"), Bounds(*state));
}

BOOL NeedsDisplay(id self, SEL)
{
    return !ViewOf(self)->dirty.empty();
}

// Hands the work to the window rather than drawing this view alone. Without a window nothing is
// drawn and the dirty areas stay.
void DisplayIfNeeded(id self, SEL)
{
    if (id window = ViewOf(self)->window)
        DisplayWindowIfNeeded(window);
}

void Display(id self, SEL)
{
    MarkWholeForDisplay(self);
    DisplayIfNeeded(self, Sel("displayIfNeeded"));
}

// Passes the message down the tree, so a subclass that overrides it must call super for its
// subviews to be told. The copied list lets a handler change the subviews.
void ViewWillDraw(id self, SEL)
{
    for (id subview : std::vector<id>(ViewOf(self)->subviews))
        objc_msgSend<void>(subview, Sel("viewWillDraw"));
}

void DrawRect(id, SEL, NSRect)
{
}

// Either output pointer may be null. The array is borrowed from the view's state and stays valid
// only until that list changes.
void GetRectsBeingDrawn(id self, SEL, const NSRect** rects, NSInteger* count)
{
    const ViewState* state = ViewOf(self);
    if (rects)
        *rects = state->rectsBeingDrawn.empty() ? nullptr : state->rectsBeingDrawn.data();
    if (count)
        *count = static_cast<NSInteger>(state->rectsBeingDrawn.size());
}

id HitTest(id self, SEL, NSPoint point)
{
    const ViewState* state = ViewOf(self);
    if (state->hidden)
        return nil;
    // The point arrives in the superview's coordinates. For an unflipped view at (10, 20), the
    // point (13, 22) becomes (3, 2) here, which is then what the subviews receive.
    const NSPoint local = CGPointApplyAffineTransform(point, CGAffineTransformInvert(LocalTransform(self)));
    // Checked before the subviews, so a part of a subview that sticks out of its parent cannot be
    // hit.
    if (!NSPointInRect(local, Bounds(*state)))
        return nil;
    // Walks from the back of the list, where the frontmost subview is, so the topmost view under
    // the point wins.
    for (auto it = state->subviews.rbegin(); it != state->subviews.rend(); ++it)
        if (id hit = objc_msgSend<id>(*it, Sel("hitTest:"), local))
            return hit;
    return self;
}

// From `from`'s coordinates to `to`'s; nil stands for the window.
CGAffineTransform Between(id from, id to)
{
    const CGAffineTransform fromToWindow = from ? ViewToWindowTransform(from) : CGAffineTransformIdentity;
    const CGAffineTransform toToWindow = to ? ViewToWindowTransform(to) : CGAffineTransformIdentity;
    // Goes by way of the window: first out of `from`, then back down into `to` with the inverse of
    // its transform.
    return CGAffineTransformConcat(fromToWindow, CGAffineTransformInvert(toToWindow));
}

NSPoint ConvertPointFromView(id self, SEL, NSPoint point, id view)
{
    return CGPointApplyAffineTransform(point, Between(view, self));
}

NSPoint ConvertPointToView(id self, SEL, NSPoint point, id view)
{
    return CGPointApplyAffineTransform(point, Between(self, view));
}

NSRect ConvertRectFromView(id self, SEL, NSRect rect, id view)
{
    return CGRectApplyAffineTransform(rect, Between(view, self));
}

NSRect ConvertRectToView(id self, SEL, NSRect rect, id view)
{
    return CGRectApplyAffineTransform(rect, Between(self, view));
}

void SetPostsFrameChanges(id self, SEL, BOOL posts)
{
    ViewOf(self)->postsFrameChanges = posts;
}

BOOL PostsFrameChanges(id self, SEL)
{
    return ViewOf(self)->postsFrameChanges;
}

void SetWantsLayer(id self, SEL, BOOL wants)
{
    ViewState* state = ViewOf(self);
    state->wantsLayer = wants;
    // The layer is made once. Turning wantsLayer off keeps it, so turning it on again returns the
    // same one.
    if (wants && !state->layer)
    {
        state->layer = MakeLayer();
    }
}

BOOL WantsLayer(id self, SEL)
{
    return ViewOf(self)->wantsLayer;
}

id Layer(id self, SEL)
{
    return ViewOf(self)->layer;
}

void RegisterForDraggedTypes(id self, SEL, id types)
{
    ViewState* state = ViewOf(self);
    // New types are added to those already registered, in order and without duplicates; nothing is
    // replaced.
    for (const std::string& type : StringsOfArray(types))
        if (std::find(state->draggedTypes.begin(), state->draggedTypes.end(), type) == state->draggedTypes.end())
            state->draggedTypes.push_back(type);
}

void UnregisterDraggedTypes(id self, SEL)
{
    ViewOf(self)->draggedTypes.clear();
}

id RegisteredDraggedTypes(id self, SEL)
{
    std::vector<id> strings;
    for (const std::string& type : ViewOf(self)->draggedTypes)
        strings.push_back(MakeString(type));
    id array = MakeArray(strings);
    // Gives up the references from MakeString once the array has been built.
    for (id string : strings)
        objc_release(string);
    return array;
}

// An area added twice is listed and retained twice, and each removal undoes one of them. nil is
// ignored.
void AddTrackingArea(id self, SEL, id area)
{
    if (area)
        ViewOf(self)->trackingAreas.push_back(objc_retain(area));
}

void RemoveTrackingArea(id self, SEL, id area)
{
    auto& list = ViewOf(self)->trackingAreas;
    auto it = std::find(list.begin(), list.end(), area);
    // An area that is not listed is not released, as this view holds no reference to it.
    if (it == list.end())
        return;
    list.erase(it);
    objc_release(area);
}

id TrackingAreas(id self, SEL)
{
    return MakeArray(ViewOf(self)->trackingAreas);
}

id BitmapRepForCaching(id self, SEL, NSRect rect)
{
    id window = ViewOf(self)->window;
    // Converts points to pixels: at scale 2, a rectangle of 100.5 by 20 gives 201 by 40 pixels.
    // Without a window one point is one pixel. A size that rounds to zero gives nil.
    const CGFloat scale = window ? objc_msgSend<CGFloat>(window, Sel("backingScaleFactor")) : 1;
    const auto width = static_cast<long>(std::lround(rect.size.width * scale));
    const auto height = static_cast<long>(std::lround(rect.size.height * scale));
    if (width <= 0 || height <= 0)
        return nil;
    return objc_autorelease(MakeBitmapRep(static_cast<size_t>(width), static_cast<size_t>(height), rect.size));
}

void CacheDisplay(id self, SEL, NSRect rect, id rep)
{
    size_t width = 0, height = 0, stride = 0;
    uint32_t* pixels = BitmapRepPixels(rep, &width, &height, &stride);
    // The width is a divisor below, so zero, negative and NaN widths are turned away here.
    if (!pixels || !(rect.size.width > 0))
        return;
    // The scale follows from the bitmap: 200 pixels for a width of 100 points draws at 2.
    cairo_surface_t* surface = DrawViewIntoSurface(self, rect, static_cast<CGFloat>(width) / rect.size.width);
    if (!surface)
        return;
    // The surface and the bitmap may differ in size, so only the rows and columns they share are
    // copied, at 4 bytes a pixel. Each has its own stride, so the copy goes row by row.
    const int rows = std::min<int>(static_cast<int>(height), cairo_image_surface_get_height(surface));
    const size_t bytes = std::min<size_t>(width, static_cast<size_t>(cairo_image_surface_get_width(surface))) * 4;
    for (int y = 0; y < rows; ++y)
        std::memcpy(reinterpret_cast<unsigned char*>(pixels) + y * stride,
                    cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface), bytes);
    cairo_surface_destroy(surface);
}

// Offered to the subviews in turn until one takes it.
BOOL PerformKeyEquivalent(id self, SEL selector, id event)
{
    // Iterates over a copy, since handling the key may change the subviews. Each subview passes
    // the event on in the same way, so the search goes depth first from the back.
    for (id subview : std::vector<id>(ViewOf(self)->subviews))
        if (objc_msgSend<BOOL>(subview, selector, event))
            return YES;
    return NO;
}

// Runs at load and gives the class its methods. Those bound to No or Nothing have only a default
// answer here, which subclasses override.
const InstallAtLoad g_install([] {
    Class view = ViewClass();
    AddMethod(view, "performKeyEquivalent:", PerformKeyEquivalent, "c@:@");
    AddMethod(view, "bitmapImageRepForCachingDisplayInRect:", BitmapRepForCaching, "@@:{CGRect}");
    AddMethod(view, "cacheDisplayInRect:toBitmapImageRep:", CacheDisplay, "v@:{CGRect}@");
    AddClassMethod(view, "alloc", Alloc, "@@:");
    AddMethod(view, "initWithFrame:", InitWithFrame, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(view, "init", Init, "@@:");
    AddMethod(view, "frame", Frame, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    AddMethod(view, "setFrame:", SetFrame, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(view, "setFrameOrigin:", SetFrameOrigin, "v@:{CGPoint=dd}");
    AddMethod(view, "setFrameSize:", SetFrameSize, "v@:{CGSize=dd}");
    AddMethod(view, "bounds", BoundsOf, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    AddMethod(view, "setBoundsOrigin:", SetBoundsOrigin, "v@:{CGPoint=dd}");
    AddMethod(view, "isFlipped", No, "c@:");
    AddMethod(view, "isOpaque", No, "c@:");
    AddMethod(view, "clipsToBounds", ClipsToBounds, "c@:");
    AddMethod(view, "setClipsToBounds:", SetClipsToBounds, "v@:c");
    AddMethod(view, "superview", Superview, "@@:");
    AddMethod(view, "subviews", Subviews, "@@:");
    AddMethod(view, "window", Window, "@@:");
    AddMethod(view, "nextResponder", NextResponder, "@@:");
    AddMethod(view, "setNextResponder:", SetNextResponder, "v@:@");
    AddMethod(view, "addSubview:", AddSubview, "v@:@");
    AddMethod(view, "addSubview:positioned:relativeTo:", AddSubviewPositioned, "v@:@q@");
    AddMethod(view, "removeFromSuperview", RemoveFromSuperview, "v@:");
    AddMethod(view, "isDescendantOf:", IsDescendantOf, "c@:@");
    AddMethod(view, "viewDidMoveToWindow", Nothing, "v@:");
    AddMethod(view, "isHidden", IsHidden, "c@:");
    AddMethod(view, "setHidden:", SetHidden, "v@:c");
    AddMethod(view, "isHiddenOrHasHiddenAncestor", IsHiddenOrHasHiddenAncestor, "c@:");
    AddMethod(view, "viewDidHide", Nothing, "v@:");
    AddMethod(view, "viewDidUnhide", Nothing, "v@:");
    AddMethod(view, "alphaValue", AlphaValue, "d@:");
    AddMethod(view, "setAlphaValue:", SetAlphaValue, "v@:d");
    AddMethod(view, "visibleRect", VisibleRect, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    AddMethod(view, "setNeedsDisplay:", SetNeedsDisplay, "v@:c");
    AddMethod(view, "setNeedsDisplayInRect:", SetNeedsDisplayInRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(view, "needsDisplay", NeedsDisplay, "c@:");
    AddMethod(view, "displayIfNeeded", DisplayIfNeeded, "v@:");
    AddMethod(view, "display", Display, "v@:");
    AddMethod(view, "viewWillDraw", ViewWillDraw, "v@:");
    AddMethod(view, "drawRect:", DrawRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(view, "getRectsBeingDrawn:count:", GetRectsBeingDrawn, "v@:^^{CGRect}^q");
    AddMethod(view, "hitTest:", HitTest, "@@:{CGPoint=dd}");
    AddMethod(view, "convertPoint:fromView:", ConvertPointFromView, "{CGPoint=dd}@:{CGPoint=dd}@");
    AddMethod(view, "convertPoint:toView:", ConvertPointToView, "{CGPoint=dd}@:{CGPoint=dd}@");
    AddMethod(view, "convertRect:fromView:", ConvertRectFromView,
              "{CGRect={CGPoint=dd}{CGSize=dd}}@:{CGRect={CGPoint=dd}{CGSize=dd}}@");
    AddMethod(view, "convertRect:toView:", ConvertRectToView,
              "{CGRect={CGPoint=dd}{CGSize=dd}}@:{CGRect={CGPoint=dd}{CGSize=dd}}@");
    AddMethod(view, "setPostsFrameChangedNotifications:", SetPostsFrameChanges, "v@:c");
    AddMethod(view, "postsFrameChangedNotifications", PostsFrameChanges, "c@:");
    AddMethod(view, "acceptsFirstMouse:", No, "c@:@");
    AddMethod(view, "canBecomeKeyView", No, "c@:");
    AddMethod(view, "setWantsLayer:", SetWantsLayer, "v@:c");
    AddMethod(view, "wantsLayer", WantsLayer, "c@:");
    AddMethod(view, "layer", Layer, "@@:");
    AddMethod(view, "registerForDraggedTypes:", RegisterForDraggedTypes, "v@:@");
    AddMethod(view, "unregisterDraggedTypes", UnregisterDraggedTypes, "v@:");
    AddMethod(view, "registeredDraggedTypes", RegisteredDraggedTypes, "@@:");
    AddMethod(view, "addTrackingArea:", AddTrackingArea, "v@:@");
    AddMethod(view, "removeTrackingArea:", RemoveTrackingArea, "v@:@");
    AddMethod(view, "trackingAreas", TrackingAreas, "@@:");
    AddMethod(view, "updateTrackingAreas", Nothing, "v@:");
});

} // namespace
