/*
 * Exercises a layout cell that stands for a widget inside a group. The fixture puts cells over a
 * widget into a vertical root group, and most tests arrange that group and then compare the sizes
 * and positions of cell, group and widget. Sizes travel both ways: arranging writes them to the
 * widget, while the widget's size event makes the cell measure again. The widget type here raises
 * that event only on a real change, which is what ends the loop.
 */
#include "gui/layout/widget_layout_cell.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/gui/layout/layout_test_support.h"
#include "tests/gui/widget_test_support.h"

namespace Orrin::GUI {
namespace {

using Core::C2DPoint;
using Core::C2DSize;
using Layout::CGroupLayoutCell;
using Layout::CLayoutOptions;
using Layout::Testing::Box;
using Layout::Testing::CCounter;

// A widget whose size event fires on a real change, as the platform's
// resize notification makes it fire for a native view.
class CSizedWidget : public Testing::CTestWidget
{
public:
    // Calls the base version directly, so the initial size raises no event.
    explicit CSizedWidget(C2DSize size) { CWidgetRoot::SetSize(size); }
    void SetSize(const C2DSize& size) override
    {
        // Copied first because the base call overwrites m_size; comparing afterwards would never
        // find a change.
        const C2DSize before = m_size;
        CWidgetRoot::SetSize(size);
        if (m_size != before)
            m_sizeChangedEvent.Notify();
    }
};

struct WidgetLayoutCellTest : ::testing::Test
{
    WidgetLayoutCellTest() : root(0, 0, 0, 0, 0, Layout::kVertical) {}

    // The root owns the new cell, so the returned pointer is good for as long as the cell stays in
    // the root.
    CWidgetLayoutCell* Place(IWidget& widget, const CLayoutOptions& options = CLayoutOptions())
    {
        auto* cell = new CWidgetLayoutCell(widget);
        root.AddCell(cell, options, true);
        return cell;
    }

