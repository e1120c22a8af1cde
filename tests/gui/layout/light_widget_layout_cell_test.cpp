/*
 * Checks the two-way tie between a light widget and the layout cell that places it. Downwards, the
 * layout gives the widget its position, size and visibility, multiplied by the scaling. Upwards, a
 * widget that changes its own size is measured again by its cell, and the surrounding layout
 * follows unless the cell's dimensions were given or its layout is off. The tests arrange a small
 * tree under a shared vertical root, then change one side and compare the other.
 */
#include "gui/layout/light_widget_layout_cell.h"

#include <gtest/gtest.h>

#include "tests/gui/layout/layout_test_support.h"
#include "tests/gui/light_widget_test_support.h"

namespace Orrin::GUI {
namespace {

using Core::C2DPoint;
using Core::C2DSize;
using Layout::CGroupLayoutCell;
using Layout::CLayoutOptions;
using Layout::Testing::Box;
using Layout::Testing::CCounter;
using Testing::CTestLightWidget;

struct LightWidgetLayoutCellTest : ::testing::Test
{
    LightWidgetLayoutCellTest() : root(0, 0, 0, 0, 0, Layout::kVertical) {}

    // Makes a cell for the widget and adds it to the given parent, or to the root if there is
    // none. The cell is returned so that a test can adjust it before the first Arrange.
    CLightWidgetLayoutCell* Place(ILightWidget& widget, Layout::IGroupLayoutCell* parent = nullptr,
                                  const CLayoutOptions& options = CLayoutOptions())
    {
        auto* cell = new CLightWidgetLayoutCell(widget, 0, 0, 0, Layout::kVertical);
        (parent ? parent : &root)->AddCell(cell, options, true);
        return cell;
    }

