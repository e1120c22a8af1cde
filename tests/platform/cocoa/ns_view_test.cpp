/*
 * Checks how views draw, convert points, take hits and report changes. Most tests build windows
 * from a run-time view class that paints itself in one colour and records each drawRect: call; a
 * second class logs the notices a view receives. What a run-time view needs to know or record sits
 * in g_views, keyed by the object, because these classes add no variables of their own. Changes
 * only mark areas as dirty, so a test has to run the loop until idle, or take a snapshot, before
 * it looks at the result.
 */
#include "platform/cocoa/ns_view.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cocoa/ns_graphics_context.h"
#include "platform/coregraphics/cg_context.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "tests/support/reference_image.h"

namespace {

using namespace StandIn::Cocoa::Testing;

// What a painting view is told (flipped, rgb) and what it records while drawing. The two lists
// grow together, so entry n of each belongs to the same drawRect: call.
struct Painted
{
    bool flipped = false;
    CGFloat rgb[3] = {0, 0, 0};
    std::vector<NSRect> drawn;
    std::vector<std::vector<NSRect>> rectsBeingDrawn;
};

// Looking up an unknown view adds a default entry: not flipped, black, nothing drawn. The map is
// cleared before each test, since a new view may get the address of a freed one.
std::map<id, Painted> g_views;
std::vector<id> g_drawOrder;

void FillRect(NSRect rect, CGFloat r, CGFloat g, CGFloat b)
{
    // The current context is the one set up for the drawing in progress, so this is called from
    // within drawRect:.
    id context = objc_msgSend<id>(ClassObject("NSGraphicsContext"), Sel("currentContext"));
    CGContextRef cg = objc_msgSend<CGContextRef>(context, Sel("CGContext"));
    CGContextSetRGBFillColor(cg, r, g, b, 1);
    // NSRectFill takes its colour from the current context, which is why the fill colour is set on
    // the CGContext first.
    NSRectFill(rect);
}

// Fills its bounds with its colour, and a black 4 by 4 square at user (0, 0).
void DrawRect(id self, SEL, NSRect rect)
{
    Painted& painted = g_views[self];
    painted.drawn.push_back(rect);
    const NSRect* rects = nullptr;
    NSInteger count = 0;
    objc_msgSend<void>(self, Sel("getRectsBeingDrawn:count:"), &rects, &count);
    // Copied at once, because the array belongs to the view and is only meant to be read during
    // this call.
    painted.rectsBeingDrawn.emplace_back(rects, rects + count);
    g_drawOrder.push_back(self);
    // Paints the whole bounds even when only a part is dirty; rect is recorded but does not limit
    // the fill.
    FillRect(objc_msgSend<NSRect>(self, Sel("bounds")), painted.rgb[0], painted.rgb[1], painted.rgb[2]);
    FillRect(NSMakeRect(0, 0, 4, 4), 0, 0, 0);
}

BOOL IsFlipped(id self, SEL)
{
    return g_views[self].flipped;
}

Class PaintingViewClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSView"), "ViewTest_PaintingView", 0);
        Add(made, "drawRect:", DrawRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
        Add(made, "isFlipped", IsFlipped, "c@:");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

id MakePainting(NSRect frame, bool flipped, CGFloat r, CGFloat g, CGFloat b)
{
    id view = MakeView(frame, class_getName(PaintingViewClass()));
    // Stored only once the view exists. If isFlipped is asked during creation, it answers NO from
    // a default entry, which this assignment then replaces.
    g_views[view] = Painted{flipped, {r, g, b}, {}, {}};
    return view;
}

class NSViewTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // Cleared after the base set-up, so each test starts with empty records.
        g_views.clear();
        g_drawOrder.clear();
    }
};

