#include "gui/widget_root.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "gui/cursor.h"
#include "gui/native_utilities.h"
#include "tests/gui/widget_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;
using namespace Orrin::GUI::Testing;
using Core::C2DPoint;
using Core::C2DSize;
using Core::C2DVector;

NSRect FrameOf(id view)
{
    return objc_msgSend<NSRect>(view, Sel("frame"));
}

// AppKit lists subviews from back to front, so index 0 lies behind all its siblings and the last
// index is in front.
id SubviewAt(id view, NSUInteger index)
{
    return objc_msgSend<id, NSUInteger>(objc_msgSend<id>(view, Sel("subviews")), Sel("objectAtIndex:"), index);
}

// A window of 300 by 100 whose content is a plain container (not flipped).
class WidgetRootTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        StandIn::Cocoa::SetScreen(NSRect{{0, 0}, {1000, 800}}, 1);
        window = MakeWindow(NSRect{{100, 100}, {300, 100}});
        content = ContentView(window);
    }
    void TearDown() override
    {
        // Widgets are locals of the test body, so they have detached from their views by now.
        // Closing comes first; the release then gives up the reference the fixture holds from
        // MakeWindow.
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }

    id window = nullptr;
    // Borrowed from the window and so not released. The content view test replaces this view in
    // the window and does not use the pointer.
    id content = nullptr;
};

TEST_F(WidgetRootTest, EnabledAndVisibleChangesRaiseTheirEventOnce)
{
    CTestWidget widget;
    widget.SetSize(C2DSize(20, 10));
    id view = widget.CreateView(content);
    CEventCounter visible;
    CEventCounter enabled;
    widget.GetVisibleChangedEventProvider().AddListener(&visible);
    widget.GetEnabledChangedEvent().AddListener(&enabled);

    widget.SetVisible(false);
    // Repeats the stored value, so the count stays at 1: the event tells of a change, not of a
    // call.
    widget.SetVisible(false);
    EXPECT_EQ(visible.count, 1);
    EXPECT_FALSE(widget.IsVisible());
    EXPECT_TRUE(objc_msgSend<BOOL>(view, Sel("isHidden")));
    EXPECT_FALSE(widget.IsShown());
    widget.SetVisible(true);
    EXPECT_EQ(visible.count, 2);
    EXPECT_TRUE(widget.IsShown());

    // A new widget is enabled already, so this changes nothing and raises nothing.
    widget.SetEnabled(true);
    EXPECT_EQ(enabled.count, 0);
    widget.SetEnabled(false);
    widget.SetEnabled(false);
    EXPECT_EQ(enabled.count, 1);
    EXPECT_FALSE(widget.IsEnabled());
    // The counters are declared after the widget and die before it, so they must be removed while
    // both still live.
    widget.GetVisibleChangedEventProvider().RemoveListener(&visible);
    widget.GetEnabledChangedEvent().RemoveListener(&enabled);
}

TEST_F(WidgetRootTest, OpacityIsClampedAndRaisesOnlyOnAChange)
{
    struct Case
    {
        float set;
        float stored;
        // The running total since the first row, not the events of this row, so the order of the
        // rows matters.
        int events;
    };
    // The widget starts at 1. NaN is ignored, not clamped: it follows 0.25 so that a value forced
    // to either limit, 0 or 1, would show. The last row clamps 7 to 1, which differs from 0.25 and
    // raises the third event.
    const Case cases[] = {
        {1.5f, 1.0f, 0},  // clamped to the start value: no change
        {-1.0f, 0.0f, 1},
        {0.0f, 0.0f, 1},  // the same again
        {0.25f, 0.25f, 2},
        {std::numeric_limits<float>::quiet_NaN(), 0.25f, 2},
        {7.0f, 1.0f, 3},
    };
    CTestWidget widget;
    CEventCounter opacity;
    widget.GetOpacityChangedEventProvider().AddListener(&opacity);
    for (const Case& c : cases) {
        widget.SetOpacity(c.set);
        EXPECT_EQ(widget.GetOpacity(), c.stored) << c.set;
        EXPECT_EQ(opacity.count, c.events) << c.set;
    }
    widget.GetOpacityChangedEventProvider().RemoveListener(&opacity);
}

