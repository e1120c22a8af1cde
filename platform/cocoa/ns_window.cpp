/*
 * Gives NSWindow and NSPanel their behaviour as run-time classes: plain functions work on a
 * WindowState attached to each instance and are bound to selectors when the library loads. Frame
 * changes meet in -setFrame:display:, which resizes the content view, carries child windows along
 * and then notifies. For display, a pass collects the dirty rectangles of the view tree in window
 * coordinates, clears them in the window's cairo surface and draws the views that meet them.
 * Callbacks can change or free nearly anything here, so windows are retained around them, lists
 * are copied before loops and state is looked up again afterwards.
 */
#include "platform/cocoa/ns_window.h"

#include <algorithm>
#include <cmath>

#include "platform/cocoa/appkit_internal.h"
#include "platform/cocoa/ns_view.h"
#include "platform/cocoa/appkit_settings.h"
#include "platform/coregraphics/stand_in.h"
#include "platform/corefoundation/cf_run_loop.h"

const CFStringRef NSWindowDidResizeNotification = CFSTR("NSWindowDidResizeNotification");
const CFStringRef NSWindowDidMoveNotification = CFSTR("NSWindowDidMoveNotification");
const CFStringRef NSWindowWillCloseNotification = CFSTR("NSWindowWillCloseNotification");

namespace StandIn::Cocoa::Detail {

Class WindowClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSWindow", ResponderClass());
    return cls;
}

// Asks for WindowClass() as the superclass, so NSWindow exists before NSPanel whichever of the two
// functions is called first.
Class PanelClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSPanel", WindowClass());
    return cls;
}

// The titled bit decides first: the utility bit alone gives 0. A titled window with 200 points of
// content has a frame 222 points high, a titled utility window one of 216.
CGFloat TitleBarHeight(NSUInteger styleMask)
{
    if (!(styleMask & NSWindowStyleMaskTitled))
        return 0;
    return (styleMask & NSWindowStyleMaskUtilityWindow) ? 16 : 22;
}

// Releases what the window owns: the content view, the default button cell, the standard buttons,
// the pressed views and the surface. Parent, children, delegate and first responder are plain
// pointers held without a reference, so they are not released here.
WindowState::~WindowState()
{
    if (contentView)
    {
        // The view may outlive the window if someone else holds it, so its tree must stop pointing
        // at this window before the reference goes.
        SetViewWindow(contentView, nil);
        objc_release(contentView);
    }
    objc_release(defaultButtonCell);
    for (id button : standardButtons)
        objc_release(button);
    for (id view : pressedViews)
        objc_release(view);
    if (backing)
        cairo_surface_destroy(backing);
}

WindowState* WindowOf(id window)
{
    return StateOf<WindowState>(window);
}

// Gathers many requests into one pass: while displayPosted is set, further calls return at once.
// DisplayWindowIfNeeded clears the flag as it starts, so a request made during drawing posts a new
// block.
void ScheduleWindowDisplay(id window)
{
    WindowState* state = WindowOf(window);
    if (!state || state->displayPosted)
        return;
    state->displayPosted = true;
    // Keeps the window alive until the block has run; the release at the end of the block balances
    // it.
    objc_retain(window);
    CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopCommonModes, [window] {
        DisplayWindowIfNeeded(window);
        objc_release(window);
    });
}