    // Declared first: the cells it owns listen to the widgets until the end.
    CSizedWidget widget{C2DSize(100, 40)};
    CGroupLayoutCell root;
};

TEST_F(WidgetLayoutCellTest, ScalingDividesTheMeasureAndMultipliesTheWidget)
{
    CWidgetLayoutCell* cell = Place(widget);
    cell->SetScaling(2.0);
    root.Arrange(Geometry::Point());
    // The cell measures in unscaled units, 100 / 2 = 50 by 40 / 2 = 20, while the root and the
    // widget keep the scaled 100 x 40.
    EXPECT_EQ(cell->GetSize(), C2DSize(50, 20));
    EXPECT_EQ(root.GetSize(), C2DSize(100, 40));
    EXPECT_EQ(widget.GetSize(), C2DSize(100, 40));
}

TEST_F(WidgetLayoutCellTest, TheWidgetGoesWhereTheGroupPlacesTheCell)
{
    root.AddCell(Box(30, 7), CLayoutOptions(), true);
    CLayoutOptions left;
    left.SetHAlign(Core::Align::kLeft);
    CWidgetLayoutCell* cell = Place(widget, left);
    root.SetHMargin(3);
    root.Arrange(Geometry::Point(10, 20));
    // The cell's position is relative to the group's content: x 0, and y 7 below the box. The
    // widget adds origin and margin: 10 + 3 + 0 = 13 and 20 + 7 = 27.
    EXPECT_EQ(cell->GetPosition(), C2DPoint(0, 7));
    EXPECT_EQ(widget.GetPosition(), C2DPoint(13, 27));
}

TEST_F(WidgetLayoutCellTest, ChildCellsArePlacedInTheWidgetsCoordinates)
{
    CWidgetLayoutCell* cell = Place(widget);
    CSizedWidget inner(C2DSize(10, 10));
    auto* innerCell = new CWidgetLayoutCell(inner);
    cell->SetHMargin(4);
    cell->AddCell(innerCell, CLayoutOptions(), true);
    root.Arrange(Geometry::Point(10, 10));
    EXPECT_EQ(cell->GetOrigin(), Geometry::Point(10, 10));
    EXPECT_EQ(widget.GetPosition(), C2DPoint(10, 10));
    // Centred across the 100-wide widget inside its margin (4 + 41), at the
    // top along the column.
    EXPECT_EQ(inner.GetPosition(), C2DPoint(45, 0));
    // The inner widget is a local and dies before the root, so its cell has to go while the widget
    // still exists.
    cell->RemoveCell(innerCell, true);
}

TEST_F(WidgetLayoutCellTest, AHiddenCellHidesItsWidgetAndArrangesNothingInside)
{
    CWidgetLayoutCell* cell = Place(widget);
    auto* inside = new Layout::Testing::CSpyGroup(5, 5, 0, 0, 0, Layout::kHorizontal);
    cell->AddCell(inside, CLayoutOptions(), true);
    root.Arrange(Geometry::Point(10, 10));
    ASSERT_TRUE(widget.IsVisible());
    cell->SetDisplay(false);
    EXPECT_FALSE(widget.IsVisible());
    EXPECT_EQ(inside->lastOrigin, Geometry::Point(0, 0));
    EXPECT_EQ(inside->lastPosition, C2DPoint(0, 0));
    // The widget shows only if the cell is displayed and the widget's own flag is set, so setting
    // the flag alone changes nothing here.
    cell->SetWidgetVisible(true);
    EXPECT_FALSE(widget.IsVisible());
    cell->SetDisplay(true);
    EXPECT_TRUE(widget.IsVisible());
    cell->SetWidgetVisible(false);
    EXPECT_FALSE(widget.IsVisible());
    EXPECT_FALSE(cell->IsWidgetVisible());
}

TEST_F(WidgetLayoutCellTest, AWidgetResizedFromOutsideIsMeasuredAgainWithoutFeedback)
{
    CWidgetLayoutCell* cell = Place(widget);
    cell->SetScaling(2.0);
    root.Arrange(Geometry::Point());
    CCounter sized;
    widget.GetSizeChangedEventProvider().AddListener(&sized);
    widget.SetSize(C2DSize(60, 30));
    EXPECT_EQ(cell->GetSize(), C2DSize(30, 15));
    EXPECT_EQ(root.GetSize(), C2DSize(60, 30));
    EXPECT_EQ(widget.GetSize(), C2DSize(60, 30));
    // The cell gave the widget its own size back: no further event.
    EXPECT_EQ(sized.count, 1);
    widget.GetSizeChangedEventProvider().RemoveListener(&sized);
}

TEST_F(WidgetLayoutCellTest, AnOwnWidthStopsFollowingTheWidget)
{
    CWidgetLayoutCell* cell = Place(widget);
    root.Arrange(Geometry::Point());
    cell->SetOwnWidth(70);
    EXPECT_EQ(cell->GetSize(), C2DSize(70, 40));
    EXPECT_EQ(widget.GetSize(), C2DSize(70, 40));
    widget.SetSize(C2DSize(90, 50));
    // Only the height still follows the widget: 50 is taken over, while the width of 90 is pushed
    // back to 70.
    EXPECT_EQ(cell->GetSize(), C2DSize(70, 50));
    EXPECT_EQ(widget.GetSize(), C2DSize(70, 50));
    cell->SetOwnHeight(20);
    widget.SetSize(C2DSize(1, 1));
    EXPECT_EQ(cell->GetSize(), C2DSize(70, 20));
}

TEST_F(WidgetLayoutCellTest, AWidgetThatSetsTheSizeIsBoundByTheCellsLimits)
{
    CWidgetLayoutCell* cell = Place(widget);
    cell->SetSizeFollowsWidget(true);
    cell->SetMaxSize(C2DSize(80, -1));
    root.Arrange(Geometry::Point());
    widget.SetSize(C2DSize(120, 30));
    // The width is cut from 120 to 80 and written back to the widget; with -1 as the limit, the
    // height of 30 passes.
    EXPECT_EQ(cell->GetSize(), C2DSize(80, 30));
    EXPECT_EQ(widget.GetSize(), C2DSize(80, 30));
    EXPECT_EQ(root.GetSize(), C2DSize(80, 30));
}

TEST_F(WidgetLayoutCellTest, WithoutLayoutTheWidgetIsNotFollowed)
{
    CWidgetLayoutCell* cell = Place(widget);
    root.Arrange(Geometry::Point());
    cell->EnableLayout(false, false);
    widget.SetSize(C2DSize(10, 10));
    EXPECT_EQ(cell->GetSize(), C2DSize(100, 40));
    cell->EnableLayout(true, true);
    // Differs from the 10 x 10 set before, so the size event fires again and the cell measures
    // anew.
    widget.SetSize(C2DSize(20, 10));
    EXPECT_EQ(cell->GetSize(), C2DSize(20, 10));
}

} // namespace
} // namespace Orrin::GUI