TEST_F(WidgetRootTest, PositionsUnderACreationParentAreOffsetNatively)
{
    CTestWidget parent;
    parent.SetPosition(C2DPoint(10, 20));
    CTestWidget widget;
    // Set before CreateView, which places the view at the native position and so needs the
    // parent's offset. The parent has no view; its stored position is enough.
    widget.SetCreationParentForTest(&parent);
    widget.SetSize(C2DSize(20, 10));
    id view = widget.CreateView(content);

    widget.SetPosition(C2DPoint(5, 5));
    EXPECT_EQ(widget.GetPosition(), C2DPoint(5, 5));
    EXPECT_EQ(widget.GetNativePosition(), C2DPoint(15, 25));
    EXPECT_EQ(GetNativeViewPosition(view), C2DPoint(15, 25));
    // The container is 100 high: top 25 is row 99 - 25 = 74 counted from the bottom, and the
    // lowest of the view's 10 rows is 9 below it, at 65.
    EXPECT_EQ(FrameOf(view).origin.y, 99 - 25 - 9); // in the container's bottom-left coordinates

    // A move the platform made comes back without the offset.
    widget.UpdatePositionFromNativeForTest(C2DPoint(40, 30));
    // The parent's offset is taken off again: (40, 30) less (10, 20) is (30, 10).
    EXPECT_EQ(widget.GetPosition(), C2DPoint(30, 10));
}

TEST_F(WidgetRootTest, MoveByMovesTheViewOnlyForANonZeroDelta)
{
    CTestWidget widget;
    widget.SetSize(C2DSize(20, 10));
    widget.SetPosition(C2DPoint(5, 5));
    id view = widget.CreateView(content);
    // Clears the drawing still due from creation, so that needsDisplay below speaks of the move
    // alone.
    objc_msgSend<void>(view, Sel("displayIfNeeded"));
    const NSRect before = FrameOf(view);

    widget.MoveBy(C2DVector(0, 0));
    EXPECT_EQ(FrameOf(view).origin.x, before.origin.x);
    EXPECT_EQ(FrameOf(view).origin.y, before.origin.y);
    EXPECT_FALSE(objc_msgSend<BOOL>(view, Sel("needsDisplay")));

    widget.MoveBy(C2DVector(3, 4));
    EXPECT_EQ(FrameOf(view).origin.x, before.origin.x + 3);
    // Four down in widget coordinates is four less in the container's bottom-left ones.
    EXPECT_EQ(FrameOf(view).origin.y, before.origin.y - 4);
    EXPECT_EQ(widget.GetPosition(), C2DPoint(8, 9));
    EXPECT_EQ(GetNativeViewPosition(view), C2DPoint(8, 9));

    // With no view to move, the delta still goes into the stored position.
    CTestWidget unmade;
    unmade.MoveBy(C2DVector(2, 3));
    EXPECT_EQ(unmade.GetPosition(), C2DPoint(2, 3));
}