namespace {

CGAffineTransform Inverse(const CGAffineTransform& t)
{
    return CGAffineTransformInvert(t);
}

// What one walk over the view tree shares. The target is the window's content or an image,
// measured in points; the context is created with the backing scale and takes care of pixels. For
// a window, base is the identity and the context stays null until there is something dirty to
// draw.
struct DisplayPass
{
    CGContextRef context;
    std::vector<NSRect> dirty; // target coordinates
    CGAffineTransform base; // from window coordinates to the target's
};

// Declared ahead because DrawView and DrawHeldView call each other, once for each level of the
// tree.
void DrawHeldView(DisplayPass& pass, id view, NSRect clip);

// The display holds each view, and the subviews it walks, while it draws
// them: what a view's drawing sets off may remove a view, or free its owner.
void DrawView(DisplayPass& pass, id view, NSRect clip)
{
    objc_retain(view);
    DrawHeldView(pass, view, clip);
    objc_release(view);
}

// Draws one view and then its subviews. The clip is in target coordinates and shrinks on the way
// down, since each subview gets its parent's visible part as its own clip. A hidden view, or one
// with nothing inside the clip, ends the walk for its whole branch.
void DrawHeldView(DisplayPass& pass, id view, NSRect clip)
{
    ViewState* state = ViewOf(view);
    if (!state || state->hidden)
        return;
    // Noted before any drawing, to tell a view removed by its own drawing from one that never had
    // a superview or window. The latter can still be drawn into an image, subviews included.
    const bool attached = state->superview != nil || state->window != nil;
    // The order matters: the view's coordinates go to the window's first, and base then takes
    // those to the target.
    const CGAffineTransform toWindow = CGAffineTransformConcat(ViewToWindowTransform(view), pass.base);
    const NSRect visible = NSIntersectionRect(
        CGRectApplyAffineTransform(NSRect{state->boundsOrigin, state->frame.size}, toWindow), clip);
    if (NSIsEmptyRect(visible))
        return;
    std::vector<NSRect> rects;
    NSRect all = NSZeroRect;
    for (const NSRect& dirty : pass.dirty)
    {
        const NSRect part = NSIntersectionRect(dirty, visible);
        if (NSIsEmptyRect(part))
            continue;
        // Dirty parts are compared in target coordinates but handed over in the view's own. For an
        // unflipped view placed at (10, 20) with its bounds at zero, a dirty part at (15, 25) in
        // the window becomes (5, 5).
        rects.push_back(CGRectApplyAffineTransform(part, Inverse(toWindow)));
        // The box around all parts, which is what -drawRect: receives. It can cover clean areas
        // between the parts, but the clip set below still limits drawing to the separate
        // rectangles.
        all = NSUnionRect(all, rects.back());
    }
    if (!rects.empty())
    {
        id context = MakeGraphicsContext(pass.context, IsViewFlipped(view));
        // Held so that it can be put back afterwards: drawing can be nested, as when a view's
        // -drawRect: has another view rendered into an image.
        id previous = objc_retain(CurrentGraphicsContext());
        SetCurrentGraphicsContext(context);
        // The saved state confines the transform and the clip to this view. Without the matching
        // restore, the next view's transform would be added on top of this one's.
        CGContextSaveGState(pass.context);
        CGContextConcatCTM(pass.context, toWindow);
        CGContextClipToRects(pass.context, rects.data(), rects.size());
        // Set just for the duration of the drawing and emptied right after -drawRect: returns, in
        // the view's coordinates.
        state->rectsBeingDrawn = rects;
        if (state->extension)
            state->extension->WillDraw(view);
        objc_msgSend<void>(view, Sel("drawRect:"), all);
        // The state is fetched again and not reused, because -drawRect: runs arbitrary code.
        if (ViewState* after = ViewOf(view))
            after->rectsBeingDrawn.clear();
        CGContextRestoreGState(pass.context);
        SetCurrentGraphicsContext(previous);
        objc_release(previous);
        objc_release(context);
        // The view may have changed while it drew: ask it again.
        ViewState* now = ViewOf(view);
        // The overlay goes above the view's own drawing but below its subviews, which are drawn
        // later. It covers the full bounds, clipped to the parts that were just redrawn.
        if (CGImageRef image = now && now->extension ? now->extension->OverlayImage() : nullptr)
        {
            // In target coordinates (y upwards), so a flipped view still
            // shows the image upright.
            std::vector<NSRect> parts;
            // The graphics state is back in target coordinates here, so the parts have to be
            // converted back from the view's.
            for (const NSRect& rect : rects)
                parts.push_back(CGRectApplyAffineTransform(rect, toWindow));
            CGContextSaveGState(pass.context);
            CGContextClipToRects(pass.context, parts.data(), parts.size());
            CGContextDrawImage(pass.context,
                               CGRectApplyAffineTransform(NSRect{now->boundsOrigin, now->frame.size}, toWindow),
                               image);
            CGContextRestoreGState(pass.context);
        }
    }
    // Removed while it drew: what it held is no longer shown.
    ViewState* drawn = ViewOf(view);
    if (!drawn || (attached && drawn->superview == nil && drawn->window == nil))
        return;
    // Works on a copy, with every entry retained before the first one draws, so a subview that
    // adds, removes or frees a sibling does not upset the loop. A subview added meanwhile is not
    // part of this walk.
    std::vector<id> subviews = drawn->subviews;
    for (id subview : subviews)
        objc_retain(subview);
    for (id subview : subviews)
        DrawView(pass, subview, visible);
    for (id subview : subviews)
        objc_release(subview);
}

// The dirty areas of the visible views, in window coordinates; their lists
// are emptied.
std::vector<NSRect> TakeDirtyAreas(id view, NSRect clip)
{
    // Walks the tree as the drawing does, narrowing the clip at each level, so dirt outside an
    // ancestor's visible part is dropped and causes no drawing.
    std::vector<NSRect> areas;
    ViewState* state = ViewOf(view);
    if (!state)
        return areas;
    const CGAffineTransform toWindow = ViewToWindowTransform(view);
    const NSRect visible = NSIntersectionRect(
        CGRectApplyAffineTransform(NSRect{state->boundsOrigin, state->frame.size}, toWindow), clip);
    std::vector<NSRect> dirty;
    // Taken before the hidden test, so a hidden view loses its pending areas too. Its subviews are
    // not visited and keep theirs.
    dirty.swap(state->dirty);
    if (state->hidden)
        return areas;
    for (const NSRect& rect : dirty)
    {
        const NSRect area = NSIntersectionRect(CGRectApplyAffineTransform(rect, toWindow), visible);
        if (!NSIsEmptyRect(area))
            areas.push_back(area);
    }
    for (id subview : std::vector<id>(state->subviews))
    {
        std::vector<NSRect> more = TakeDirtyAreas(subview, visible);
        areas.insert(areas.end(), more.begin(), more.end());
    }
    return areas;
}

// Splits the 0xAARRGGBB constant into channels: 0xEC is 236, and 236 / 255 gives about 0.925 for
// red, green and blue. Alpha is passed as 1 whatever the constant holds. Saving the state keeps
// the fill colour from leaking into the first view's drawing.
void FillWithWindowColor(CGContextRef context, const std::vector<NSRect>& rects)
{
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, ((kStandInWindowColor >> 16) & 0xFF) / 255.0,
                             ((kStandInWindowColor >> 8) & 0xFF) / 255.0, (kStandInWindowColor & 0xFF) / 255.0, 1);
    for (const NSRect& rect : rects)
        CGContextFillRect(context, rect);
    CGContextRestoreGState(context);
}

} // namespace

