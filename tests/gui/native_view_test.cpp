/*
 * Checks how views are placed, sized, stacked and reparented when callers count y downwards from
 * the top while the native superview counts it upwards from the bottom. The tests put views into
 * the 300 x 100 content view of a window on a 1000 x 800 screen, change them through the functions
 * under test, and read the native frame back with a message, so both sides of the conversion are
 * seen. Views whose class has the widget variable count as framework views and are treated
 * differently when their container is resized; plain views serve as the contrast.
 */
#include "gui/native_view.h"

#include <gtest/gtest.h>

#include "gui/native_window.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;
using Core::C2DPoint;
using Core::C2DSize;
using Core::C2DVector;

BOOL AnswerYes(id, SEL)
{
    return YES;
}

// A view class of framework widgets (it has the widget variable), and one
// that also asks not to be moved while its container resizes.
Class FrameworkViewClass(bool stayWhileResize)
{
    // A class name can be registered once per runtime, so both classes are made on first use and
    // kept. The bool is the index: 0 for the moving class, 1 for the staying one.
    static Class classes[2] = {};
    Class& cls = classes[stayWhileResize];
    if (!cls) {
        cls = objc_allocateClassPair(objc_getClass("NSView"),
                                     stayWhileResize ? "NativeViewTest_Staying" : "NativeViewTest_Framework", 0);
        // Variables can be added only between allocating a class pair and registering it. The 3 is
        // the alignment as a power of two, so 8 bytes.
        class_addIvar(cls, GetWidgetVariableName(), sizeof(void*), 3, "^v");
        if (stayWhileResize)
            Add(cls, "qnaExtShouldNotMoveWhileResize", &AnswerYes, "c@:");
        objc_registerClassPair(cls);
    }
    return cls;
}

// Makes a non-null address to compare with, such as 16 for n = 1. No widget lives there, so it
// must not be dereferenced.
IWidget* FakeWidget(uintptr_t n)
{
    return reinterpret_cast<IWidget*>(n * 16);
}

// Gives the view both marks of a framework view: the variable in its class and a widget stored in
// it.
id FrameworkView(NSRect frame, bool stayWhileResize = false)
{
    id view = MakeView(frame, class_getName(FrameworkViewClass(stayWhileResize)));
    AttachWidgetToView(view, FakeWidget(1));
    return view;
}

NSRect FrameOf(id view)
{
    return objc_msgSend<NSRect>(view, Sel("frame"));
}

class NativeViewTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        StandIn::Cocoa::SetScreen(NSRect{{0, 0}, {1000, 800}}, 1);
        // The content is 100 high, so its last row is 99, the number from which the expected y
        // values below start.
        window = MakeWindow(NSRect{{100, 100}, {300, 100}});
        content = ContentView(window);
    }
    void TearDown() override
    {
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }
    id window = nullptr;
    // Belongs to the window, so TearDown releases the window alone.
    id content = nullptr;
};

TEST_F(NativeViewTest, PositionsUseTheLastRowOfANonFlippedSuperview)
{
    id view = AddTo(content, MakeView(NSRect{{0, 0}, {20, 1}}));
    SetNativeViewPosition(view, C2DPoint(5, 0));
    // The view is one row high, so its native origin is also its top row: 99 - 0 = 99.
    EXPECT_EQ(FrameOf(view).origin.y, 99);
    EXPECT_EQ(GetNativeViewPosition(view), C2DPoint(5, 0));

    id tall = AddTo(content, MakeView(NSRect{{0, 0}, {20, 10}}));
    SetNativeViewPosition(tall, C2DPoint(0, 20));
    // The native origin is the view's bottom row, so its height less one comes off as well, which
    // gives 70.
    EXPECT_EQ(FrameOf(tall).origin.y, 99 - 20 - 9);
    EXPECT_EQ(GetNativeViewPosition(tall), C2DPoint(0, 20));

    // Containers of height 0 and 1 map y to -y.
    for (CGFloat height : {0.0, 1.0}) {
        id flat = AddTo(content, MakeView(NSRect{{0, 0}, {20, height}}));
        id inner = AddTo(flat, MakeView(NSRect{{0, 0}, {1, 1}}));
        SetNativeViewPosition(inner, C2DPoint(0, 7));
        EXPECT_EQ(FrameOf(inner).origin.y, -7) << height;
    }
}