TEST_F(NSViewTest, OneDrawRectPerPassWithTheDirtyRectangles)
{
    id window = MakeWindow(NSMakeRect(100, 100, 200, 100));
    id view = AddTo(ContentView(window), MakePainting(NSMakeRect(10, 10, 100, 50), false, 1, 0, 0));
    objc_msgSend<void>(window, Sel("orderFront:"), nil);
    StandIn::Cocoa::RunUntilIdle();
    ASSERT_EQ(g_views[view].drawn.size(), 1u);
    // The first pass covers the whole view and is given in the view's own coordinates: the origin
    // is (0, 0), not the frame's (10, 10).
    EXPECT_TRUE(NSEqualRects(g_views[view].drawn[0], NSMakeRect(0, 0, 100, 50)));

    objc_msgSend<void>(view, Sel("setNeedsDisplayInRect:"), NSMakeRect(10, 10, 5, 5));
    objc_msgSend<void>(view, Sel("setNeedsDisplayInRect:"), NSMakeRect(30, 20, 5, 5));
    StandIn::Cocoa::RunUntilIdle();
    ASSERT_EQ(g_views[view].drawn.size(), 2u);
    // The rectangle passed is the union of the two: x from 10 to 35 and y from 10 to 25, which is
    // 25 by 15. The separate rectangles come from getRectsBeingDrawn:count:.
    EXPECT_TRUE(NSEqualRects(g_views[view].drawn[1], NSMakeRect(10, 10, 25, 15)));
    // Entry 1 is the second pass. The two areas have to stay separate here and not be merged into
    // their union.
    ASSERT_EQ(g_views[view].rectsBeingDrawn[1].size(), 2u);
    EXPECT_TRUE(NSEqualRects(g_views[view].rectsBeingDrawn[1][0], NSMakeRect(10, 10, 5, 5)));
    EXPECT_TRUE(NSEqualRects(g_views[view].rectsBeingDrawn[1][1], NSMakeRect(30, 20, 5, 5)));

    // Nothing dirty: no pass draws.
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(g_views[view].drawn.size(), 2u);
    objc_release(window);
}

TEST_F(NSViewTest, UserOriginIsTopLeftWhenFlippedAndBottomLeftOtherwise)
{
    id window = MakeWindow(NSMakeRect(0, 0, 40, 20));
    // The two views share the 40 by 20 window, the flipped one on the left and the other on the
    // right, so one snapshot shows both.
    AddTo(ContentView(window), MakePainting(NSMakeRect(0, 0, 20, 20), true, 1, 1, 1));
    AddTo(ContentView(window), MakePainting(NSMakeRect(20, 0, 20, 20), false, 1, 1, 1));
    cairo_surface_t* snapshot = StandIn::Cocoa::CopyWindowSnapshot(window);
    ASSERT_NE(snapshot, nullptr);
    // Rows are top first: the flipped view's square is at its top-left.
    EXPECT_EQ(PixelAt(snapshot, 1, 1), 0xFF000000u);
    EXPECT_EQ(PixelAt(snapshot, 1, 18), 0xFFFFFFFFu);
    // Column 21 is just inside the right-hand view. Its square covers y from 0 to 4 counted from
    // the bottom, which is rows 16 to 19 of the 20.
    EXPECT_EQ(PixelAt(snapshot, 21, 18), 0xFF000000u);
    EXPECT_EQ(PixelAt(snapshot, 21, 1), 0xFFFFFFFFu);
    cairo_surface_destroy(snapshot);
    objc_release(window);
}

TEST_F(NSViewTest, HiddenViewsAndTheirSubviewsAreNotDrawnNorHit)
{
    id window = MakeWindow(NSMakeRect(0, 0, 100, 100));
    id outer = AddTo(ContentView(window), MakePainting(NSMakeRect(10, 10, 80, 80), false, 0, 0, 1));
    // The outer view is not flipped, so this frame starts at 10 + 10 = 20 in the window and ends
    // at 40, both ways. Being flipped itself changes nothing about where it sits.
    id inner = AddTo(outer, MakePainting(NSMakeRect(10, 10, 20, 20), true, 1, 0, 0));
    StandIn::Cocoa::RunUntilIdle();
    ASSERT_EQ(g_drawOrder.size(), 2u);
    // A parent is drawn before its subviews, which then paint over it.
    EXPECT_EQ(g_drawOrder[0], outer);
    EXPECT_EQ(g_drawOrder[1], inner);
    // A point in the content view's superview (the window) coordinates.
    EXPECT_EQ(objc_msgSend<id>(ContentView(window), Sel("hitTest:"), NSMakePoint(25, 25)), inner);
    // (50, 50) is inside the outer view, which spans 10 to 90, but past the inner one. (5, 5) is
    // outside both and falls to the content view.
    EXPECT_EQ(objc_msgSend<id>(ContentView(window), Sel("hitTest:"), NSMakePoint(50, 50)), outer);
    EXPECT_EQ(objc_msgSend<id>(ContentView(window), Sel("hitTest:"), NSMakePoint(5, 5)), ContentView(window));

    objc_msgSend<void>(outer, Sel("setHidden:"), YES);
    // Only the outer view's own flag was set; the inner one is hidden through its ancestor.
    EXPECT_TRUE(objc_msgSend<BOOL>(inner, Sel("isHiddenOrHasHiddenAncestor")));
    EXPECT_EQ(objc_msgSend<id>(ContentView(window), Sel("hitTest:"), NSMakePoint(25, 25)), ContentView(window));
    g_drawOrder.clear();
    // Marking a view dirty under a hidden ancestor must not lead to a drawRect: call.
    objc_msgSend<void>(inner, Sel("setNeedsDisplay:"), YES);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(g_drawOrder.empty());
    objc_release(window);
}