// Runs one display pass, either from the posted block or directly from -display and
// -displayIfNeeded. It matches the surface to the content size, lets the views prepare, collects
// the dirt, clears it to the window colour and draws. With nothing dirty no context is made,
// though -viewWillDraw has been sent.
void DisplayWindowIfNeeded(id window)
{
    WindowState* state = WindowOf(window);
    if (!state)
        return;
    // Cleared before any view code runs, so that views marked while drawing get another pass.
    // After a direct call, a block posted earlier still runs and finds only what was marked since.
    state->displayPosted = false;
    id content = state->contentView;
    if (!content)
        return;
    objc_retain(window);
    const NSSize size = ViewOf(content)->frame.size;
    const CGFloat scale = Settings().backingScale;
    const int width = static_cast<int>(std::lround(size.width * scale));
    const int height = static_cast<int>(std::lround(size.height * scale));
    // The surface is replaced when its pixel size or the scale changes: content of 100.5 by 20
    // points at scale 2 needs 201 by 40 pixels. If either side rounds to 0, the old surface stays
    // and the empty content area yields nothing to draw.
    if (width > 0 && height > 0 &&
        (!state->backing || cairo_image_surface_get_width(state->backing) != width ||
         cairo_image_surface_get_height(state->backing) != height || state->backingScale != scale))
    {
        if (state->backing)
            cairo_surface_destroy(state->backing);
        state->backing = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        state->backingScale = scale;
        // A new surface holds none of the earlier drawing, so the whole content view must be drawn
        // again, not just what was marked.
        ViewOf(content)->dirty.push_back(NSRect{ViewOf(content)->boundsOrigin, size});
    }
    // Sent before the dirty areas are taken, so that what views mark in response still belongs to
    // this pass. The handler may also close the window or swap its content view, hence the test
    // that follows.
    objc_msgSend<void>(content, Sel("viewWillDraw"));
    if (WindowOf(window) && state->backing && state->contentView == content)
    {
        const NSRect whole = NSMakeRect(0, 0, size.width, size.height);
        DisplayPass pass{nullptr, TakeDirtyAreas(content, whole), CGAffineTransformIdentity};
        if (!pass.dirty.empty())
        {
            pass.context = StandIn::CoreGraphics::CreateContextForCairoSurface(state->backing, 0, 0, width, height,
                                                                               scale, false);
            // Views need not be opaque, so old pixels have to go first or they would show through
            // the new drawing.
            FillWithWindowColor(pass.context, pass.dirty);
            DrawView(pass, content, whole);
            CGContextRelease(pass.context);
            // Finishes pending cairo drawing so that the pixels can be read straight from the
            // surface.
            cairo_surface_flush(state->backing);
        }
    }
    objc_release(window);
}

// Renders a rectangle, given in the view's coordinates, into a new surface that the caller must
// destroy. Returns null when there is no view state, when the rectangle rounds to no pixels or
// when cairo fails. It goes through the same DrawView as a window pass but leaves the dirty lists
// and the window's surface alone, and lays down no window colour. A hidden view adds nothing to
// the image.
cairo_surface_t* DrawViewIntoSurface(id view, NSRect rect, CGFloat scale)
{
    const ViewState* state = ViewOf(view);
    const int width = static_cast<int>(std::lround(rect.size.width * scale));
    const int height = static_cast<int>(std::lround(rect.size.height * scale));
    if (!state || width <= 0 || height <= 0)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // On failure cairo hands back a surface in an error state, not a null pointer, and that object
    // must be destroyed as well.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // From the view's coordinates to the image's, whose origin is the
    // rectangle's bottom-left corner on screen.
    const CGAffineTransform toImage =
        IsViewFlipped(view) ? CGAffineTransformMake(1, 0, 0, -1, -rect.origin.x, rect.origin.y + rect.size.height)
                            : CGAffineTransformMakeTranslation(-rect.origin.x, -rect.origin.y);
    const NSRect whole = NSMakeRect(0, 0, rect.size.width, rect.size.height);
    // Base first undoes the view-to-window step that DrawHeldView applies, then maps to the image;
    // subviews pass through window coordinates and so land correctly too. For a flipped view and
    // the rectangle (10, 20, 100, 50), y becomes 70 - y: the top edge at 20 lands at 50, the
    // bottom edge at 70 lands at 0.
    DisplayPass pass{StandIn::CoreGraphics::CreateContextForCairoSurface(surface, 0, 0, width, height, scale, false),
                     {whole},
                     CGAffineTransformConcat(CGAffineTransformInvert(ViewToWindowTransform(view)), toImage)};
    objc_retain(view);
    DrawView(pass, view, whole);
    objc_release(view);
    CGContextRelease(pass.context);
    cairo_surface_flush(surface);
    return surface;
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

// The title bar sits at the top and y runs upwards, so the origin stays and only the height
// shrinks, never below 0. A titled frame 10 points high has content of height 0, and FrameRectFor
// would turn that into 22, not 10.
NSRect ContentRectFor(NSRect frame, NSUInteger style)
{
    frame.size.height = std::max<CGFloat>(frame.size.height - TitleBarHeight(style), 0);
    return frame;
}

NSRect FrameRectFor(NSRect content, NSUInteger style)
{
    content.size.height += TitleBarHeight(style);
    return content;
}

// The state is attached at allocation, so accessors and setters work even before an initialiser
// has run. Subclasses inherit this method, and the panel flag holds for subclasses of NSPanel as
// well.
id Alloc(id self, SEL)
{
    id window = class_createInstance(reinterpret_cast<Class>(self), 0);
    auto* state = new WindowState;
    state->panel = IsKindOf(window, PanelClass());
    StandIn::ObjC::SetHiddenState(window, state);
    return window;
}

// The caller receives the reference that alloc created; in the initialiser it becomes the window's
// own reference to its content view.
id MakeContentView(NSSize size)
{
    id view = objc_msgSend<id>(reinterpret_cast<id>(ViewClass()), Sel("alloc"));
    return objc_msgSend<id>(view, Sel("initWithFrame:"), NSMakeRect(0, 0, size.width, size.height));
}

// Takes the content rectangle and stores the larger frame; the backing and defer arguments are
// ignored. The window starts as its own first responder and is not yet shown.
id InitWithContentRect(id self, SEL, NSRect content, NSUInteger style, NSUInteger, BOOL)
{
    WindowState* state = WindowOf(self);
    state->styleMask = style;
    state->frame = FrameRectFor(content, style);
    state->firstResponder = self;
    // Buttons are made whatever the style, so -standardWindowButton: has them for a borderless
    // window too. Each reference from alloc is released by ~WindowState.
    for (id& button : state->standardButtons)
        button = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(ButtonClass()), Sel("alloc")), Sel("init"));
    state->contentView = MakeContentView(content.size);
    SetViewWindow(state->contentView, self);
    // The list holds no reference, so -dealloc has to take the window out again through
    // ForgetWindow.
    AllWindows().push_back(self);
    return self;
}

