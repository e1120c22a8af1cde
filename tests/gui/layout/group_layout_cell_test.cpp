/*
 * Checks where a group puts its children and what size it reports, for rows, columns and stacks.
 * The placement rules run through one table: a factory makes the group, LayOut fills it with boxes
 * and arranges it, and the rectangles are compared in the order the children were added. The other
 * tests work on a group directly and cover flipping, origins, hidden groups, the insertion point,
 * ownership and events. After the first Arrange, a change to a child's options or display, or a
 * removal, lays the group out again by itself.
 */
#include "gui/layout/group_layout_cell.h"

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/layout/layout_test_support.h"

namespace Orrin::Layout {
namespace {

using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;
using Testing::Box;
using Testing::CCounter;

struct SChild
{
    int width;
    int height;
    std::function<void(CLayoutOptions&)> options = nullptr;
    bool hidden = false;
};

// Builds a group over leaf children, lays it out at (100, 100) and returns
// where each child went (position in the group's inner box, and scaled size).
std::vector<C2DRectangle> LayOut(CGroupLayoutCell& group, const std::vector<SChild>& children,
                                 std::vector<ILayoutCell*>* cells = nullptr)
{
    // Keeps the order of adding, so results stay matched to children even when a flipped group
    // places them the other way round.
    std::vector<ILayoutCell*> made;
    for (const SChild& child : children) {
        CLayoutOptions options;
        if (child.options)
            child.options(options);
        auto* box = Box(child.width, child.height);
        box->SetDisplay(!child.hidden);
        // true gives the box to the group, so pointers returned through cells are valid just as
        // long as the group keeps them.
        group.AddCell(box, options, true);
        made.push_back(box);
    }
    group.Arrange(Geometry::Point(100, 100));
    std::vector<C2DRectangle> placed;
    for (ILayoutCell* cell : made)
        placed.emplace_back(cell->GetPosition(), GetScaledSize(cell));
    if (cells)
        *cells = made;
    return placed;
}

// With fit off the group keeps its own size and the children have to share it; with fit on it
// takes the size of its content, so own may be empty.
std::unique_ptr<CGroupLayoutCell> Group(int type, C2DSize own, bool fit, int hMargin = 0, int vMargin = 0,
                                        int spacing = 0)
{
    auto group = std::make_unique<CGroupLayoutCell>(own, hMargin, vMargin, spacing, type);
    group->SetFit(fit);
    return group;
}

// Without it a child is centred vertically, as the stack case shows: 10 high in 16 sits at (16 -
// 10) / 2 = 3.
void Top(CLayoutOptions& options)
{
    options.SetVAlign(Core::Align::kTop);
}

TEST(GroupLayoutCell, PlacesChildrenAsTheCasesSay)
{
    struct SCase
    {
        const char* name;
        std::function<std::unique_ptr<CGroupLayoutCell>()> make;
        std::vector<SChild> children;
        std::vector<C2DRectangle> expected;
    };
    // In the flex rows the free pixels are the row minus the children, 50 - 20 = 30, shared 10 and
    // 20. For 31 the shares are 10.33 and 20.67; the first takes 10 and the fraction is carried
    // on, so the second takes 21. Relative width counts inside the margins: (200 - 2 * 10) * 0.5 =
    // 90. A position is counted from the outer edge, so 30 becomes 30 - 5 = 25 inside a margin of
    // 5, and the next child stands at 25 + 10 + 2 = 37.
    const SCase cases[] = {
        {"spacing flex stretches the gaps to the end",
         [] {
             auto g = Group(kHorizontal, {60, 10}, false, 0, 0, 5);
             // Children and gaps take 3 * 10 + 2 * 5 = 40 of 60. The 20 left go to the two gaps,
             // 10 each, so the children start 10 + 15 = 25 apart.
             g->SetSpacingFlex(1.0);
             return g;
         },
         {{10, 10}, {10, 10}, {10, 10}},
         {{0, 0, 10, 10}, {25, 0, 10, 10}, {50, 0, 10, 10}}},
        {"flex 1 and 2 share 30 free pixels", [] { return Group(kHorizontal, {50, 10}, false); },
         {{10, 10, [](CLayoutOptions& o) { o.SetFlex(1); }}, {10, 10, [](CLayoutOptions& o) { o.SetFlex(2); }}},
         {{0, 0, 20, 10}, {20, 0, 30, 10}}},
        {"a negative flex counts as none, so nearly cancelling flexes stay in the row",
         [] { return Group(kHorizontal, {100, 10}, false); },
         {{10, 10, [](CLayoutOptions& o) { o.SetFlex(1); }},
          {10, 10, [](CLayoutOptions& o) { o.SetFlex(-0.999999f); }}},
         {{0, 0, 90, 10}, {90, 0, 10, 10}}},
        {"only negative flexes: nothing grows or shrinks",
         [] {
             auto g = Group(kHorizontal, {100, 10}, false);
             g->SetSpacingFlex(-1.0);
             return g;
         },
         {{10, 10, [](CLayoutOptions& o) { o.SetFlex(-5); }}, {10, 10, [](CLayoutOptions& o) { o.SetFlex(-1e30f); }}},
         {{0, 0, 10, 10}, {10, 0, 10, 10}}},
        {"shrinking flex keeps each child between nothing and the row",
         [] { return Group(kHorizontal, {10, 10}, false); },
         {{1, 10, [](CLayoutOptions& o) { o.SetFlex(1000); }}, {100, 10, [](CLayoutOptions& o) { o.SetFlex(1); }}},
         {{0, 0, 0, 10}, {0, 0, 10, 10}}},
        {"the carry moves the remainder of 31 forward", [] { return Group(kHorizontal, {51, 10}, false); },
         {{10, 10, [](CLayoutOptions& o) { o.SetFlex(1); }}, {10, 10, [](CLayoutOptions& o) { o.SetFlex(2); }}},
         {{0, 0, 20, 10}, {20, 0, 31, 10}}},
        {"wider content aligned right starts left of the box",
         [] {
             auto g = Group(kHorizontal, {20, 10}, false);
             g->SetInternalHAlign(Core::Align::kRight);
             return g;
         },
         {{30, 10}},
         {{-10, 0, 30, 10}}},
        {"half of a width of 200 inside margins of 10", [] { return Group(kHorizontal, {200, 20}, false, 10, 0); },
         {{5, 20, [](CLayoutOptions& o) { o.SetRelativeWidth(0.5f); }}},
         {{0, 0, 90, 20}}},
        {"a positioned child is measured from the outer edge and the next follow it",
         [] { return Group(kHorizontal, {100, 10}, false, 5, 0, 2); },
         {{10, 10, Top}, {10, 10, [](CLayoutOptions& o) { Top(o), o.SetHPosition(30); }}, {10, 10, Top}},
         {{0, 0, 10, 10}, {25, 0, 10, 10}, {37, 0, 10, 10}}},
        {"flip places the last child first", [] {
             auto g = Group(kHorizontal, {0, 0}, true);
             // The last child starts at 0, the middle one after its 30 pixels, and the first at 30
             // + 20 = 50.
             g->SetFlip(true);
             return g;
         },
         {{10, 10, Top}, {20, 10, Top}, {30, 10, Top}},
         {{50, 0, 10, 10}, {30, 0, 20, 10}, {0, 0, 30, 10}}},
        {"reflow wraps into rows separated by the vertical margin",
         [] {
             auto g = Group(kHorizontal, {100, 0}, false, 0, 4, 10);
             g->SetFitHeight(true);
             // Two children need 40 + 10 + 40 = 90 of the 100; a third would need 140 and wraps.
             // Its row starts at 10 + 4 = 14, since the margin and not the spacing separates rows.
             g->SetReflow(true);
             return g;
         },
         {{40, 10}, {40, 10}, {40, 10}},
         {{0, 0, 40, 10}, {50, 0, 40, 10}, {0, 14, 40, 10}}},
        {"vertical reflow wraps into columns separated by the horizontal margin",
         [] {
             auto g = Group(kVertical, {0, 100}, false, 4, 0, 10);
             g->SetFitWidth(true);
             g->SetReflow(true);
             return g;
         },
         {{10, 40}, {10, 40}, {10, 40}},
         {{0, 0, 10, 40}, {0, 50, 10, 40}, {14, 0, 10, 40}}},
        {"a hidden child keeps no space and sits at the origin", [] { return Group(kHorizontal, {}, true, 0, 0, 1); },
         {{10, 10}, {10, 10, nullptr, true}, {10, 10}},
         {{0, 0, 10, 10}, {0, 0, 10, 10}, {11, 0, 10, 10}}},
        {"a column aligns its children across", [] { return Group(kVertical, {30, 0}, false); },
         {{10, 5, [](CLayoutOptions& o) { o.SetHAlign(Core::Align::kLeft); }},
          {10, 5},
          {10, 5, [](CLayoutOptions& o) { o.SetHAlign(Core::Align::kRight); }}},
         {{0, 0, 10, 5}, {10, 5, 10, 5}, {20, 10, 10, 5}}},
        {"a stack shares by flex on both axes", [] { return Group(kStack, {40, 20}, false, 2, 2); },
         {{10, 10}, {10, 10, [](CLayoutOptions& o) { o.SetFlex(1); }}},
         {{13, 3, 10, 10}, {0, 0, 36, 16}}},
    };
    // In the last cases the hidden child brings no gap either, so the third stands at 10 + 1 = 11.
    // The column centres by default, (30 - 10) / 2 = 10. The flexed child fills the stack's inner
    // box, 40 - 4 by 20 - 4.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = c.make();
        EXPECT_EQ(LayOut(*group, c.children), c.expected);
    }
}

TEST(GroupLayoutCell, FlipAndMeasureAgreeOnTheOrder)
{
    auto group = Group(kHorizontal, {}, true, 0, 0, 3);
    group->SetFlip(true);
    std::vector<ILayoutCell*> cells;
    LayOut(*group, {{10, 10}, {20, 10}}, &cells);
    // 10 + 3 + 20: flipping keeps the spacing in the measured width, and the first child then
    // stands at 23.
    EXPECT_EQ(group->GetSize(), C2DSize(33, 10));
    // The last child ends where the measured content ends.
    EXPECT_EQ(cells[0]->GetPosition().x + 10, 33);
}

TEST(GroupLayoutCell, ChildOriginsAddMarginsScalingAndOffset)
{
    auto group = Group(kHorizontal, {}, true, 3, 4, 0);
    group->SetScaling(2.0);
    group->SetOffset(Core::C2DVector(5, 6));
    std::vector<ILayoutCell*> cells;
    LayOut(*group, {{10, 10}, {10, 10}}, &cells);
    const auto* second = dynamic_cast<CLayoutCell*>(cells[1]);
    // Root scaling 2: margins and position doubled, the offset moved by the
    // scaling above the group (none: ratio 1).
    EXPECT_EQ(second->GetOrigin(), Geometry::Point(100 + (3 + 10) * 2 + 5, 100 + 4 * 2 + 6));
    // The first child has position 0, so just the doubled margins and the offset remain: (111,
    // 114), against (131, 114) for the second.
    EXPECT_EQ(dynamic_cast<CLayoutCell*>(cells[0])->GetOrigin(), Geometry::Point(100 + 6 + 5, 100 + 8 + 6));
}

TEST(GroupLayoutCell, ANotDisplayedGroupSendsAllChildrenToTheOrigin)
{
    auto group = Group(kHorizontal, {}, true);
    std::vector<Testing::CSpyGroup*> cells;
    for (int i = 0; i < 2; ++i) {
        auto* cell = new Testing::CSpyGroup(10, 10, 0, 0, 0, kHorizontal);
        cell->SetFit(false);
        cell->SetDisplay(i == 0);
        group->AddCell(cell, CLayoutOptions(), true);
        cells.push_back(cell);
    }
    group->Arrange(Geometry::Point(100, 100));
    EXPECT_EQ(cells[0]->lastOrigin, Geometry::Point(100, 100));
    EXPECT_EQ(cells[1]->lastOrigin, Geometry::Point(0, 0));
    cells[1]->SetDisplay(true);
    // The cell has to be away from zero first; otherwise the zeros checked below could be left
    // over from its hidden state.
    ASSERT_EQ(cells[1]->GetPosition(), C2DPoint(10, 0));
    group->SetDisplay(false);
    group->Relayout();
    for (Testing::CSpyGroup* cell : cells) {
        EXPECT_EQ(cell->lastPosition, C2DPoint(0, 0));
        EXPECT_EQ(cell->lastOrigin, Geometry::Point(0, 0));
    }
}

TEST(GroupLayoutCell, EmptyGroupsMeasureTheirMargins)
{
    struct SCase
    {
        int type;
        C2DSize expected;
    };
    // An empty row counts its horizontal margins, 2 * 3 = 6, an empty column its vertical ones, 2
    // * 4 = 8, and a stack none. The spacing of 9 adds nothing without children.
    for (const SCase& c : {SCase{kHorizontal, {6, 0}}, SCase{kVertical, {0, 8}}, SCase{kStack, {0, 0}}}) {
        SCOPED_TRACE(c.type);
        CGroupLayoutCell group(0, 0, 3, 4, 9, c.type);
        group.Arrange(Geometry::Point());
        EXPECT_EQ(group.GetSize(), c.expected);
    }
}

TEST(GroupLayoutCell, OptionsChangesLayTheGroupOutAgain)
{
    CGroupLayoutCell group(0, 0, 0, 0, 0, kHorizontal);
    auto* first = Box(10, 10);
    auto* second = Box(10, 10);
    group.AddCell(first, CLayoutOptions(), true);
    // The returned options are the ones the group uses, so changing them moves the child at once,
    // without another Arrange. The size follows: 40 + 10 = 50.
    ILayoutOptions* options = group.AddCell(second, CLayoutOptions(), true);
    group.Arrange(Geometry::Point());
    ASSERT_NE(options, nullptr);
    options->SetHPosition(40);
    EXPECT_EQ(second->GetPosition(), C2DPoint(40, 0));
    EXPECT_EQ(group.GetSize(), C2DSize(50, 10));
}

TEST(GroupLayoutCell, InsertionPointPlacesNewChildren)
{
    CGroupLayoutCell group(0, 0, 0, 0, 0, kHorizontal);
    EXPECT_EQ(group.AddCell(nullptr, CLayoutOptions(), true), nullptr);
    auto* a = Box(1, 1);
    auto* b = Box(2, 1);
    auto* c = Box(4, 1);
    group.AddCell(a, CLayoutOptions(), true);
    group.AddCell(c, CLayoutOptions(), true);
    // Adding moves the insertion point to the new cell, so plain adds go to the end. Set to a, the
    // point puts b between a and c; null means the front, as the next test uses.
    EXPECT_EQ(group.GetInsertionPoint(), c);
    group.SetInsertionPoint(a);
    group.AddCell(b, CLayoutOptions(), true);
    EXPECT_EQ(group.GetInsertionPoint(), b);
    group.SetInsertionPoint(nullptr);
    EXPECT_EQ(group.GetInsertionPoint(), nullptr);
    group.Arrange(Geometry::Point());
    EXPECT_EQ(b->GetPosition(), C2DPoint(1, 0));
    EXPECT_EQ(c->GetPosition(), C2DPoint(3, 0));
    // The point was null before the removal and is on c after it. c moves from 3 to 1 with no
    // Arrange.
    group.RemoveCell(b, true);
    EXPECT_EQ(group.GetChildCount(), 2);
    EXPECT_EQ(group.GetInsertionPoint(), c);
    EXPECT_EQ(c->GetPosition(), C2DPoint(1, 0));
}

// A cell added twice (a caller's mistake) is found where it first stands in
// the row, as before the row kept an index: the index gave the copy added
// first, wherever it stood.
TEST(GroupLayoutCell, ACellAddedTwiceIsFoundWhereItFirstStands)
{
    CGroupLayoutCell group(0, 0, 0, 0, 0, kHorizontal);
    std::unique_ptr<CGroupLayoutCell> a(Box(10, 10));
    std::unique_ptr<CGroupLayoutCell> b(Box(20, 10));
    std::unique_ptr<CGroupLayoutCell> c(Box(40, 10));
    group.AddCell(a.get(), CLayoutOptions(), false);
    group.AddCell(b.get(), CLayoutOptions(), false);
    group.SetInsertionPoint(nullptr);
    group.AddCell(a.get(), CLayoutOptions(), false); // a a b
    // The last add left the point on a, so going to b first makes the next call a real change,
    // which must pick the front copy.
    group.SetInsertionPoint(b.get());
    group.SetInsertionPoint(a.get());
    group.AddCell(c.get(), CLayoutOptions(), false); // a c a b
    group.Arrange(Geometry::Point(0, 0));
    EXPECT_EQ(c->GetPosition().x, 10);
    group.RemoveCell(a.get(), false); // c a b
    group.Arrange(Geometry::Point(0, 0));
    EXPECT_EQ(c->GetPosition().x, 0);
    EXPECT_EQ(b->GetPosition().x, 50);
    group.RemoveCell(a.get(), false); // c b
    group.SetInsertionPoint(c.get());
    group.AddCell(a.get(), CLayoutOptions(), false); // c a b
    group.Arrange(Geometry::Point(0, 0));
    EXPECT_EQ(a->GetPosition().x, 40);
    EXPECT_EQ(b->GetPosition().x, 50);
    // The group is declared before the cells and destroyed after them, so they are taken out while
    // they still exist.
    for (auto* cell : {a.get(), b.get(), c.get()})
        group.RemoveCell(cell, false);
    EXPECT_EQ(group.GetChildCount(), 0);
}

TEST(GroupLayoutCell, ARemovedChildForgetsItsGroup)
{
    auto group = std::make_unique<CGroupLayoutCell>(0, 0, 0, 0, 0, kHorizontal);
    std::unique_ptr<CGroupLayoutCell> kept(Box(10, 10));
    std::unique_ptr<CGroupLayoutCell> other(Box(10, 10));
    group->AddCell(kept.get(), CLayoutOptions(), false);
    group->AddCell(other.get(), CLayoutOptions(), false);
    ASSERT_EQ(kept->GetParent(), group.get());
    kept->RemoveFromParent();
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_EQ(kept->GetOptions(), nullptr);
    // Removed without asking the child: its options went with the element.
    group->RemoveCell(other.get(), true);
    EXPECT_EQ(other->GetParent(), nullptr);
    EXPECT_EQ(other->GetOptions(), nullptr);
    other->SetFixedWidth(C2DSize(30, 0));
    group->AddCell(kept.get(), CLayoutOptions(), false);
    // Destroying the group with kept still inside must clear the child's parent, or the width
    // change below would reach for a deleted group.
    group.reset();
    EXPECT_EQ(kept->GetParent(), nullptr);
    kept->SetFixedWidth(C2DSize(20, 0));
    EXPECT_EQ(kept->GetSize().width, 20);
}

TEST(GroupLayoutCell, ChildrenTellTheirChangesOnceAfterTheGroupIsPlaced)
{
    CGroupLayoutCell group(100, 10, 0, 0, 0, kHorizontal);
    group.SetFit(false);
    auto* child = Box(10, 10);
    CLayoutOptions options;
    options.SetFlex(1);
    group.AddCell(child, options, true);
    group.Arrange(Geometry::Point());
    // Registered after the first Arrange, so growing from 10 to 100 is not counted; the one event
    // is for going from 100 to 50.
    CCounter sized;
    child->GetSizeChangedEventProvider().AddListener(&sized);
    group.SetOwnWidth(50);
    EXPECT_EQ(child->GetSize(), C2DSize(50, 10));
    EXPECT_EQ(sized.count, 1);
    // sized is destroyed before the group that owns child, so it is taken off while both exist.
    child->GetSizeChangedEventProvider().RemoveListener(&sized);
}

TEST(GroupLayoutCell, ClearDeletesOwnedChildrenAndShrinks)
{
    CGroupLayoutCell group(0, 0, 1, 1, 0, kHorizontal);
    std::unique_ptr<CGroupLayoutCell> notOwned(Box(10, 10));
    group.AddCell(Box(10, 10), CLayoutOptions(), true);
    group.AddCell(notOwned.get(), CLayoutOptions(), false);
    group.Arrange(Geometry::Point());
    EXPECT_EQ(group.GetSize(), C2DSize(22, 12));
    group.Clear();
    EXPECT_EQ(group.GetChildCount(), 0);
    // The two margins of 1 remain as width and the height is 0, as for the empty row above. With
    // both children the width was 1 + 10 + 10 + 1 = 22.
    EXPECT_EQ(group.GetSize(), C2DSize(2, 0));
    EXPECT_EQ(notOwned->GetParent(), nullptr);
}

} // namespace
} // namespace Orrin::Layout