TEST_F(NSViewTest, PointConversionsFollowFlippedness)
{
    id window = MakeWindow(NSMakeRect(0, 0, 100, 100));
    id outer = AddTo(ContentView(window), MakePainting(NSMakeRect(10, 20, 60, 50), true, 0, 0, 1));
    id inner = AddTo(outer, MakePainting(NSMakeRect(5, 5, 20, 10), false, 1, 0, 0));
    // The flipped view's (0, 0) is its top-left: window (10, 70).
    NSPoint p = objc_msgSend<NSPoint>(outer, Sel("convertPoint:toView:"), NSMakePoint(0, 0), nil);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 70);
    // The inner view is 5 below the flipped view's top; its bottom-left is 15 below.
    p = objc_msgSend<NSPoint>(inner, Sel("convertPoint:toView:"), NSMakePoint(0, 0), outer);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 15);
    // A nil view means window coordinates. This is the way back: x is 10 + 5 = 15, and y is 70 -
    // 15 = 55, so the point is the inner view's origin.
    p = objc_msgSend<NSPoint>(inner, Sel("convertPoint:fromView:"), NSMakePoint(15, 55), nil);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    objc_release(window);
}

TEST_F(NSViewTest, CachedDisplayDrawsTheViewIntoABitmapRep)
{
    // Set before the window is made, so that the bitmap gets two pixels for each point.
    StandIn::Cocoa::SetScreen(NSMakeRect(0, 0, 1440, 900), 2);
    id window = MakeWindow(NSMakeRect(0, 0, 100, 100));
    id view = AddTo(ContentView(window), MakePainting(NSMakeRect(10, 10, 30, 20), true, 0, 0, 1));
    const NSRect frame = objc_msgSend<NSRect>(view, Sel("frame"));
    const NSRect bounds = NSMakeRect(0, 0, frame.size.width, frame.size.height);
    id rep = objc_msgSend<id>(view, Sel("bitmapImageRepForCachingDisplayInRect:"), bounds);
    ASSERT_NE(rep, nil);
    // 30 points wide at scale 2 gives 60 pixels.
    EXPECT_EQ(objc_msgSend<NSInteger>(rep, Sel("pixelsWide")), 60);
    objc_msgSend<void>(view, Sel("cacheDisplayInRect:toBitmapImageRep:"), bounds, rep);
    // Each pixel is read as one 32-bit word with alpha in the top byte, then red, green and blue.
    const auto* pixels = reinterpret_cast<const uint32_t*>(objc_msgSend<unsigned char*>(rep, Sel("bitmapData")));
    // Pixels from one row to the next. It comes from bytesPerRow and not from the width, since
    // rows may be padded.
    const NSInteger stride = objc_msgSend<NSInteger>(rep, Sel("bytesPerRow")) / 4;
    EXPECT_EQ(pixels[0], 0xFF000000u);                     // the square at the flipped top-left
    // The last pixel of the view: row 20 * 2 - 1 = 39, column 60 - 1 = 59.
    EXPECT_EQ(pixels[39 * stride + 59], 0xFF0000FFu);      // blue elsewhere
    objc_release(window);
}