// Goes through the selector so that a subclass's own initialiser runs. The empty content rectangle
// with a title bar gives a frame of 0 by 22.
id Init(id self, SEL)
{
    return objc_msgSend<id>(self, Sel("initWithContentRect:styleMask:backing:defer:"), NSZeroRect,
                            NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
}

// Clears every plain pointer to this window before its memory goes: the key window, the parent's
// list, the children's parent and the list of windows. The children themselves live on without a
// parent, and no -resignKeyWindow is sent.
void Dealloc(id self, SEL)
{
    if (KeyWindow() == self)
        SetKeyWindowState(nil);
    WindowState* state = WindowOf(self);
    if (state)
    {
        if (state->parent)
        {
            auto& siblings = WindowOf(state->parent)->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
        }
        for (id child : state->children)
            if (WindowState* childState = WindowOf(child))
                childState->parent = nil;
    }
    ForgetWindow(self);
    // The search for -dealloc starts above the responder class. Starting from the object's own
    // class would find this function again and recurse.
    objc_super super{self, class_getSuperclass(ResponderClass())};
    objc_msgSendSuper<void>(&super, Sel("dealloc"));
}

NSRect ClassContentRect(id, SEL, NSRect frame, NSUInteger style)
{
    return ContentRectFor(frame, style);
}

NSRect ClassFrameRect(id, SEL, NSRect content, NSUInteger style)
{
    return FrameRectFor(content, style);
}

NSRect ContentRect(id self, SEL, NSRect frame)
{
    return ContentRectFor(frame, WindowOf(self)->styleMask);
}

NSRect FrameRect(id self, SEL, NSRect content)
{
    return FrameRectFor(content, WindowOf(self)->styleMask);
}

NSUInteger StyleMask(id self, SEL)
{
    return WindowOf(self)->styleMask;
}

NSRect Frame(id self, SEL)
{
    return WindowOf(self)->frame;
}

// The origin is the bottom-left corner, so the top edge is the origin's y plus the height.
NSPoint TopLeft(const NSRect& frame)
{
    return NSMakePoint(frame.origin.x, NSMaxY(frame));
}

// The other geometry setters end here, so this is the place for anything that must follow a frame
// change. The display argument is ignored. A frame that equals the old one after clamping changes
// nothing and posts nothing.
void SetFrameDisplay(id self, SEL, NSRect frame, BOOL)
{
    WindowState* state = WindowOf(self);
    const NSRect old = state->frame;
    frame.size.width = std::max<CGFloat>(frame.size.width, 0);
    // The frame cannot be lower than its title bar: a titled window asked for 10 points gets 22,
    // and its content has height 0.
    frame.size.height = std::max<CGFloat>(frame.size.height, TitleBarHeight(state->styleMask));
    if (NSEqualRects(old, frame))
        return;
    // The view, the child windows and the observers called below may drop the last outside
    // reference.
    objc_retain(self);
    // Stored before any callback, so code that asks for the frame during the change sees the new
    // one.
    state->frame = frame;
    const bool resized = old.size.width != frame.size.width || old.size.height != frame.size.height;
    const bool moved = old.origin.x != frame.origin.x || old.origin.y != frame.origin.y;
    if (resized && state->contentView)
        objc_msgSend<void>(state->contentView, Sel("setFrameSize:"), ContentRectFor(frame, state->styleMask).size);
    // Children follow the top-left corner, not the origin. Growing (100, 100, 300, 200) to a
    // height of 250 lifts the top from 300 to 350 and the children by 50. Growing it downwards to
    // (100, 50, 300, 250) keeps the top at 300 and leaves them in place.
    const NSPoint from = TopLeft(old);
    const NSPoint to = TopLeft(frame);
    if (from.x != to.x || from.y != to.y)
        for (id child : std::vector<id>(state->children))
            if (WindowState* childState = WindowOf(child))
            {
                NSPoint origin = childState->frame.origin;
                origin.x += to.x - from.x;
                origin.y += to.y - from.y;
                // Sent as a message, so the child goes through its own frame change and in turn
                // moves its own children.
                objc_msgSend<void>(child, Sel("setFrameOrigin:"), origin);
            }
    // Observers hear of a change after the content view and the children have been adjusted; when
    // both apply, the resize comes before the move.
    if (resized)
        PostNotification(NSWindowDidResizeNotification, self);
    if (moved)
        PostNotification(NSWindowDidMoveNotification, self);
    objc_release(self);
}

void SetFrameOrigin(id self, SEL, NSPoint origin)
{
    objc_msgSend<void>(self, Sel("setFrame:display:"), NSRect{origin, WindowOf(self)->frame.size}, YES);
}

// Turns the top edge into an origin: a point at y 500 with a frame 222 high gives an origin at y
// 278.
void SetFrameTopLeftPoint(id self, SEL, NSPoint point)
{
    const NSSize size = WindowOf(self)->frame.size;
    objc_msgSend<void>(self, Sel("setFrame:display:"), NSMakeRect(point.x, point.y - size.height, size.width,
                                                                  size.height), YES);
}

void SetContentSize(id self, SEL, NSSize size)
{
    const WindowState* state = WindowOf(self);
    NSRect frame = FrameRectFor(NSRect{state->frame.origin, size}, state->styleMask);
    // Holds the top edge still, so the window grows downwards. A titled frame at y 100 with height
    // 222 has its top at 322; content of height 300 makes the frame 322 high and moves its origin
    // to y 0.
    frame.origin.y = NSMaxY(state->frame) - frame.size.height;
    objc_msgSend<void>(self, Sel("setFrame:display:"), frame, YES);
}

// Centres the whole frame, title bar included, and rounds the origin down to whole points: an
// offset of 350.5 becomes 350.
void Center(id self, SEL)
{
    const NSRect screen = Settings().screenFrame;
    const NSSize size = WindowOf(self)->frame.size;
    objc_msgSend<void>(self, Sel("setFrameOrigin:"),
                       NSMakePoint(std::floor(screen.origin.x + (screen.size.width - size.width) / 2),
                                   std::floor(screen.origin.y + (screen.size.height - size.height) / 2)));
}

id ContentView(id self, SEL)
{
    return WindowOf(self)->contentView;
}

// Replaces the content view; nil leaves the window without one. The old view is fully detached
// before the new one is attached, so the window never has two trees pointing at it.
void SetContentView(id self, SEL, id view)
{
    WindowState* state = WindowOf(self);
    if (view == state->contentView)
        return;
    // Comes before the removal, because the old superview may hold the only reference. It then
    // serves as the window's own reference.
    objc_retain(view);
    if (view)
        objc_msgSend<void>(view, Sel("removeFromSuperview"));
    if (id old = state->contentView)
    {
        std::vector<id> views;
        CollectViews(old, views);
        // The first responder is not retained, so it must not stay inside a tree that is about to
        // be released. The window takes over, and the old responder is not asked to resign.
        if (std::find(views.begin(), views.end(), state->firstResponder) != views.end())
            state->firstResponder = self;
        // Cleared before the views learn that their window has changed, so a handler that asks for
        // the content view does not get the outgoing one.
        state->contentView = nil;
        SetViewWindow(old, nil);
        objc_release(old);
    }
    state->contentView = view;
    if (view)
    {
        // The content view's bottom-left corner is the origin of window coordinates. The size is
        // set before attaching, so the view already has its final frame when it learns of its
        // window.
        objc_msgSend<void>(view, Sel("setFrame:"), NSRect{NSZeroPoint, ContentRectFor(state->frame, state->styleMask).size});
        SetViewWindow(view, self);
        objc_msgSend<void>(view, Sel("setNeedsDisplay:"), YES);
    }
}

id Title(id self, SEL)
{
    return objc_autorelease(MakeString(WindowOf(self)->title));
}

void SetTitle(id self, SEL, id title)
{
    WindowOf(self)->title = TextOf(title);
}

// Answers with the main screen, wherever the window is placed.
id Screen(id, SEL)
{
    return objc_msgSend<id>(reinterpret_cast<id>(ScreenClass()), Sel("mainScreen"));
}

CGFloat BackingScaleFactor(id, SEL)
{
    return Settings().backingScale;
}

// A plain shift by the frame's origin. The title bar lies above the content, so frame and content
// share their bottom-left corner and need no correction: with the frame at (100, 50), the point
// (10, 10) becomes (110, 60) on screen.
NSRect ConvertRectToScreen(id self, SEL, NSRect rect)
{
    const NSPoint origin = WindowOf(self)->frame.origin;
    rect.origin.x += origin.x;
    rect.origin.y += origin.y;
    return rect;
}

NSRect ConvertRectFromScreen(id self, SEL, NSRect rect)
{
    const NSPoint origin = WindowOf(self)->frame.origin;
    rect.origin.x -= origin.x;
    rect.origin.y -= origin.y;
    return rect;
}

NSPoint ConvertPointToScreen(id self, SEL, NSPoint point)
{
    const NSPoint origin = WindowOf(self)->frame.origin;
    return NSMakePoint(point.x + origin.x, point.y + origin.y);
}

NSPoint ConvertPointFromScreen(id self, SEL, NSPoint point)
{
    const NSPoint origin = WindowOf(self)->frame.origin;
    return NSMakePoint(point.x - origin.x, point.y - origin.y);
}

// Acts only on the change from hidden to visible: a window already shown returns early, without a
// redraw and without passing the call to its children.
void OrderFront(id self, SEL, id)
{
    WindowState* state = WindowOf(self);
    if (state->visible)
        return;
    state->visible = true;
    if (state->contentView)
        objc_msgSend<void>(state->contentView, Sel("setNeedsDisplay:"), YES);
    for (id child : std::vector<id>(state->children))
        objc_msgSend<void>(child, Sel("orderFront:"), self);
}

// Calls the function directly, so a subclass's override of -orderFront: is not consulted.
void OrderFrontRegardless(id self, SEL)
{
    OrderFront(self, Sel("orderFront:"), nil);
}

// Hides the children along with the window, even if the window was hidden already. A window that
// loses key status this way passes it to no other.
void OrderOut(id self, SEL, id)
{
    WindowState* state = WindowOf(self);
    state->visible = false;
    for (id child : std::vector<id>(state->children))
        objc_msgSend<void>(child, Sel("orderOut:"), self);
    if (KeyWindow() == self)
    {
        // The key window is cleared first, so a -resignKeyWindow handler already sees that this
        // window is no longer key.
        SetKeyWindowState(nil);
        objc_msgSend<void>(self, Sel("resignKeyWindow"));
    }
}

// The permission is asked by message, so a subclass can grant or refuse it. The new key window is
// recorded before either side is told: the previous one resigns first, then this one becomes key,
// and both see the final state.
void MakeKeyWindow(id self, SEL)
{
    id previous = KeyWindow();
    if (previous == self || !objc_msgSend<BOOL>(self, Sel("canBecomeKeyWindow")))
        return;
    SetKeyWindowState(self);
    if (previous)
        objc_msgSend<void>(previous, Sel("resignKeyWindow"));
    objc_msgSend<void>(self, Sel("becomeKeyWindow"));
}

void MakeKeyAndOrderFront(id self, SEL, id sender)
{
    objc_msgSend<void>(self, Sel("orderFront:"), sender);
    objc_msgSend<void>(self, Sel("makeKeyWindow"));
}

BOOL IsKeyWindow(id self, SEL)
{
    return KeyWindow() == self;
}

BOOL IsVisible(id self, SEL)
{
    return WindowOf(self)->visible;
}

// By default a window needs a title bar or a resizable border to take the keyboard; a plain
// borderless one is refused unless a subclass overrides this.
BOOL CanBecomeKeyWindow(id self, SEL)
{
    const NSUInteger style = WindowOf(self)->styleMask;
    return (style & (NSWindowStyleMaskTitled | NSWindowStyleMaskResizable)) != 0;
}

// Serves hooks such as -becomeKeyWindow and -resignKeyWindow, so that the messages sent above find
// a method and a subclass can call super.
void Nothing(id, SEL)
{
}

void NothingWith(id, SEL, id)
{
}

CGFloat AlphaValue(id self, SEL)
{
    return WindowOf(self)->alpha;
}

void SetAlphaValue(id self, SEL, CGFloat alpha)
{
    WindowOf(self)->alpha = std::clamp<CGFloat>(alpha, 0, 1);
}

// Follows from the alpha value alone; -setOpaque: is accepted but has no effect on it.
BOOL IsOpaque(id self, SEL)
{
    return WindowOf(self)->alpha == 1;
}

void SetOpaque(id, SEL, BOOL)
{
}

NSInteger Level(id self, SEL)
{
    return WindowOf(self)->level;
}

void SetLevel(id self, SEL, NSInteger level)
{
    WindowOf(self)->level = level;
}

id FirstResponder(id self, SEL)
{
    return WindowOf(self)->firstResponder;
}

// Changes the keyboard target in steps that can each refuse. Nil stands for the window itself, and
// asking for the present responder succeeds without any callback. A responder that does not accept
// the role is turned down before the current one is asked to give it up.
BOOL MakeFirstResponder(id self, SEL, id responder)
{
    WindowState* state = WindowOf(self);
    if (!responder)
        responder = self;
    if (responder == state->firstResponder)
        return YES;
    if (responder != self && !objc_msgSend<BOOL>(responder, Sel("acceptsFirstResponder")))
        return NO;
    // A responder may close the window while it resigns or becomes first
    // responder: the window outlives this call, as an event's pool would
    // keep it.
    objc_retain(self);
    BOOL result = NO;
    id current = state->firstResponder;
    if (!current || current == self || objc_msgSend<BOOL>(current, Sel("resignFirstResponder"))) {
        // The window steps in between the two, so if the new responder declines, the window keeps
        // the role and the answer is NO. If the current one refuses to resign, this line is not
        // reached and nothing changes.
        state->firstResponder = self;
        if (responder != self && objc_msgSend<BOOL>(responder, Sel("becomeFirstResponder")))
            state->firstResponder = responder;
        result = state->firstResponder == responder ? YES : NO;
    }
    objc_release(self);
    return result;
}

id ParentWindow(id self, SEL)
{
    return WindowOf(self)->parent;
}

id ChildWindows(id self, SEL)
{
    return MakeArray(WindowOf(self)->children);
}

// Acts only when this window really is the parent. There is nothing to release, since adding a
// child takes no reference.
void RemoveChildWindow(id self, SEL, id child)
{
    WindowState* state = WindowOf(self);
    WindowState* childState = WindowOf(child);
    if (!childState || childState->parent != self)
        return;
    state->children.erase(std::remove(state->children.begin(), state->children.end(), child), state->children.end());
    childState->parent = nil;
}

// The ordering argument is ignored. A child has one parent at a time and leaves the former one
// first; adding the same child twice moves it to the end of the list and leaves no duplicate. A
// window cannot be its own child, as -orderOut: would then call itself without end.
void AddChildWindow(id self, SEL, id child, NSInteger)
{
    WindowState* childState = WindowOf(child);
    if (!childState || child == self)
        return;
    if (childState->parent)
        RemoveChildWindow(childState->parent, Sel("removeChildWindow:"), child);
    childState->parent = self;
    WindowOf(self)->children.push_back(child);
    if (WindowOf(self)->visible)
        objc_msgSend<void>(child, Sel("orderFront:"), self);
}

// Indexes 0 to 2 are valid. The argument is unsigned, so a negative value arrives as a huge one
// and gives nil as well.
id StandardWindowButton(id self, SEL, NSUInteger which)
{
    return which < 3 ? WindowOf(self)->standardButtons[which] : nil;
}

id DefaultButtonCell(id self, SEL)
{
    return WindowOf(self)->defaultButtonCell;
}

void SetDefaultButtonCell(id self, SEL, id cell)
{
    WindowState* state = WindowOf(self);
    // Retained before the old cell is released, so setting the same cell again cannot free it in
    // between.
    objc_retain(cell);
    objc_release(state->defaultButtonCell);
    state->defaultButtonCell = cell;
}

id Delegate(id self, SEL)
{
    return WindowOf(self)->delegate;
}

// Kept without a reference: whoever frees the delegate must clear it here first.
void SetDelegate(id self, SEL, id delegate)
{
    WindowOf(self)->delegate = delegate;
}

// What the responder chain left unhandled.
void KeyDown(id self, SEL, id event)
{
    // Return (\r) and the keypad's Enter (\x03) press the default button; Escape (\x1b) sends
    // -cancelOperation:. Without a default button, Return and Enter do nothing.
    const std::string characters = TextOf(objc_msgSend<id>(event, Sel("charactersIgnoringModifiers")));
    WindowState* state = WindowOf(self);
    if ((characters == "\r" || characters == "\x03") && state->defaultButtonCell)
        objc_msgSend<void>(state->defaultButtonCell, Sel("performClick:"), self);
    else if (characters == "\x1b")
        objc_msgSend<void>(self, Sel("cancelOperation:"), self);
}

// Forwards the same selector to the content view, which offers the event to its subviews.
BOOL PerformKeyEquivalent(id self, SEL selector, id event)
{
    id content = WindowOf(self)->contentView;
    return content ? objc_msgSend<BOOL>(content, selector, event) : NO;
}

void SetReleasedWhenClosed(id self, SEL, BOOL released)
{
    WindowOf(self)->releasedWhenClosed = released;
}

BOOL IsReleasedWhenClosed(id self, SEL)
{
    return WindowOf(self)->releasedWhenClosed;
}

// Announces the closing while the window is still as it was, then hides it with its children and
// leaves its parent. Its own children stay attached. The closing flag makes a nested call, say
// from an observer of the notification, return at once; it is reset so that a window which is kept
// can be shown and closed again.
void Close(id self, SEL)
{
    WindowState* state = WindowOf(self);
    if (state->closing)
        return;
    state->closing = true;
    objc_retain(self);
    PostNotification(NSWindowWillCloseNotification, self);
    objc_msgSend<void>(self, Sel("orderOut:"), nil);
    if (state->parent)
        RemoveChildWindow(state->parent, Sel("removeChildWindow:"), self);
    state->closing = false;
    // Read before the release, which may free the window and its state. The second release below
    // gives up the owner's reference and happens only when the window is set to be released on
    // closing.
    const bool release = state->releasedWhenClosed;
    objc_release(self);
    if (release)
        objc_release(self);
}

// The window's own -windowShouldClose: takes precedence, and the delegate is then not asked. If
// neither implements it, the window closes.
void PerformClose(id self, SEL, id)
{
    const SEL shouldClose = Sel("windowShouldClose:");
    BOOL close = YES;
    if (class_respondsToSelector(object_getClass(self), shouldClose))
        close = objc_msgSend<BOOL>(self, shouldClose, self);
    else if (id delegate = WindowOf(self)->delegate; delegate && class_respondsToSelector(object_getClass(delegate),
                                                                                        shouldClose))
        close = objc_msgSend<BOOL>(delegate, shouldClose, self);
    if (close)
        objc_msgSend<void>(self, Sel("close"));
}

void NothingBool(id, SEL, BOOL)
{
}

void DisableCursorRects(id self, SEL)
{
    WindowOf(self)->cursorRectsEnabled = false;
}

void EnableCursorRects(id self, SEL)
{
    WindowOf(self)->cursorRectsEnabled = true;
}

void SetAcceptsMouseMoved(id self, SEL, BOOL accepts)
{
    WindowOf(self)->acceptsMouseMoved = accepts;
}

BOOL AcceptsMouseMoved(id self, SEL)
{
    return WindowOf(self)->acceptsMouseMoved;
}

// Marks the whole content view and draws at once, without waiting for the run loop. Visibility is
// not checked, so a hidden window's surface is brought up to date too.
void Display(id self, SEL)
{
    if (id content = WindowOf(self)->contentView)
        objc_msgSend<void>(content, Sel("setNeedsDisplay:"), YES);
    DisplayWindowIfNeeded(self);
}

void DisplayIfNeeded(id self, SEL)
{
    DisplayWindowIfNeeded(self);
}

// Runs while the library loads. Methods are added to NSWindow alone and NSPanel inherits them; the
// call to PanelClass() only makes sure that class exists. Each type string gives the result, self,
// the selector and then the arguments, and must match the function's signature: "c@:@" returns a
// BOOL and takes one object.
const InstallAtLoad g_install([] {
    Class window = WindowClass();
    PanelClass();
    AddClassMethod(window, "alloc", Alloc, "@@:");
    AddMethod(window, "initWithContentRect:styleMask:backing:defer:", InitWithContentRect, "@@:{CGRect}QQc");
    AddMethod(window, "init", Init, "@@:");
    AddMethod(window, "dealloc", Dealloc, "v@:");
    AddClassMethod(window, "contentRectForFrameRect:styleMask:", ClassContentRect, "{CGRect}@:{CGRect}Q");
    AddClassMethod(window, "frameRectForContentRect:styleMask:", ClassFrameRect, "{CGRect}@:{CGRect}Q");
    AddMethod(window, "contentRectForFrameRect:", ContentRect, "{CGRect}@:{CGRect}");
    AddMethod(window, "frameRectForContentRect:", FrameRect, "{CGRect}@:{CGRect}");
    AddMethod(window, "styleMask", StyleMask, "Q@:");
    AddMethod(window, "frame", Frame, "{CGRect}@:");
    AddMethod(window, "setFrame:display:", SetFrameDisplay, "v@:{CGRect}c");
    AddMethod(window, "setFrameOrigin:", SetFrameOrigin, "v@:{CGPoint=dd}");
    AddMethod(window, "setFrameTopLeftPoint:", SetFrameTopLeftPoint, "v@:{CGPoint=dd}");
    AddMethod(window, "setContentSize:", SetContentSize, "v@:{CGSize=dd}");
    AddMethod(window, "center", Center, "v@:");
    AddMethod(window, "contentView", ContentView, "@@:");
    AddMethod(window, "setContentView:", SetContentView, "v@:@");
    AddMethod(window, "title", Title, "@@:");
    AddMethod(window, "setTitle:", SetTitle, "v@:@");
    AddMethod(window, "screen", Screen, "@@:");
    AddMethod(window, "backingScaleFactor", BackingScaleFactor, "d@:");
    AddMethod(window, "convertRectToScreen:", ConvertRectToScreen, "{CGRect}@:{CGRect}");
    AddMethod(window, "convertRectFromScreen:", ConvertRectFromScreen, "{CGRect}@:{CGRect}");
    AddMethod(window, "convertPointToScreen:", ConvertPointToScreen, "{CGPoint=dd}@:{CGPoint=dd}");
    AddMethod(window, "convertPointFromScreen:", ConvertPointFromScreen, "{CGPoint=dd}@:{CGPoint=dd}");
    AddMethod(window, "orderFront:", OrderFront, "v@:@");
    AddMethod(window, "orderFrontRegardless", OrderFrontRegardless, "v@:");
    AddMethod(window, "orderOut:", OrderOut, "v@:@");
    AddMethod(window, "makeKeyWindow", MakeKeyWindow, "v@:");
    AddMethod(window, "makeKeyAndOrderFront:", MakeKeyAndOrderFront, "v@:@");
    AddMethod(window, "isKeyWindow", IsKeyWindow, "c@:");
    AddMethod(window, "isVisible", IsVisible, "c@:");
    AddMethod(window, "canBecomeKeyWindow", CanBecomeKeyWindow, "c@:");
    AddMethod(window, "becomeKeyWindow", Nothing, "v@:");
    AddMethod(window, "resignKeyWindow", Nothing, "v@:");
    AddMethod(window, "alphaValue", AlphaValue, "d@:");
    AddMethod(window, "setAlphaValue:", SetAlphaValue, "v@:d");
    AddMethod(window, "isOpaque", IsOpaque, "c@:");
    AddMethod(window, "setOpaque:", SetOpaque, "v@:c");
    AddMethod(window, "level", Level, "q@:");
    AddMethod(window, "setLevel:", SetLevel, "v@:q");
    AddMethod(window, "firstResponder", FirstResponder, "@@:");
    AddMethod(window, "makeFirstResponder:", MakeFirstResponder, "c@:@");
    AddMethod(window, "parentWindow", ParentWindow, "@@:");
    AddMethod(window, "childWindows", ChildWindows, "@@:");
    AddMethod(window, "addChildWindow:ordered:", AddChildWindow, "v@:@q");
    AddMethod(window, "removeChildWindow:", RemoveChildWindow, "v@:@");
    AddMethod(window, "standardWindowButton:", StandardWindowButton, "@@:Q");
    AddMethod(window, "defaultButtonCell", DefaultButtonCell, "@@:");
    AddMethod(window, "setDefaultButtonCell:", SetDefaultButtonCell, "v@:@");
    AddMethod(window, "delegate", Delegate, "@@:");
    AddMethod(window, "setDelegate:", SetDelegate, "v@:@");
    AddMethod(window, "keyDown:", KeyDown, "v@:@");
    AddMethod(window, "performKeyEquivalent:", PerformKeyEquivalent, "c@:@");
    AddMethod(window, "cancelOperation:", NothingWith, "v@:@");
    AddMethod(window, "setReleasedWhenClosed:", SetReleasedWhenClosed, "v@:c");
    AddMethod(window, "isReleasedWhenClosed", IsReleasedWhenClosed, "c@:");
    AddMethod(window, "close", Close, "v@:");
    AddMethod(window, "performClose:", PerformClose, "v@:@");
    AddMethod(window, "setAutorecalculatesKeyViewLoop:", NothingBool, "v@:c");
    AddMethod(window, "recalculateKeyViewLoop", Nothing, "v@:");
    AddMethod(window, "disableCursorRects", DisableCursorRects, "v@:");
    AddMethod(window, "enableCursorRects", EnableCursorRects, "v@:");
    AddMethod(window, "setAcceptsMouseMovedEvents:", SetAcceptsMouseMoved, "v@:c");
    AddMethod(window, "acceptsMouseMovedEvents", AcceptsMouseMoved, "c@:");
    AddMethod(window, "display", Display, "v@:");
    AddMethod(window, "displayIfNeeded", DisplayIfNeeded, "v@:");
});

} // namespace