TEST_F(NativeViewTest, AZeroMoveLeavesTheViewAndOthersMoveDownwards)
{
    id view = AddTo(content, MakeView(NSRect{{10, 50}, {20, 10}}));
    // Draws what is pending, so that a display request found after the zero move could come only
    // from that move.
    objc_msgSend<void>(window, Sel("displayIfNeeded"));
    MoveNativeView(view, C2DVector(0, 0));
    EXPECT_EQ(objc_msgSend<BOOL>(view, Sel("needsDisplay")), NO);
    EXPECT_EQ(FrameOf(view).origin.x, 10);
    MoveNativeView(view, C2DVector(3, 4));
    EXPECT_EQ(FrameOf(view).origin.x, 13);
    // Downwards means a smaller native y: 50 - 4 = 46.
    EXPECT_EQ(FrameOf(view).origin.y, 46);
}

TEST_F(NativeViewTest, AGrowingPlainContainerKeepsItsFrameworkSubviewsFromTheTop)
{
    id container = AddTo(content, MakeView(NSRect{{0, 0}, {100, 50}}));
    id moving = AddTo(container, FrameworkView(NSRect{{0, 30}, {10, 10}}));
    id staying = AddTo(container, FrameworkView(NSRect{{20, 30}, {10, 10}}, true));
    id plain = AddTo(container, MakeView(NSRect{{40, 30}, {10, 10}}));
    // The container grows by 10 rows at the top. The moving view was 50 - (30 + 10) = 10 rows
    // below the top edge and must stay so, which raises its y from 30 to 40. The view that asks to
    // stay and the plain view keep y = 30 and end up 20 rows below it.
    SetNativeViewSize(container, C2DSize(100, 60));
    EXPECT_EQ(GetNativeViewSize(container), C2DSize(100, 60));
    EXPECT_EQ(FrameOf(moving).origin.y, 40);
    EXPECT_EQ(FrameOf(staying).origin.y, 30);
    EXPECT_EQ(FrameOf(plain).origin.y, 30);
}

TEST_F(NativeViewTest, AFrameworkViewResizesKeepingItsTopLeftCorner)
{
    id view = AddTo(content, FrameworkView(NSRect{{0, 0}, {10, 10}}));
    SetNativeViewPosition(view, C2DPoint(5, 20));
    // Growing from 10 to 40 rows has to lower the native origin by 30, from 99 - 20 - 9 = 70 to 99
    // - 20 - 39 = 40, or the top edge would move up.
    SetNativeViewSize(view, C2DSize(30, 40));
    EXPECT_EQ(GetNativeViewPosition(view), C2DPoint(5, 20));
    EXPECT_EQ(GetNativeViewSize(view), C2DSize(30, 40));
    EXPECT_EQ(GetWidgetFromNativeHandle(view), FakeWidget(1));
    EXPECT_EQ(GetWidgetFromNativeHandle(content), nullptr);
}