    // Declared first: the cells listen to the widgets until the end.
    CTestLightWidget widget{C2DSize(10, 5)};
    CTestLightWidget inner{C2DSize(4, 4)};
    CTestLightWidget below{C2DSize(10, 10)};
    CGroupLayoutCell root;
};

// The cell keeps its size in its own units, 10 by 5, while the widget and the parent see it
// multiplied by 2.
TEST_F(LightWidgetLayoutCellTest, ScalingMultipliesTheCellSizeIntoTheWidget)
{
    CLightWidgetLayoutCell* cell = Place(widget);
    cell->SetOwnSize(C2DSize(10, 5));
    cell->SetScaling(2.0);
    root.Arrange(Geometry::Point());
    EXPECT_EQ(cell->GetSize(), C2DSize(10, 5));
    EXPECT_EQ(widget.GetSize(), C2DSize(20, 10));
    EXPECT_EQ(root.GetSize(), C2DSize(20, 10));
}

// The widget's size is divided by the scaling and rounded, then multiplied back. A height of 11
// becomes 5.5, then 6, and the widget ends up 12 high, so a size that does not divide evenly
// changes.
TEST_F(LightWidgetLayoutCellTest, TheCellMeasuresTheWidgetInItsOwnUnits)
{
    widget.SetSize(C2DSize(30, 11));
    CLightWidgetLayoutCell* cell = Place(widget);
    cell->SetScaling(2.0);
    root.Arrange(Geometry::Point());
    // 5.5 rounds away from zero.
    EXPECT_EQ(cell->GetSize(), C2DSize(15, 6));
    EXPECT_EQ(widget.GetSize(), C2DSize(30, 12));
}

// The widget's size event makes the cell take the new size and the root arrange again, which moves
// the widget below from 5 to 25 and makes the root 25 + 10 high.
TEST_F(LightWidgetLayoutCellTest, AWidgetGrowingByItselfGrowsItsCellAndTheLayoutFollows)
{
    CLightWidgetLayoutCell* cell = Place(widget);
    Place(below);
    root.Arrange(Geometry::Point());
    ASSERT_EQ(below.GetPosition(), C2DPoint(0, 5));
    CCounter sized;
    widget.GetSizeChangedEventProvider().AddListener(&sized);
    widget.SetSize(C2DSize(10, 25));
    EXPECT_EQ(cell->GetSize(), C2DSize(10, 25));
    EXPECT_EQ(below.GetPosition(), C2DPoint(0, 25));
    EXPECT_EQ(root.GetSize(), C2DSize(10, 35));
    EXPECT_EQ(widget.GetSize(), C2DSize(10, 25));
    // The cell gave the widget its own size back: no second event.
    EXPECT_EQ(sized.count, 1);
    widget.GetSizeChangedEventProvider().RemoveListener(&sized);
}

TEST_F(LightWidgetLayoutCellTest, GivenDimensionsStopFollowingTheWidget)
{
    CLightWidgetLayoutCell* cell = Place(widget);
    Place(below);
    root.Arrange(Geometry::Point());
    // Marked before the group re-measures: the widget's 5 does not come back.
    cell->SetOwnHeight(8);
    EXPECT_EQ(cell->GetSize(), C2DSize(10, 8));
    EXPECT_EQ(widget.GetSize(), C2DSize(10, 8));
    // Just the height was given, so the new width of 14 is taken over, while the height of 30 is
    // set back to 8.
    widget.SetSize(C2DSize(14, 30));
    EXPECT_EQ(cell->GetSize(), C2DSize(14, 8));
    EXPECT_EQ(widget.GetSize(), C2DSize(14, 8));
    cell->SetOwnWidth(12);
    EXPECT_EQ(widget.GetSize(), C2DSize(12, 8));
    // Both given and no resizing: the widget's own size stays its own.
    widget.SetSize(C2DSize(40, 40));
    EXPECT_EQ(cell->GetSize(), C2DSize(12, 8));
    EXPECT_EQ(widget.GetSize(), C2DSize(40, 40));
    // Centred under the 12-wide cell.
    EXPECT_EQ(below.GetPosition(), C2DPoint(1, 8));
}

// Unlike in the test above, the widget may change a cell whose dimensions were both given. The
// cell's maximum still holds: a width of 80 is cut to 50, in the widget as well, and -1 leaves the
// height free.
TEST_F(LightWidgetLayoutCellTest, WithResizeTheWidgetSetsTheCellWithinItsLimits)
{
    CLightWidgetLayoutCell* cell = Place(widget);
    cell->SetOwnSize(C2DSize(10, 5));
    cell->SetResizeEnabled(true);
    cell->SetMaxSize(C2DSize(50, -1));
    root.Arrange(Geometry::Point());
    widget.SetSize(C2DSize(80, 20));
    EXPECT_EQ(cell->GetSize(), C2DSize(50, 20));
    EXPECT_EQ(widget.GetSize(), C2DSize(50, 20));
    EXPECT_EQ(root.GetSize(), C2DSize(50, 20));
}

// The widget shows when its cell is displayed in the tree and its own visible flag is on. The two
// are kept apart, so changing one does not lose the other.
TEST_F(LightWidgetLayoutCellTest, AHiddenCellHidesItsWidgetUntilShown)
{
    CLightWidgetLayoutCell* cell = Place(widget);
    auto* inside = new Layout::Testing::CSpyGroup(5, 5, 0, 0, 0, Layout::kHorizontal);
    cell->AddCell(inside, CLayoutOptions(), true);
    root.Arrange(Geometry::Point(3, 3));
    ASSERT_TRUE(widget.IsVisible());
    cell->SetDisplay(false);
    EXPECT_FALSE(widget.IsVisible());
    // Hiding arranges the inner cell at zero; the root's 3, 3 must not show up here.
    EXPECT_EQ(inside->lastOrigin, Geometry::Point(0, 0));
    EXPECT_EQ(inside->lastPosition, C2DPoint(0, 0));
    // Setting the flag on a hidden cell must not bring the widget back.
    cell->SetWidgetVisible(true);
    EXPECT_FALSE(widget.IsVisible());
    cell->SetDisplay(true);
    EXPECT_TRUE(widget.IsVisible());
    cell->SetWidgetVisible(false);
    EXPECT_FALSE(widget.IsVisible());
    EXPECT_FALSE(cell->IsWidgetVisible());
    // A hidden ancestor hides it through the visibility pass as well.
    cell->SetWidgetVisible(true);
    root.SetDisplay(false);
    // The pass is started by hand after each change of the root's display flag, before the widget
    // is checked.
    root.UpdateVisibility();
    EXPECT_FALSE(widget.IsVisible());
    root.SetDisplay(true);
    root.UpdateVisibility();
    EXPECT_TRUE(widget.IsVisible());
}

TEST_F(LightWidgetLayoutCellTest, ChildCellsSitRelativeToTheWidget)
{
    root.AddCell(Box(10, 7), CLayoutOptions(), true);
    // The cell comes out 8 wide next to a box of 10. Centred, it would be moved by 1, so it is
    // aligned left to keep the expected x simple.
    CLayoutOptions left;
    left.SetHAlign(Core::Align::kLeft);
    CLightWidgetLayoutCell* cell = Place(widget, nullptr, left);
    cell->SetFit(true);
    cell->SetHMargin(2);
    cell->SetVMargin(3);
    cell->SetOffset(Core::C2DVector(4, 1));
    // The inner widget is a real child here, so its position counts from the outer widget's corner
    // and not from the root's origin.
    widget.AddChild(&inner, 0, nullptr);
    Place(inner, cell);
    root.SetHMargin(6);
    root.Arrange(Geometry::Point(100, 200));
    // The widget sits at its cell's place in the tree, moved by its offset.
    EXPECT_EQ(widget.GetPosition(), C2DPoint(100 + 6 + 4, 200 + 7 + 1));
    EXPECT_EQ(cell->GetOrigin(), Geometry::Point(106, 207));
    // Its child inside the margins, whatever the offset or the place.
    EXPECT_EQ(inner.GetPosition(), C2DPoint(2, 3));
    // The inner 4 by 4 plus margins of 2 and 3 on both sides.
    EXPECT_EQ(widget.GetSize(), C2DSize(8, 10));
    // The inner widget is destroyed before the outer one, so it is taken out of its parent first.
    widget.RemoveChild(&inner);
}

TEST_F(LightWidgetLayoutCellTest, ScaledChildCellsAreScaledInTheWidget)
{
    CLightWidgetLayoutCell* cell = Place(widget);
    cell->SetFit(true);
    cell->SetHMargin(2);
    cell->SetOffset(Core::C2DVector(3, 0));
    root.SetScaling(2.0);
    Place(inner, cell);
    root.Arrange(Geometry::Point());
    // Offset and margin are in cell units and are scaled on the way to the widgets: 3 becomes 6
    // here, and the margin of 2 becomes 4 below.
    EXPECT_EQ(widget.GetPosition(), C2DPoint(6, 0));
    EXPECT_EQ(inner.GetPosition(), C2DPoint(4, 0));
    EXPECT_EQ(inner.GetSize(), C2DSize(4, 4));
    // The inner widget counts 2 by 2 in cell units. With the margins that makes 6 by 2, and scaled
    // by 2 the widget is 12 by 4.
    EXPECT_EQ(widget.GetSize(), C2DSize(12, 4));
}

// While the cell's layout is off, the widget's size events leave the cell alone. Once it is on
// again, the next change is followed as before.
TEST_F(LightWidgetLayoutCellTest, WithoutLayoutTheWidgetIsNotFollowed)
{
    CLightWidgetLayoutCell* cell = Place(widget);
    root.Arrange(Geometry::Point());
    cell->EnableLayout(false, false);
    widget.SetSize(C2DSize(30, 30));
    EXPECT_EQ(cell->GetSize(), C2DSize(10, 5));
    cell->EnableLayout(true, true);
    widget.SetSize(C2DSize(20, 12));
    EXPECT_EQ(cell->GetSize(), C2DSize(20, 12));
}

} // namespace
} // namespace Orrin::GUI