TEST_F(WidgetRootTest, AContentViewWidgetHasNoParentAndIsNeverMovedOrRestacked)
{
    CTestWidget container;
    container.SetSize(C2DSize(300, 100));
    id containerView = container.CreateView(nullptr);
    objc_msgSend<void, id>(window, Sel("setContentView:"), containerView);
    CTestWidget child;
    child.SetSize(C2DSize(20, 10));
    id childView = child.CreateView(containerView);
    // The parent is found through the view tree: the child was only given the container's view,
    // never the container widget.
    EXPECT_EQ(child.GetParentWidget(), static_cast<IWidget*>(&container));

    id superview = objc_msgSend<id>(containerView, Sel("superview"));
    const NSRect before = FrameOf(containerView);
    container.SetPosition(C2DPoint(30, 40));
    container.MoveBy(C2DVector(5, 5));
    container.BringToFront();
    container.SendToBack();
    // The child is no sibling but lies inside the container, so restacking against it must leave
    // the tree as it is too.
    container.PlaceAbove(&child);
    container.PlaceBelow(&child);
    EXPECT_EQ(container.GetParentWidget(), nullptr);
    EXPECT_EQ(FrameOf(containerView).origin.x, before.origin.x);
    EXPECT_EQ(FrameOf(containerView).origin.y, before.origin.y);
    EXPECT_EQ(objc_msgSend<id>(containerView, Sel("superview")), superview);
    EXPECT_EQ(objc_msgSend<id>(window, Sel("contentView")), containerView);
    EXPECT_EQ(objc_msgSend<id>(childView, Sel("superview")), containerView);
}

TEST_F(WidgetRootTest, SiblingsAreRestacked)
{
    CTestWidget first;
    CTestWidget second;
    id firstView = first.CreateView(content);
    id secondView = second.CreateView(content);
    // Each of the four calls starts from the opposite order, so one that did nothing would fail.
    // From first, second this gives second, first.
    first.BringToFront();
    EXPECT_EQ(SubviewAt(content, 1), firstView);
    first.SendToBack();
    EXPECT_EQ(SubviewAt(content, 0), firstView);
    first.PlaceAbove(&second);
    EXPECT_EQ(SubviewAt(content, 1), firstView);
    first.PlaceBelow(&second);
    EXPECT_EQ(SubviewAt(content, 1), secondView);
}

TEST_F(WidgetRootTest, SizeIsStoredBeforeCreationAndKeepsTheTopLeftCornerAfter)
{
    CTestWidget widget;
    widget.SetSize(C2DSize(40, 30));
    EXPECT_EQ(widget.GetSize(), C2DSize(40, 30));
    EXPECT_FALSE(widget.IsCreated());
    // Only the negative side is raised to 0; the height is kept.
    widget.SetSize(C2DSize(-5, 30));
    EXPECT_EQ(widget.GetSize(), C2DSize(0, 30));

    widget.SetSize(C2DSize(40, 30));
    widget.SetPosition(C2DPoint(10, 10));
    id view = widget.CreateView(content);
    // To keep the top at 10 while the height grows from 30 to 50, the frame's bottom-left y has to
    // drop from 60 to 40.
    widget.SetSize(C2DSize(60, 50));
    EXPECT_EQ(GetNativeViewSize(view), C2DSize(60, 50));
    EXPECT_EQ(GetNativeViewPosition(view), C2DPoint(10, 10));
    EXPECT_EQ(widget.GetClientSize(), C2DSize(60, 50));
    EXPECT_EQ(widget.GetClientRect(), Core::C2DRectangle(C2DPoint(), C2DSize(60, 50)));
}

TEST_F(WidgetRootTest, FocusIsTheFirstResponderOfTheKeyWindow)
{
    CTestWidget widget;
    id view = widget.CreateView(content);
    EXPECT_FALSE(widget.HasFocus());
    // Works because the test view class answers YES to acceptsFirstResponder; a plain NSView
    // refuses the focus.
    widget.SetFocus(true);
    EXPECT_TRUE(widget.HasFocus());
    EXPECT_EQ(objc_msgSend<id>(window, Sel("firstResponder")), view);
    widget.SetFocus(false);
    EXPECT_FALSE(widget.HasFocus());
    EXPECT_NE(objc_msgSend<id>(window, Sel("firstResponder")), view);

    // Losing a focus the widget does not have leaves the other's focus.
    CTestWidget other;
    id otherView = other.CreateView(content);
    other.SetFocus(true);
    widget.SetFocus(false);
    EXPECT_EQ(objc_msgSend<id>(window, Sel("firstResponder")), otherView);
}

