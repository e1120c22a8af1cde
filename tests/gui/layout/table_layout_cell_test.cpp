/*
 * Checks how a table sizes its columns and rows, shares out free space and keeps track of where
 * the next cell goes. Rows are added first and cells go into the current row; measuring then finds
 * column widths and row heights, and arranging places the cells and lets those with flex grow.
 * Most tests fill a table, arrange it and compare sizes and positions worked out by hand. The last
 * ones count measuring passes and use marker rows, which hold a place among the rows for later
 * additions.
 */
#include "gui/layout/table_layout_cell.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/layout/layout_test_support.h"

namespace Orrin::Layout {
namespace {

using Core::C2DPoint;
using Core::C2DSize;
using Testing::Box;
using Row = CTableLayoutCell::CRowOptions;

// Aligned to the top left, a cell sits at the start of its slot, so the expected positions are
// plain sums of widths and heights. With the default flex of 0 it also keeps its own size.
CLayoutOptions TopLeft(float flex = 0.0f)
{
    CLayoutOptions options;
    options.SetHAlign(Core::Align::kLeft);
    options.SetVAlign(Core::Align::kTop);
    options.SetFlex(flex);
    return options;
}

// A table whose size follows its content unless a dimension is given.
std::unique_ptr<CTableLayoutCell> Table(int width = -1, int height = -1, int spacing = 0)
{
    auto table = std::make_unique<CTableLayoutCell>(width, height, 0, 0, spacing, spacing);
    // A given dimension stops the fitting in its own direction alone: Table(40) is 40 wide and
    // still as high as its rows.
    table->SetFitWidth(width < 0);
    table->SetFitHeight(height < 0);
    return table;
}

// The columns are max(10, 20) and max(30, 5) wide, so the second cell starts at 20 although its
// neighbour is just 10 wide.
TEST(TableLayoutCell, ColumnsAreAsWideAsTheirWidestCell)
{
    auto table = Table();
    table->AddRow(Row());
    table->AddCell(Box(10, 5), TopLeft(), true);
    auto* second = Box(30, 5);
    table->AddCell(second, TopLeft(), true);
    table->AddRow(Row());
    auto* third = Box(20, 5);
    table->AddCell(third, TopLeft(), true);
    table->AddCell(Box(5, 5), TopLeft(), true);
    table->Arrange(Geometry::Point());
    EXPECT_EQ(table->GetColumnWidths(), (std::vector<int32_t>{20, 30}));
    EXPECT_EQ(table->GetSize(), C2DSize(50, 10));
    EXPECT_EQ(second->GetPosition(), C2DPoint(20, 0));
    // Positions are relative to the row; the origin is the table's.
    EXPECT_EQ(third->GetPosition(), C2DPoint(0, 0));
    EXPECT_EQ(third->GetOrigin(), Geometry::Point(0, 5));
}

// Columns are counted over displayed cells. The hidden 50 takes none, so the next cell lands in
// the first column, which is max(10, 20) wide.
TEST(TableLayoutCell, AHiddenCellMovesTheRestOfItsRowLeft)
{
    auto table = Table();
    table->AddRow(Row());
    auto* hidden = Box(50, 5);
    hidden->SetDisplay(false);
    table->AddCell(hidden, TopLeft(), true);
    auto* shifted = Box(10, 5);
    table->AddCell(shifted, TopLeft(), true);
    table->AddRow(Row());
    table->AddCell(Box(20, 5), TopLeft(), true);
    table->AddCell(Box(7, 5), TopLeft(), true);
    table->Arrange(Geometry::Point());
    EXPECT_EQ(table->GetColumnWidths(), (std::vector<int32_t>{20, 7}));
    EXPECT_EQ(shifted->GetPosition(), C2DPoint(0, 0));
}

TEST(TableLayoutCell, RowHeightsFromOptionsAndFlex)
{
    struct SCase
    {
        const char* name;
        int tableHeight;
        // The values are the relative height, the height in pixels and the flex; -1 leaves a
        // height unset. An empty entry is as high as its content.
        std::vector<Row> rows;
        std::vector<int32_t> expected;
    };
    // Free height is what the table has left after its rows are measured. With 101 and two rows of
    // 10 there are 81 pixels for a flex sum of 3, 27 per unit, so the rows become 10 + 27 and 10 +
    // 54. In the last case the sum is 0 and the 80 free pixels stay unused.
    const SCase cases[] = {
        {"a row of height 40 stays 40", -1, {{-1.0, 40, 0.0}, {}}, {40, 10}},
        {"a relative half of 200", 200, {{0.5, -1, 0.0}, {}}, {100, 10}},
        {"rows with flex share the free height", 100, {{-1.0, -1, 1.0}, {-1.0, -1, 1.0}}, {50, 50}},
        {"flex 1 and 2 with the carry", 101, {{-1.0, -1, 1.0}, {-1.0, -1, 2.0}}, {37, 64}},
        {"a zero flex sum grows nothing", 100, {{}, {}}, {10, 10}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = Table(-1, c.tableHeight);
        for (const Row& row : c.rows) {
            table->AddRow(row);
            table->AddCell(Box(10, 10), TopLeft(), true);
        }
        table->Arrange(Geometry::Point());
        EXPECT_EQ(table->GetRowHeights(), c.expected);
        // Arranging again without measuring keeps the heights.
        table->ArrangeAt(Geometry::Point(), C2DPoint());
        EXPECT_EQ(table->GetRowHeights(), c.expected);
    }
}

// A column's flex is the largest among its cells, here 2 and not the sum of 3. The cell with the
// largest flex fills the whole column.
TEST(TableLayoutCell, ACellWithLessFlexGetsItsPartOfTheColumnPlusItsShare)
{
    auto table = Table(40);
    table->AddRow(Row());
    auto* most = Box(10, 5);
    table->AddCell(most, TopLeft(2.0f), true);
    table->AddRow(Row());
    auto* less = Box(10, 5);
    table->AddCell(less, TopLeft(1.0f), true);
    table->Arrange(Geometry::Point());
    // 30 free pixels over a column flex of 2: 15 per unit.
    EXPECT_EQ(most->GetSize().width, 30 + 10);
    // The 5 is the cell's part of the measured column: a flex of 1 out of 2 gives half of its 10
    // pixels. The cell therefore ends up 20 wide, not 10 + 15.
    EXPECT_EQ(less->GetSize().width, 15 + 5);
    // Arranging again must start from the measured widths. If it started from the grown ones, the
    // share would be added twice.
    table->ArrangeAt(Geometry::Point(), C2DPoint());
    EXPECT_EQ(less->GetSize().width, 20);
}

// A negative flex neither shrinks its cell nor takes part in the sum. The 40 - 20 free pixels all
// go to the second column, 10 + 20.
TEST(TableLayoutCell, AColumnWithoutPositiveFlexLeavesItsCellsAlone)
{
    auto table = Table(40);
    table->AddRow(Row());
    auto* negative = Box(10, 5);
    table->AddCell(negative, TopLeft(-1.0f), true);
    auto* growing = Box(10, 5);
    table->AddCell(growing, TopLeft(1.0f), true);
    table->Arrange(Geometry::Point());
    EXPECT_EQ(negative->GetSize().width, 10);
    EXPECT_EQ(growing->GetSize().width, 30);
}

// A refused cell is left untouched: it gets no parent, the table counts no column, and the caller
// still has to delete it.
TEST(TableLayoutCell, CellsNeedARow)
{
    auto table = Table();
    auto* cell = Box(10, 10);
    EXPECT_EQ(table->AddCell(cell, TopLeft(), true), nullptr);
    EXPECT_EQ(table->GetColumnCount(), 0);
    EXPECT_EQ(cell->GetParent(), nullptr);
    delete cell;
}

// The column count is that of the fullest row, so it drops from 2 to 1 as soon as the second row
// loses a cell. Removing cells or rows updates the widths and the table's size without another
// call to Arrange.
TEST(TableLayoutCell, RemovingCellsAndRowsRecountsTheColumns)
{
    auto table = Table();
    table->AddRow(Row());
    table->AddCell(Box(10, 10), TopLeft(), true);
    ITableLayoutRow* wide = table->AddRow(Row());
    auto* only = Box(10, 10);
    table->AddCell(only, TopLeft(), true);
    table->AddCell(Box(10, 10), TopLeft(), true);
    table->Arrange(Geometry::Point());
    ASSERT_EQ(table->GetColumnCount(), 2);
    table->RemoveCell(only, true);
    EXPECT_EQ(table->GetColumnCount(), 1);
    EXPECT_EQ(table->GetColumnWidths().size(), 1u);
    wide->Remove();
    EXPECT_EQ(table->GetRowCount(), 1);
    EXPECT_EQ(table->GetSize(), C2DSize(10, 10));
    table->Clear();
    EXPECT_EQ(table->GetColumnCount(), 0);
    EXPECT_EQ(table->GetCurrentRow(), nullptr);
}

// A new row becomes the current one, with no insertion point, so cells are appended at its end.
// Setting an insertion point also makes that cell's row current.
TEST(TableLayoutCell, CurrentRowAndInsertionPoint)
{
    auto table = Table();
    ITableLayoutRow* first = table->AddRow(Row());
    auto* a = Box(1, 1);
    auto* c = Box(4, 1);
    table->AddCell(a, TopLeft(), true);
    table->AddCell(c, TopLeft(), true);
    ITableLayoutRow* second = table->AddRow(Row());
    EXPECT_EQ(table->GetCurrentRow(), second);
    EXPECT_EQ(table->GetInsertionPoint(), nullptr);
    table->SetInsertionPoint(a);
    EXPECT_EQ(table->GetCurrentRow(), first);
    auto* b = Box(2, 1);
    table->AddCell(b, TopLeft(), true);
    // The added cell becomes the insertion point itself, so cells added one after another keep
    // their order.
    EXPECT_EQ(table->GetInsertionPoint(), b);
    // Without a current row the table refuses cells, just as it does before its first row.
    table->SetCurrentRow(nullptr);
    EXPECT_EQ(table->GetCurrentRow(), nullptr);
    auto* orphan = Box(1, 1);
    EXPECT_EQ(table->AddCell(orphan, TopLeft(), true), nullptr);
    delete orphan;
    table->Arrange(Geometry::Point());
    // The row now reads a, b, c with widths 1, 2 and 4, so b starts at 1 and c at 1 + 2.
    EXPECT_EQ(b->GetPosition(), C2DPoint(1, 0));
    EXPECT_EQ(c->GetPosition(), C2DPoint(3, 0));
    EXPECT_EQ(table->GetColumnCount(), 3);
}

// Counts the passes that measure every cell of the table.
class CCountingTable : public CTableLayoutCell
{
public:
    using CTableLayoutCell::CTableLayoutCell;
    // Calls without reset are passed on uncounted, since they do not start the measuring afresh.
    void MeasureContent(bool reset) override
    {
        if (reset)
            ++measures;
        CTableLayoutCell::MeasureContent(reset);
    }
    int measures = 0;
};

TEST(TableLayoutCell, FilledWhileItsParentsLayoutIsOffItIsMeasuredOnceWhenTheLayoutComesOn)
{
    // A skin's root has its layout off while the skin is built. The same
    // table filled under a root laid out all along gives the reference.
    struct STree
    {
        std::unique_ptr<CGroupLayoutCell> root = std::make_unique<CGroupLayoutCell>(0, 0, 0, 0, 0, kVertical);
        CCountingTable* table = new CCountingTable(0, 0, 1, 1, 2, 3);
        // In the order of filling, so that the two trees can be compared index by index.
        std::vector<CGroupLayoutCell*> cells;
    };
    // Builds the same 40 rows of 3 cells in either tree, mixing the features that depend on each
    // other: flex in each tenth row, flex in the third column and relative heights in the second.
    // A wrong order of measuring would then show up as a different size or place.
    const auto fill = [](STree& tree) {
        tree.root->AddCell(tree.table, TopLeft(), true);
        for (int r = 0; r < 40; ++r) {
            Row options;
            options.flex = r % 10 == 0 ? 1.0 : 0.0;
            tree.table->AddRow(options);
            for (int c = 0; c < 3; ++c) {
                CLayoutOptions cellOptions = TopLeft(c == 2 ? 1.0f : 0.0f);
                // Rows 0 and 20 get both a relative height and row flex, so the two also meet in
                // one row.
                if (c == 1 && r % 4 == 0)
                    cellOptions.SetRelativeHeight(0.5f);
                // Widths run from 5 to 15 and heights from 4 to 8 in a fixed pattern, for example
                // 7 by 5 for r = 1 and c = 2. The widest cell of a column is therefore not simply
                // its first or last.
                auto* box = Box(5 + (r * 7 + c * 3) % 11, 4 + r % 5);
                tree.table->AddCell(box, cellOptions, true);
                tree.cells.push_back(box);
            }
        }
    };
    STree reference;
    reference.root->Arrange(Geometry::Point(3, 4));
    fill(reference);

    STree tree;
    // The same origin as for the reference, so that the cells' origins can be compared directly.
    tree.root->Arrange(Geometry::Point(3, 4));
    tree.root->EnableLayout(false, false);
    fill(tree);
    EXPECT_EQ(tree.table->measures, 0);
    tree.root->EnableLayout(true, true);
    // One pass for the whole table, although 40 rows and 120 cells were added while the layout was
    // off.
    EXPECT_EQ(tree.table->measures, 1);

    EXPECT_EQ(tree.table->GetSize(), reference.table->GetSize());
    EXPECT_EQ(tree.table->GetColumnWidths(), reference.table->GetColumnWidths());
    EXPECT_EQ(tree.table->GetRowHeights(), reference.table->GetRowHeights());
    // Stops the test on a mismatch, because the loop below indexes both lists with one counter.
    ASSERT_EQ(tree.cells.size(), reference.cells.size());
    for (size_t i = 0; i < tree.cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tree.cells[i]->GetSize(), reference.cells[i]->GetSize());
        EXPECT_EQ(tree.cells[i]->GetPosition(), reference.cells[i]->GetPosition());
        EXPECT_EQ(tree.cells[i]->GetOrigin(), reference.cells[i]->GetOrigin());
    }
}

// A marker row keeps a place among the rows and takes no room: no height, no
// spacing, no column; cells still go to the row before it. Rows placed before
// markers at one place keep the markers' order.
TEST(TableLayoutCell, MarkerRowsKeepPlacesAndTakeNoRoom)
{
    auto table = Table(-1, -1, 4);
    ITableLayoutRow* first = table->AddRow(Row());
    table->AddCell(Box(10, 5), TopLeft(), true);
    auto* firstPlace = Box(0, 0);
    firstPlace->SetDisplay(false);
    auto* secondPlace = Box(0, 0);
    secondPlace->SetDisplay(false);
    auto* inRow = Box(0, 0);
    inRow->SetDisplay(false);
    // The marker cell goes into the current row and holds a place there, after the first box. The
    // call returns the row it was put into.
    ASSERT_EQ(table->AddMarkerCell(inRow), first);
    ITableLayoutRow* p = table->AddMarkerRow(firstPlace);
    ITableLayoutRow* q = table->AddMarkerRow(secondPlace);
    EXPECT_EQ(table->GetCurrentRow(), first);
    auto* beside = Box(10, 5);
    table->AddCell(beside, TopLeft(), true);
    // Cells placed before the marker cell go before it, and before what
    // followed it.
    table->PlaceBefore(p, first, inRow);
    auto* before = Box(3, 5);
    table->AddCell(before, TopLeft(), true);
    table->Arrange(Geometry::Point());
    // The first box and the spacing, 10 + 4. The next cell then starts at 14 + 3 + 4 = 21, so the
    // marker cell between them adds neither width nor spacing.
    EXPECT_EQ(before->GetOrigin(), Geometry::Point(14, 0));
    EXPECT_EQ(beside->GetOrigin(), Geometry::Point(21, 0));
    table->RemoveCell(before, true);
    table->PlaceAfter(q, first, inRow);
    auto* last = Box(10, 5);
    table->AddRow(Row());
    table->AddCell(last, TopLeft(), true);
    // The two marker rows are not counted.
    EXPECT_EQ(table->GetRowCount(), 2);
    table->Arrange(Geometry::Point());
    EXPECT_EQ(table->GetColumnWidths(), (std::vector<int32_t>{10, 10}));
    // Two columns of 10 and two rows of 5, with one spacing of 4 in either direction. The removed
    // cell's column is gone, and the markers leave no gap.
    EXPECT_EQ(table->GetSize(), C2DSize(24, 14));
    EXPECT_EQ(beside->GetOrigin(), Geometry::Point(14, 0));
    EXPECT_EQ(last->GetOrigin(), Geometry::Point(0, 9));

    // The second place grows first, then the first: the order stays.
    table->PlaceBefore(q, nullptr, nullptr);
    table->AddRow(Row());
    auto* fromQ = Box(10, 5);
    table->AddCell(fromQ, TopLeft(), true);
    table->PlaceBefore(p, nullptr, nullptr);
    // With no row given, the current row is the nearest real one before the marker. That is still
    // the first, since the row just added stands after p.
    EXPECT_EQ(table->GetCurrentRow(), first);
    table->AddRow(Row());
    auto* fromP = Box(10, 5);
    table->AddCell(fromP, TopLeft(), true);
    table->Arrange(Geometry::Point());
    // Rows are 5 high and 4 apart, so they start at 0, 9, 18 and 27. The new rows stand in the
    // order of p and q, although q was filled first.
    EXPECT_EQ(fromP->GetOrigin(), Geometry::Point(0, 9));
    EXPECT_EQ(fromQ->GetOrigin(), Geometry::Point(0, 18));
    EXPECT_EQ(last->GetOrigin(), Geometry::Point(0, 27));
    EXPECT_EQ(table->GetSize(), C2DSize(24, 32));

    // A removed marker lets its cell go, which stays the caller's.
    table->RemoveRow(p);
    EXPECT_EQ(firstPlace->GetParent(), nullptr);
    table.reset();
    // Destroying the table lets the remaining marker cells go in the same way, without deleting
    // them, so the deletes below are the first and only ones.
    EXPECT_EQ(secondPlace->GetParent(), nullptr);
    EXPECT_EQ(inRow->GetParent(), nullptr);
    delete firstPlace;
    delete secondPlace;
    delete inRow;
}

} // namespace
} // namespace Orrin::Layout