TEST_F(NSViewTest, LayersKeepTheirPropertiesAndViewsTheirDraggedTypes)
{
    id view = MakeView(NSMakeRect(0, 0, 10, 10));
    // A view has no layer until it is asked to want one.
    EXPECT_EQ(objc_msgSend<id>(view, Sel("layer")), nil);
    objc_msgSend<void>(view, Sel("setWantsLayer:"), YES);
    id layer = objc_msgSend<id>(view, Sel("layer"));
    ASSERT_NE(layer, nil);
    objc_msgSend<void>(layer, Sel("setDrawsAsynchronously:"), YES);
    objc_msgSend<void>(layer, Sel("setContentsFormat:"),
                       objc_msgSend<id>(ClassObject("NSString"), Sel("stringWithUTF8String:"), "RGBA8"));
    EXPECT_EQ(StandIn::Cocoa::GetLayerProperty(view, "drawsAsynchronously"), "YES");
    EXPECT_EQ(StandIn::Cocoa::GetLayerProperty(view, "contentsFormat"), "RGBA8");
    // A property that was never set reads as an empty string.
    EXPECT_EQ(StandIn::Cocoa::GetLayerProperty(view, "opaque"), "");

    id types = objc_msgSend<id>(ClassObject("NSArray"), Sel("arrayWithObject:"),
                                objc_msgSend<id>(ClassObject("NSString"), Sel("stringWithUTF8String:"), "public.png"));
    objc_msgSend<void>(view, Sel("registerForDraggedTypes:"), types);
    // Registering the same type again must not list it twice.
    objc_msgSend<void>(view, Sel("registerForDraggedTypes:"), types);
    EXPECT_EQ(StandIn::Cocoa::GetDraggedTypes(view), std::vector<std::string>{"public.png"});
    objc_msgSend<void>(view, Sel("unregisterDraggedTypes"));
    EXPECT_TRUE(StandIn::Cocoa::GetDraggedTypes(view).empty());
    objc_release(view);
}

std::string g_heard;

// Logs one word per message: 1 or 0 for the view's red component, then the selector, as in
// "1viewDidHide ". A view without an entry in g_views gets a black one here and so logs 0.
void HearHide(id self, SEL selector)
{
    g_heard += std::to_string(g_views[self].rgb[0] > 0) + sel_getName(selector) + " ";
}

void HearFrame(id, SEL, id)
{
    g_heard += "frame ";
}