TEST_F(NativeViewTest, TheContentViewIsNeverMovedOrRestackedAndResizesItsWindow)
{
    EXPECT_TRUE(IsWindowContentView(content));
    EXPECT_EQ(GetNativeParentView(content), nullptr);
    // A content view fills its window, so this request is ignored and both the reported position
    // and the native frame stay at the origin.
    SetNativeViewPosition(content, C2DPoint(10, 10));
    EXPECT_EQ(GetNativeViewPosition(content), C2DPoint(0, 0));
    EXPECT_EQ(FrameOf(content).origin.x, 0);
    BringNativeViewToFront(content);
    // Restacking must leave the view in place as the window's content view.
    EXPECT_EQ(objc_msgSend<id>(window, Sel("contentView")), content);

    // Read before the resize, because sizing the content resizes the whole window. A native frame
    // is anchored at its bottom-left, so the top-left corner stays put only if the origin is
    // changed too.
    const C2DPoint corner = GetNativeWindowPosition(window);
    SetNativeViewSize(content, C2DSize(200, 150));
    EXPECT_EQ(GetNativeClientSize(window), C2DSize(200, 150));
    EXPECT_EQ(GetNativeWindowPosition(window), corner);
}

TEST_F(NativeViewTest, RestackingAndReparenting)
{
    id first = AddTo(content, MakeView(NSRect{{0, 0}, {10, 10}}));
    id second = AddTo(content, MakeView(NSRect{{0, 0}, {10, 10}}));
    // Lists the subviews from back to front, so the last entry is the one on top. It reads just
    // the first two and needs both to be present.
    auto order = [&] {
        id subviews = objc_msgSend<id>(content, Sel("subviews"));
        return std::vector<id>{objc_msgSend<id, NSUInteger>(subviews, Sel("objectAtIndex:"), 0),
                               objc_msgSend<id, NSUInteger>(subviews, Sel("objectAtIndex:"), 1)};
    };
    BringNativeViewToFront(first);
    EXPECT_EQ(order(), (std::vector<id>{second, first}));
    PlaceNativeViewBelow(first, second);
    EXPECT_EQ(order(), (std::vector<id>{first, second}));

    // The two parents differ in height, so keeping (3, 4) takes a new native y: 99 - 4 - 9 = 86 in
    // the content, but 39 - 4 - 9 = 26 in this view.
    id other = AddTo(content, MakeView(NSRect{{50, 0}, {40, 40}}));
    SetNativeViewPosition(first, C2DPoint(3, 4));
    SetNativeParent(first, other);
    EXPECT_EQ(GetNativeParentView(first), other);
    EXPECT_EQ(GetNativeViewPosition(first), C2DPoint(3, 4));
    RemoveNativeView(first);
    EXPECT_EQ(GetNativeParentView(first), nullptr);
}

TEST_F(NativeViewTest, ForeignHandlesAreNull)
{
    // A live object that is not a view: a null check alone would let it through, and it would then
    // be sent messages it does not understand. Setters must ignore it, and getters must give an
    // empty size, false, a scale of 1 or null.
    id notAView = objc_msgSend<id>(objc_msgSend<id>(ClassObject("NSObject"), Sel("alloc")), Sel("init"));
    SetNativeViewPosition(notAView, C2DPoint(1, 1));
    SetNativeViewSize(notAView, C2DSize(1, 1));
    EXPECT_EQ(GetNativeViewSize(notAView), C2DSize());
    EXPECT_FALSE(IsNativeViewShown(notAView));
    EXPECT_EQ(GetNativeScaleFactor(notAView), 1.0);
    EXPECT_EQ(NativeHitTest(notAView, C2DPoint()), nullptr);
    objc_release(notAView);
}

TEST_F(NativeViewTest, ScreenConversionsGoThroughTheFirstScreen)
{
    id view = AddTo(content, MakeView(NSRect{{0, 0}, {20, 10}}));
    SetNativeViewPosition(view, C2DPoint(10, 30));
    // The content's top row is native screen row 199, top-left 600.
    const C2DPoint onScreen = ConvertViewToScreen(view, C2DPoint(2, 3));
    // Worked out, x is 100 + 10 + 2 = 112 and y is 600 + 30 + 3 = 633. The way back must give the
    // starting point again.
    EXPECT_EQ(onScreen, C2DPoint(112, 800 - 1 - 199 + 30 + 3));
    EXPECT_EQ(ConvertScreenToView(view, onScreen), C2DPoint(2, 3));
}

} // namespace
} // namespace Orrin::GUI