TEST_F(WidgetRootTest, DestroyRemovesTheViewAndDeletionIsAnnounced)
{
    CEventCounter deleted;
    {
        CTestWidget widget;
        id view = widget.CreateView(content);
        EXPECT_EQ(widget.GetOwningWindow(), window);
        widget.Destroy();
        EXPECT_FALSE(widget.IsCreated());
        // The view can still be asked after Destroy, since CTestWidget keeps its own reference
        // until its destructor.
        EXPECT_EQ(objc_msgSend<id>(view, Sel("superview")), nil);
        EXPECT_EQ(widget.GetOwningWindow(), nil);
        // Added after Destroy, so the one event counted comes from the widget's end at the closing
        // brace. The counter is declared outside to outlive it.
        widget.GetDeletedEventProvider().AddListener(&deleted);
    }
    EXPECT_EQ(deleted.count, 1);
}

TEST_F(WidgetRootTest, TheWidgetKeepsAClonedCursor)
{
    id arrow = objc_retain(objc_msgSend<id>(ClassObject("NSCursor"), Sel("arrowCursor")));
    CTestWidget widget;
    {
        // This cursor dies at the end of the block, so the widget needs its own object; the clone
        // wraps the same native cursor.
        CCursor cursor(arrow);
        widget.SetCursor(&cursor);
    }
    ASSERT_NE(widget.GetCursor(), nullptr);
    EXPECT_EQ(widget.GetCursor()->GetNativeCursor(), arrow);
    widget.SetCursor(nullptr);
    EXPECT_EQ(widget.GetCursor(), nullptr);
}

TEST_F(WidgetRootTest, KeyProvidersAreMadeOncePerFilter)
{
    CTestWidget widget;
    // A null filter is a key like another: asking twice gives the same provider, so listeners
    // added by separate calls meet in one place.
    EXPECT_EQ(&widget.GetKeyDownEventProvider(nullptr), &widget.GetKeyDownEventProvider(nullptr));
    EXPECT_NE(static_cast<void*>(&widget.GetKeyDownEventProvider(nullptr)),
              static_cast<void*>(&widget.GetKeyUpEventProvider(nullptr)));
}

TEST_F(WidgetRootTest, ViewUtilitiesDeferToTheWidget)
{
    CTestWidget widget;
    widget.SetSize(C2DSize(20, 10));
    widget.SetPosition(C2DPoint(4, 6));
    id view = widget.CreateView(content);
    id plain = AddTo(content, MakeView(NSRect{{0, 0}, {7.4, 8.6}}));

    // The helper goes through the attached widget, so the stored size follows the view. The plain
    // view has no widget, and its own 7.4 by 8.6 is read rounded, as 7 by 9.
    SetViewSize(view, C2DSize(50, 40));
    EXPECT_EQ(widget.GetSize(), C2DSize(50, 40));
    EXPECT_EQ(GetViewSize(view), C2DSize(50, 40));
    EXPECT_EQ(GetViewSize(plain), C2DSize(7, 9));
    EXPECT_EQ(GetViewPosition(view), C2DPoint(4, 6));
    widget.SetVisible(false);
    EXPECT_FALSE(IsViewShown(view));
    EXPECT_TRUE(IsViewShown(plain));

    CTestWidget target;
    id targetView = target.CreateView(content);
    // The view already sits in the content view and has to leave it for the new parent.
    SetViewParent(view, targetView);
    EXPECT_EQ(objc_msgSend<id>(view, Sel("superview")), targetView);
    EXPECT_EQ(GetNativeHandle(static_cast<IWidget*>(&widget)), view);
    EXPECT_EQ(GetNativeHandle(static_cast<IWidget*>(nullptr)), nil);
}

} // namespace
} // namespace Orrin::GUI