Class ListeningViewClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSView"), "ViewTest_ListeningView", 0);
        // One function serves three messages, since the selector it receives says which one was
        // sent.
        Add(made, "viewDidHide", HearHide, "v@:");
        Add(made, "viewDidUnhide", HearHide, "v@:");
        Add(made, "viewDidMoveToWindow", HearHide, "v@:");
        Add(made, "frameChanged:", HearFrame, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

TEST_F(NSViewTest, ViewsHearHidingWindowsAndFrameChanges)
{
    // Views told apart by their red component: outer 1, inner 0.
    id outer = MakeView(NSMakeRect(0, 0, 50, 50), class_getName(ListeningViewClass()));
    g_views[outer].rgb[0] = 1;
    id inner = AddTo(outer, MakeView(NSMakeRect(0, 0, 10, 10), class_getName(ListeningViewClass())));
    id window = MakeWindow(NSMakeRect(0, 0, 100, 100));
    // Drops whatever was logged while the views were put together.
    g_heard.clear();
    AddTo(ContentView(window), outer);
    // The whole tree is told about the new window, the parent before its subview.
    EXPECT_EQ(g_heard, "1viewDidMoveToWindow 0viewDidMoveToWindow ");

    g_heard.clear();
    // The inner view is hidden first, so hiding and showing the outer one changes nothing for it
    // and only the outer view hears those two. The inner view hears again when its own flag is
    // cleared.
    objc_msgSend<void>(inner, Sel("setHidden:"), YES);
    objc_msgSend<void>(outer, Sel("setHidden:"), YES);
    objc_msgSend<void>(outer, Sel("setHidden:"), NO);
    objc_msgSend<void>(inner, Sel("setHidden:"), NO);
    EXPECT_EQ(g_heard, "0viewDidHide 1viewDidHide 1viewDidUnhide 0viewDidUnhide ");

    id center = objc_msgSend<id>(ClassObject("NSNotificationCenter"), Sel("defaultCenter"));
    // Listens only to the inner view's frame, with that same view as the observer.
    objc_msgSend<void>(center, Sel("addObserver:selector:name:object:"), inner, Sel("frameChanged:"),
                       AsObject(NSViewFrameDidChangeNotification), inner);
    g_heard.clear();
    // Of these changes only this one, from 10 to 20, is heard. The next call sets the size it
    // already has, and the move comes after notifications were turned off.
    objc_msgSend<void>(inner, Sel("setFrameSize:"), NSMakeSize(20, 20));
    objc_msgSend<void>(inner, Sel("setFrameSize:"), NSMakeSize(20, 20));
    objc_msgSend<void>(inner, Sel("setPostsFrameChangedNotifications:"), NO);
    objc_msgSend<void>(inner, Sel("setFrameOrigin:"), NSMakePoint(5, 5));
    EXPECT_EQ(g_heard, "frame ");
    // Removed while the view is still alive, so the centre keeps no observer that is about to go
    // away.
    objc_msgSend<void>(center, Sel("removeObserver:"), inner);

    g_heard.clear();
    objc_msgSend<void>(outer, Sel("removeFromSuperview"));
    // Leaving a window is announced with the same message as entering one, again to the parent
    // first.
    EXPECT_EQ(g_heard, "1viewDidMoveToWindow 0viewDidMoveToWindow ");
    objc_release(window);
}

TEST_F(NSViewTest, SubviewsArePlacedAboveOrBelowOthers)
{
    id parent = MakeView(NSMakeRect(0, 0, 50, 50));
    id a = AddTo(parent, MakeView(NSMakeRect(0, 0, 10, 10)));
    id b = AddTo(parent, MakeView(NSMakeRect(0, 0, 10, 10)));
    id c = MakeView(NSMakeRect(0, 0, 10, 10));
    // Subviews are listed from back to front, so "below b" puts c directly before b: a, c, b.
    objc_msgSend<void>(parent, Sel("addSubview:positioned:relativeTo:"), c, NSWindowBelow, b);
    // The parent holds the view from here on.
    objc_release(c);
    auto order = [&] {
        std::vector<id> views;
        id subviews = objc_msgSend<id>(parent, Sel("subviews"));
        for (NSUInteger i = 0; i < objc_msgSend<NSUInteger>(subviews, Sel("count")); ++i)
            views.push_back(objc_msgSend<id>(subviews, Sel("objectAtIndex:"), i));
        return views;
    };
    EXPECT_EQ(order(), (std::vector<id>{a, c, b}));
    // Adding a view that is already a subview moves it and does not list it twice. With nil as the
    // other view, above means in front of all siblings and below means behind them.
    objc_msgSend<void>(parent, Sel("addSubview:positioned:relativeTo:"), a, NSWindowAbove, nil);
    EXPECT_EQ(order(), (std::vector<id>{c, b, a}));
    objc_msgSend<void>(parent, Sel("addSubview:positioned:relativeTo:"), a, NSWindowBelow, nil);
    EXPECT_EQ(order(), (std::vector<id>{a, c, b}));
    // The topmost sibling wins the hit.
    EXPECT_EQ(objc_msgSend<id>(parent, Sel("hitTest:"), NSMakePoint(5, 5)), b);
    objc_release(parent);
}

// The parameter is the screen scale in pixels per point.
class NestedViewsSnapshot : public NSViewTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(NestedViewsSnapshot, MatchesItsReferenceImage)
{
    const int scale = GetParam();
    StandIn::Cocoa::SetScreen(NSMakeRect(0, 0, 1440, 900), scale);
    id window = MakeWindow(NSMakeRect(0, 0, 64, 48));
    // The outer view is flipped, so the inner frame's (6, 4) is counted from its top-left corner.
    // An error in either flip would move the inner view or a black square.
    id outer = AddTo(ContentView(window), MakePainting(NSMakeRect(8, 8, 48, 32), true, 0.2, 0.4, 0.8));
    AddTo(outer, MakePainting(NSMakeRect(6, 4, 20, 12), false, 0.9, 0.6, 0.1));
    cairo_surface_t* snapshot = StandIn::Cocoa::CopyWindowSnapshot(window);
    ASSERT_NE(snapshot, nullptr);
    // 64 points across give 64 pixels at scale 1 and 128 at scale 2.
    EXPECT_EQ(cairo_image_surface_get_width(snapshot), 64 * scale);
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage(
        "platform/cocoa/nested_views_" + std::to_string(scale) + "x.png", snapshot, 0));
    cairo_surface_destroy(snapshot);

    // The outer view on its own, without the window around it, is compared with a separate image.
    cairo_surface_t* viewSnapshot = StandIn::Cocoa::CopyViewSnapshot(outer);
    ASSERT_NE(viewSnapshot, nullptr);
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage(
        "platform/cocoa/nested_views_outer_" + std::to_string(scale) + "x.png", viewSnapshot, 0));
    cairo_surface_destroy(viewSnapshot);
    objc_release(window);
}

// Each scale has its own reference images, with the scale in the file name, so a new value here
// needs a new pair of them.
INSTANTIATE_TEST_SUITE_P(Scales, NestedViewsSnapshot, ::testing::Values(1, 2));

} // namespace
