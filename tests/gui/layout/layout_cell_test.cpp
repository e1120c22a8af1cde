/*
 * Checks cells alone and in small trees: how sizes are limited, when a change leads to a layout
 * pass, and what reaches a parent or a listener. A typical test builds its cells, brings them to a
 * known state, calls setters and compares the resulting sizes and counts. CSpyGroup counts calls
 * of the layout methods and CCounter counts events, so a test can show that work was skipped as
 * well as done. Where earlier steps would add to a count, it is zeroed or read just before the
 * step under test.
 */
#include "gui/layout/layout_cell.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/gui/layout/layout_test_support.h"

namespace Orrin::Layout {
namespace {

using Core::C2DSize;
using Testing::Box;
using Testing::CCounter;
using Testing::CSpyGroup;

// Width and height are limited separately, and a maximum of -1 means no limit in that dimension.
// The maximum applies first and the minimum has the last word: a requested width of 10 with
// maximum 30 and minimum 50 gives 50. SetSize and SetFixedSize must agree, so both run on a fresh
// cell with the same limits.
TEST(LayoutCell, LimitsClampEachDimension)
{
    struct SCase
    {
        const char* name;
        C2DSize maximum, minimum, request, expected;
    };
    const SCase cases[] = {
        {"no maximum width", {-1, 30}, {-1, -1}, {500, 500}, {500, 30}},
        {"minimum wins over a smaller maximum", {30, 30}, {50, 50}, {10, 40}, {50, 50}},
        {"within limits", {100, 100}, {10, 10}, {40, 60}, {40, 60}},
        {"raised to the minimum", {-1, -1}, {20, 0}, {5, -5}, {20, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CGroupLayoutCell> cell(Box(0, 0));
        cell->EnableLayout(false, false);
        cell->SetMaxSize(c.maximum);
        cell->SetMinSize(c.minimum);
        cell->SetSize(c.request);
        EXPECT_EQ(cell->GetSize(), c.expected);
        std::unique_ptr<CGroupLayoutCell> fixed(Box(0, 0));
        fixed->EnableLayout(false, false);
        fixed->SetMaxSize(c.maximum);
        fixed->SetMinSize(c.minimum);
        fixed->SetFixedSize(c.request);
        EXPECT_EQ(fixed->GetSize(), c.expected);
    }
}

// SetFixedWidth reads just the width of the size it is given, so the 999 is ignored and the height
// stays 10. A later SetSize still changes the free dimension: 99 by 77 becomes 25 by 77.
TEST(LayoutCell, AFixedWidthKeepsItsWidthAgainstSetSize)
{
    std::unique_ptr<CGroupLayoutCell> cell(Box(10, 10));
    cell->Arrange(Geometry::Point());
    cell->SetFixedWidth(C2DSize(25, 999));
    EXPECT_EQ(cell->GetSize(), C2DSize(25, 10));
    cell->SetSize(C2DSize(99, 77));
    EXPECT_EQ(cell->GetSize(), C2DSize(25, 77));
}

TEST(LayoutCell, FixingTheCurrentWidthOnlyMarksItFixed)
{
    CSpyGroup cell(40, 20, 0, 0, 0, kHorizontal);
    // Without this the empty group would follow its content and not keep 40 by 20.
    cell.SetFit(false);
    cell.Arrange(Geometry::Point());
    CCounter sized;
    cell.GetSizeChangedEventProvider().AddListener(&sized);
    // The first Arrange has been counted already, so the check below compares with this value and
    // not with zero.
    const int arranges = cell.arranges;
    cell.SetFixedWidth(C2DSize(40, 5));
    EXPECT_EQ(sized.count, 0);
    EXPECT_EQ(cell.arranges, arranges);
    // Shows that the call was not simply dropped: the width was marked as fixed, so 70 is refused
    // and 40 stays.
    cell.SetSize(C2DSize(70, 20));
    EXPECT_EQ(cell.GetSize(), C2DSize(40, 20));
    // The counter is declared after the cell and so destroyed before it; the cell must not keep a
    // pointer to it.
    cell.GetSizeChangedEventProvider().RemoveListener(&sized);
}

// Layout changes nest: the layout stays off until the end that matches the first begin, and then a
// single pass takes in all the changes. Ten setters of different kinds run inside the batch, so
// one that started a pass of its own would show up in the counts.
TEST(LayoutCell, ABatchOfChangesIsLaidOutOnceAtTheOutermostEnd)
{
    CSpyGroup root(0, 0, 0, 0, 0, kHorizontal);
    root.AddCell(Box(10, 10), CLayoutOptions(), true);
    root.Arrange(Geometry::Point());
    CCounter sized;
    root.GetSizeChangedEventProvider().AddListener(&sized);

    for (const int depth : {1, 2}) {
        SCOPED_TRACE(depth);
        root.arranges = root.measures = sized.count = 0;
        for (int i = 0; i < depth; ++i)
            root.BeginLayoutChange();
        // The step differs between the two rounds, so the second round sets new values and does
        // not repeat those left by the first.
        const int step = depth * 10;
        root.SetHMargin(step);
        root.SetVMargin(step + 1);
        root.SetSpacing(step + 2);
        root.SetMinSize(C2DSize(step, step));
        root.SetMaxSize(C2DSize(1000 + step, 1000));
        root.SetInternalHAlign(Core::Align::kRight);
        root.SetInternalVAlign(Core::Align::kBottom);
        root.SetOwnWidth(step + 3);
        root.SetOwnHeight(step + 4);
        root.SetOffset(Core::C2DVector(step, 0));
        EXPECT_FALSE(root.IsLayoutEnabled());
        // Ends all but the outermost change. With depth 1 the loop does not run; with depth 2 it
        // ends the inner one, which must not lay anything out.
        for (int i = 1; i < depth; ++i)
            root.EndLayoutChange();
        EXPECT_EQ(root.arranges, 0);
        EXPECT_EQ(root.measures, 0);
        root.EndLayoutChange();
        EXPECT_TRUE(root.IsLayoutEnabled());
        EXPECT_EQ(root.measures, 1);
        EXPECT_EQ(root.arranges, 1);
        EXPECT_EQ(sized.count, 1);
        // The 10 by 10 box plus the margins on both sides: 30 by 32 in the first round, 50 by 52
        // in the second. The limits set above do not bind, and spacing adds nothing with one
        // child.
        EXPECT_EQ(root.GetSize(), C2DSize(10 + 2 * step, 10 + 2 * (step + 1)));
    }
    // An end without a begin changes nothing.
    root.EndLayoutChange();
    EXPECT_TRUE(root.IsLayoutEnabled());
    // One begin must still switch the layout off, so the stray end has not upset the count of open
    // changes.
    root.BeginLayoutChange();
    EXPECT_FALSE(root.IsLayoutEnabled());
    root.EndLayoutChange();
    EXPECT_TRUE(root.IsLayoutEnabled());
    root.GetSizeChangedEventProvider().RemoveListener(&sized);
}

// The end of a batch restores the state found at its begin and does not simply switch the layout
// on. The margin set meanwhile is kept and takes effect when the layout is enabled: 3 on both
// sides of an empty group make a width of 6.
TEST(LayoutCell, ABatchLeavesALayoutThatWasOffOff)
{
    CSpyGroup root(0, 0, 0, 0, 0, kHorizontal);
    root.EnableLayout(false, false);
    root.BeginLayoutChange();
    root.SetHMargin(3);
    root.EndLayoutChange();
    EXPECT_FALSE(root.IsLayoutEnabled());
    EXPECT_EQ(root.arranges, 0);
    root.EnableLayout(true, true);
    EXPECT_EQ(root.arranges, 1);
    EXPECT_EQ(root.GetSize(), C2DSize(6, 0));
}

// A hidden cell takes no room in its parent, so its own changes need not go further up. Hiding and
// showing do change the parent's content and update it once.
TEST(LayoutCell, AHiddenCellChangesWithoutItsParentButItsDisplayChangeReachesIt)
{
    CSpyGroup root(0, 0, 0, 0, 0, kHorizontal);
    auto* child = new CSpyGroup(0, 0, 0, 0, 0, kHorizontal);
    auto* grandchild = Box(10, 10);
    child->AddCell(grandchild, CLayoutOptions(), true);
    root.AddCell(child, CLayoutOptions(), true);
    root.Arrange(Geometry::Point());
    EXPECT_EQ(root.GetSize(), C2DSize(10, 10));

    root.updates = 0;
    child->SetDisplay(false);
    EXPECT_EQ(root.updates, 1);
    EXPECT_EQ(root.GetSize(), C2DSize(0, 0));
    EXPECT_FALSE(child->IsDisplayedInTree());
    EXPECT_FALSE(grandchild->IsDisplayedInTree());
    // IsDisplayed reports the cell's own flag, while IsDisplayedInTree also needs its ancestors to
    // be displayed.
    EXPECT_TRUE(grandchild->IsDisplayed());

    root.updates = 0;
    child->SetHMargin(5);
    // The hidden child still lays itself out, 10 plus 5 on both sides, so its size is right once
    // it is shown again.
    EXPECT_EQ(child->GetSize(), C2DSize(20, 10));
    EXPECT_EQ(root.updates, 0);

    child->SetDisplay(true);
    EXPECT_EQ(root.updates, 1);
    EXPECT_EQ(root.GetSize(), C2DSize(20, 10));
    EXPECT_TRUE(grandchild->IsDisplayedInTree());
}

TEST(LayoutCell, SuspendedEventsArriveOnceWhenTheStateChanged)
{
    std::unique_ptr<CGroupLayoutCell> cell(Box(10, 10));
    CCounter sized, moved;
    cell->GetSizeChangedEventProvider().AddListener(&sized);
    cell->GetPositionChangedEventProvider().AddListener(&moved);
    // EnableEvents returns the previous state, which lets a caller restore it afterwards.
    EXPECT_TRUE(cell->EnableEvents(false));
    cell->SetSize(C2DSize(1, 1));
    cell->SetSize(C2DSize(2, 2));
    cell->SetPosition(Core::C2DPoint(3, 3), true);
    EXPECT_FALSE(cell->EnableEvents(true));
    // Two size changes were made, but the size before the suspension is compared with the size
    // after it, so one event is sent.
    EXPECT_EQ(sized.count, 1);
    EXPECT_EQ(moved.count, 1);
    // Back where it started: nothing to tell.
    cell->EnableEvents(false);
    cell->SetSize(C2DSize(9, 9));
    cell->SetSize(C2DSize(2, 2));
    cell->EnableEvents(true);
    EXPECT_EQ(sized.count, 1);
    cell->GetSizeChangedEventProvider().RemoveListener(&sized);
    cell->GetPositionChangedEventProvider().RemoveListener(&moved);
}

TEST(LayoutCell, GlobalScalingMultipliesUpTheTree)
{
    CGroupLayoutCell root(0, 0, 0, 0, 0, kVertical);
    auto* middle = new CGroupLayoutCell(0, 0, 0, 0, 0, kVertical);
    auto* leaf = Box(10, 10);
    root.AddCell(middle, CLayoutOptions(), true);
    middle->AddCell(leaf, CLayoutOptions(), true);
    root.SetScaling(2.0);
    middle->SetScaling(1.5);
    leaf->SetScaling(0.5);
    // The product of the factors from the root down to the cell: 2.0 * 1.5 * 0.5. It is right
    // before the first Arrange.
    EXPECT_DOUBLE_EQ(leaf->GetGlobalScaling(), 1.5);
    EXPECT_DOUBLE_EQ(middle->GetGlobalScaling(), 3.0);
    root.Arrange(Geometry::Point());
    // The leaf counts 5 in the middle, which counts 8 (7.5 rounded) in the root.
    EXPECT_EQ(middle->GetSize(), C2DSize(5, 5));
    // A cell's size is in its own units, so the root's factor of 2.0 does not show in its own
    // size.
    EXPECT_EQ(root.GetSize(), C2DSize(8, 8));
}

} // namespace
} // namespace Orrin::Layout
