/*
 * Lays children out in a line, on top of each other or in wrapped lines, in two phases.
 * MeasureContent walks the shown children to find the content size; ArrangeAt then applies
 * relative sizes, shares out free space by flex, measures again where needed and places the
 * children. Both phases share m_contentSize and m_effectiveSpacing, so arranging relies on an
 * earlier measurement. The rest keeps the child list, the lookup map and the insertion point in
 * step. Iterators and option addresses are held across changes, so the container must not move its
 * elements.
 */
#include "gui/layout/group_layout_cell.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "graphics/bitmap_conversions.h"

namespace Orrin::Layout {

using Graphics::RoundToPixels;

namespace {

// The layout code is written once for the main axis; these pick the
// component along it or across it.
int& Along(Core::C2DSize& size, bool horizontal)
{
    return horizontal ? size.width : size.height;
}
int Along(const Core::C2DSize& size, bool horizontal)
{
    return horizontal ? size.width : size.height;
}
int& Across(Core::C2DSize& size, bool horizontal)
{
    return horizontal ? size.height : size.width;
}
int Across(const Core::C2DSize& size, bool horizontal)
{
    return horizontal ? size.height : size.width;
}
int& Along(Core::C2DPoint& point, bool horizontal)
{
    return horizontal ? point.x : point.y;
}
int& Across(Core::C2DPoint& point, bool horizontal)
{
    return horizontal ? point.y : point.x;
}
bool IsPositionSet(const CLayoutOptions& options, bool horizontal)
{
    return horizontal ? options.IsHPositionSet() : options.IsVPositionSet();
}
int PositionOf(const CLayoutOptions& options, bool horizontal)
{
    return horizontal ? options.GetHPosition() : options.GetVPosition();
}
bool IsShown(const CLayoutCell::CLayoutElement& element)
{
    return element.cell && element.cell->IsDisplayed();
}

// Whether a child takes a place; one that is not displayed is parked at the
// origin instead.
bool TakesPlace(CLayoutCell::CLayoutElement& element)
{
    if (!element.cell)
        return false;
    if (element.cell->IsDisplayed())
        return true;
    element.cell->ArrangeAt(Geometry::Point(0.0, 0.0), Core::C2DPoint(0, 0));
    return false;
}

// The whole-pixel gap after a child. The fraction rounded off is carried to
// the next gap, so that the gaps add up to the spacing.
int NextGap(double spacing, double& carry)
{
    // With spacing 3.3 the gaps are 3, 4 and 3, while the carry goes 0.3, -0.4, -0.1. Each pass
    // starts with a carry of 0, so measuring and placing a line get the same gaps.
    const double advance = carry + spacing;
    const int gap = RoundToPixels(advance);
    carry = advance - gap;
    return gap;
}

// The room a child needs along one axis: its size with the margin on either
// side, or from the edge to its set position, its size and one margin.
int RoomAlong(const CLayoutCell::CLayoutElement& element, const Core::C2DSize& measured, bool horizontal,
              int margin)
{
    // A set position counts from the outer edge and so replaces the leading margin. Size 50 with
    // margin 10 needs 70; at position 30 it needs 30 + 50 + 10 = 90.
    const int size = Along(measured, horizontal);
    return IsPositionSet(element.options, horizontal) ? PositionOf(element.options, horizontal) + size + margin
                                                      : size + 2 * margin;
}

} // namespace

CGroupLayoutCell::CGroupLayoutCell(int width, int height, int hMargin, int vMargin, int spacing, int type)
    : CGroupLayoutCell(Core::C2DSize(width, height), hMargin, vMargin, spacing, type)
{
}

CGroupLayoutCell::CGroupLayoutCell(const Core::C2DSize& ownSize, int hMargin, int vMargin, int spacing, int type)
    : CBaseGroupLayoutCell(ownSize, hMargin, vMargin), m_insertionPoint(m_children.end()), m_spacing(spacing),
      m_effectiveSpacing(spacing), m_layoutType(type)
{
}

CGroupLayoutCell::~CGroupLayoutCell()
{
    for (CLayoutElement& element : m_children)
        DetachChild(element, true);
}

template <typename F>
void CGroupLayoutCell::ForEachElement(F&& visit)
{
    // Flipping reverses the walk only. The stored order, which Find and the insertion point use,
    // stays as it is. Measuring, flex and placing all walk through here and so agree on the order.
    if (m_flip) {
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
            visit(*it);
    } else {
        for (CLayoutElement& element : m_children)
            visit(element);
    }
}

void CGroupLayoutCell::DetachChild(CLayoutElement& element, bool deleteOwned)
{
    element.options.GetChangedEventProvider().RemoveListener(&m_updateCommand);
    if (!element.cell)
        return;
    if (element.owned && deleteOwned) {
        delete element.cell;
    } else {
        // A child that outlives its element must not keep pointers into it.
        element.cell->SetParent(nullptr, nullptr);
    }
    element.cell = nullptr;
}

CGroupLayoutCell::CElements::iterator CGroupLayoutCell::Find(const ILayoutCell* cell)
{
    const auto found = m_positions.find(cell);
    if (found == m_positions.end())
        return m_children.end();
    if (found->second.count == 1)
        return found->second.element;
    // A cell added more than once is found where it first stands in the row.
    return FindInRow(cell);
}

CGroupLayoutCell::CElements::iterator CGroupLayoutCell::FindInRow(const ILayoutCell* cell)
{
    return std::find_if(m_children.begin(), m_children.end(),
                        [cell](const CLayoutElement& element) { return element.cell == cell; });
}

ILayoutOptions* CGroupLayoutCell::AddCell(ILayoutCell* cell, const CLayoutOptions& options, bool owned)
{
    if (!cell)
        return nullptr;
    // The element goes in front of m_insertionPoint, which keeps its place, so cells added one
    // after another stand in the order of the calls.
    auto it = m_children.emplace(m_insertionPoint, cell, options, owned);
    ++m_positions.try_emplace(cell, SPosition{it, 0}).first->second.count;
    ++m_count;
    // The cell gets the address of the options stored in the element, the same one that is
    // returned; it holds only until the element is removed.
    cell->SetParent(this, &it->options);
    UpdateLayout();
    it->options.GetChangedEventProvider().AddListener(&m_updateCommand);
    return &it->options;
}

void CGroupLayoutCell::RemoveCell(ILayoutCell* cell, bool deleteOwned)
{
    // The insertion point may be the element about to be erased, so it returns to the end first,
    // also when the cell is not found.
    m_insertionPoint = m_children.end();
    const auto it = Find(cell);
    if (!cell || it == m_children.end())
        return;
    DetachChild(*it, deleteOwned);
    m_children.erase(it);
    const auto position = m_positions.find(cell);
    // Back at one occurrence, the stored iterator may be the one just erased, so it is looked up
    // again. With two or more left it may be stale, but Find does not use it then.
    if (--position->second.count == 0)
        m_positions.erase(position);
    else if (position->second.count == 1)
        position->second.element = FindInRow(cell);
    --m_count;
    UpdateLayout();
}

// New cells go after `cell`; null means the front, and a cell that is not here means the end. In a
// row A, B, C, choosing A and adding X gives A, X, B, C. GetInsertionPoint then returns X, so the
// next cell follows X.
void CGroupLayoutCell::SetInsertionPoint(ILayoutCell* cell)
{
    if (cell == GetInsertionPoint())
        return;
    if (!cell) {
        m_insertionPoint = m_children.begin();
        return;
    }
    const auto it = Find(cell);
    m_insertionPoint = it == m_children.end() ? it : std::next(it);
}

void CGroupLayoutCell::SetInsertionPointBefore(const ILayoutCell* cell)
{
    // Null means the end here, whereas it means the front in SetInsertionPoint.
    m_insertionPoint = cell != nullptr ? Find(cell) : m_children.end();
}

ILayoutCell* CGroupLayoutCell::GetInsertionPoint() const
{
    if (m_children.empty() || m_insertionPoint == m_children.begin())
        return nullptr;
    return std::prev(CElements::const_iterator(m_insertionPoint))->cell;
}

void CGroupLayoutCell::Clear()
{
    for (CLayoutElement& element : m_children) {
        if (element.cell)
            element.cell->Clear();
        DetachChild(element, true);
    }
    m_children.clear();
    m_positions.clear();
    m_count = 0;
    m_insertionPoint = m_children.end();
    UpdateLayout();
}

void CGroupLayoutCell::UpdateVisibility()
{
    for (CLayoutElement& element : m_children)
        if (element.cell)
            element.cell->UpdateVisibility();
    CBaseGroupLayoutCell::UpdateVisibility();
}

void CGroupLayoutCell::EnableLayout(bool enable, bool update)
{
    // Children are switched without an update, so that only the call for the group itself at the
    // end can ask for one.
    for (CLayoutElement& element : m_children)
        if (element.cell)
            element.cell->EnableLayout(enable, false);
    CBaseGroupLayoutCell::EnableLayout(enable, update);
}

bool CGroupLayoutCell::EnableEvents(bool enable)
{
    for (CLayoutElement& element : m_children)
        if (element.cell)
            element.cell->EnableEvents(enable);
    return CBaseGroupLayoutCell::EnableEvents(enable);
}

void CGroupLayoutCell::SetSpacing(int spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    UpdateLayout();
}

void CGroupLayoutCell::SetSpacingFlex(double flex)
{
    // The negated comparison also catches NaN, for which flex > 0 is false. An infinite flex would
    // spoil the shares in ApplyFlex.
    if (!(flex > 0) || !std::isfinite(flex))
        flex = 0;
    if (flex == m_spacingFlex)
        return;
    m_spacingFlex = flex;
    UpdateLayout();
}

void CGroupLayoutCell::SetLayoutType(int type)
{
    if (type == m_layoutType)
        return;
    m_layoutType = type;
    UpdateLayout();
}

void CGroupLayoutCell::SetReflow(bool reflow)
{
    if (reflow == m_reflow)
        return;
    m_reflow = reflow;
    UpdateLayout();
}

void CGroupLayoutCell::SetFlip(bool flip)
{
    if (flip == m_flip)
        return;
    m_flip = flip;
    UpdateLayout();
}

// Measuring

void CGroupLayoutCell::MeasureContent(bool reset)
{
    // ApplyFlex may have changed the spacing, and a fresh measurement starts from the set value.
    // The measurement after ApplyFlex passes false, since the changed gaps then belong to the
    // content.
    if (reset)
        m_effectiveSpacing = m_spacing;
    const bool stack = m_layoutType == kStack;
    const bool horizontal = m_layoutType == kHorizontal;
    if (stack)
        MeasureStack(reset);
    else if (m_reflow)
        MeasureReflow(horizontal, reset);
    else
        MeasureLine(horizontal, reset);
}

void CGroupLayoutCell::MeasureLine(bool horizontal, bool reset)
{
    const int mainMargin = horizontal ? m_hMargin : m_vMargin;
    const int crossMargin = horizontal ? m_vMargin : m_hMargin;
    // The run counts from the outer edge, so it starts with the margin. Margin 10, children of 50
    // and 30 and spacing 5 give 10 + 50 + 5 + 30 + 5 = 100; dropping the last gap and adding the
    // far margin makes 105.
    int run = mainMargin;
    double carry = 0.0;
    int tallest = 0;
    int count = 0;
    int gap = 0;
    ForEachElement([&](CLayoutElement& element) {
        if (!IsShown(element))
            return;
        const Core::C2DSize measured = MeasureChild(element, reset);
        const int end = (IsPositionSet(element.options, horizontal) ? PositionOf(element.options, horizontal) : run) +
                        Along(measured, horizontal);
        gap = NextGap(m_effectiveSpacing, carry);
        run = end + gap;
        tallest = std::max(tallest, RoomAlong(element, measured, !horizontal, crossMargin));
        ++count;
    });
    Core::C2DSize content;
    Along(content, horizontal) = count ? run - gap + mainMargin : 2 * mainMargin;
    Across(content, horizontal) = count ? tallest : 0;
    m_contentSize = content;
}

void CGroupLayoutCell::MeasureStack(bool reset)
{
    // Children lie over each other, so the neediest one decides, on each axis separately. A stack
    // with nothing shown measures 0 by 0, without margins.
    Core::C2DSize content;
    ForEachElement([&](CLayoutElement& element) {
        if (!IsShown(element))
            return;
        const Core::C2DSize measured = MeasureChild(element, reset);
        for (const bool horizontal : {true, false}) {
            const int need = RoomAlong(element, measured, horizontal, horizontal ? m_hMargin : m_vMargin);
            Along(content, horizontal) = std::max(Along(content, horizontal), need);
        }
    });
    m_contentSize = content;
}

void CGroupLayoutCell::MeasureReflow(bool horizontal, bool reset)
{
    const int mainMargin = horizontal ? m_hMargin : m_vMargin;
    const int crossMargin = horizontal ? m_vMargin : m_hMargin;
    const bool fit = horizontal ? m_fitWidth : m_fitHeight;
    const bool fixed = horizontal ? m_fixedWidth : m_fixedHeight;
    int limit;
    // Chooses the length at which lines wrap. If the length follows the content or is fixed, a
    // maximum that is not negative applies, otherwise the current size. A relative length takes
    // the current size, and the own size serves the remaining case.
    if (fit || fixed) {
        const int maximum = Along(m_maxSize, horizontal);
        limit = maximum >= 0 ? maximum : Along(m_size, horizontal);
    } else if (m_options && (horizontal ? m_options->GetRelativeWidth() : m_options->GetRelativeHeight()) >= 0) {
        limit = Along(m_size, horizontal);
    } else {
        limit = Along(m_ownSize, horizontal);
    }
    limit -= 2 * mainMargin;

    int contentMain = 0;
    int contentCross = 0;
    int run = 0;
    int rowCross = 0;
    double carry = 0.0;
    int countInRow = 0;
    int gap = 0;
    ForEachElement([&](CLayoutElement& element) {
        if (!IsShown(element))
            return;
        const Core::C2DSize measured = MeasureChild(element, reset);
        const int main = Along(measured, horizontal);
        const bool positioned = IsPositionSet(element.options, horizontal);
        int end;
        // The first child of a line is taken even when it is longer than the limit, so a child
        // that is too long still gets a line.
        if (countInRow > 0 && run + main <= limit) {
            end = (positioned ? PositionOf(element.options, horizontal) : run) + main;
        } else {
            // Closes the previous line without its trailing gap. With limit 100, spacing 10, cross
            // margin 5 and three children of 40 by 20, the first line ends at 90. The third child
            // would reach 140 and wraps, so the cross size is 20 + 5 + 20 plus the outer margins.
            contentMain = std::max(contentMain, run - gap);
            end = (positioned ? PositionOf(element.options, horizontal) : 0) + main;
            contentCross += rowCross + (countInRow > 0 ? crossMargin : 0);
            rowCross = 0;
            countInRow = 0;
        }
        gap = NextGap(m_effectiveSpacing, carry);
        run = end + gap;
        const int need = IsPositionSet(element.options, !horizontal)
                             ? Across(measured, horizontal) + PositionOf(element.options, !horizontal) + crossMargin
                             : Across(measured, horizontal);
        rowCross = std::max(rowCross, need);
        ++countInRow;
    });
    // The loop does not close the last line, so its gap is taken off here and its size joins the
    // totals below.
    if (countInRow > 0)
        run -= gap;
    Core::C2DSize content;
    Along(content, horizontal) = std::max(contentMain, run) + 2 * mainMargin;
    Across(content, horizontal) = contentCross + rowCross + 2 * crossMargin;
    m_contentSize = content;
}

// Arranging

void CGroupLayoutCell::ArrangeAt(const Geometry::Point& origin, const Core::C2DPoint& position)
{
    if (!IsDisplayedInTree()) {
        for (CLayoutElement& element : m_children)
            if (element.cell)
                element.cell->ArrangeAt(Geometry::Point(0.0, 0.0), Core::C2DPoint(0, 0));
        return;
    }
    m_origin = origin;
    SetPosition(position, true);

    // The children's events wait until the whole group is placed.
    std::vector<std::pair<ILayoutCell*, bool>> suspended;
    suspended.reserve(m_children.size());
    // The result of EnableEvents is kept as whether to switch the child on again, so a child that
    // was already silent stays silent.
    ForEachElement([&](CLayoutElement& element) {
        if (element.cell)
            suspended.emplace_back(element.cell, element.cell->EnableEvents(false));
    });

    const bool horizontal = m_layoutType == kHorizontal;
    const bool stack = m_layoutType == kStack;
    double flexTotal = m_spacingFlex;
    bool remeasure = false;
    ForEachElement([&](CLayoutElement& element) {
        if (!element.cell)
            return;
        const bool shown = element.cell->IsDisplayed();
        const double flex = element.options.GetFlex();
        // Along a line the flexes add up, as the children divide the free space. In a stack each
        // child can use all of it, so the largest flex is the measure.
        if (shown)
            flexTotal = stack ? std::max(flexTotal, flex) : flexTotal + flex;
        const Core::C2DSize scaled = GetScaledSize(element.cell);
        Core::C2DSize wanted = scaled;
        if (element.options.GetRelativeWidth() >= 0) {
            // Truncating keeps the parts from outgrowing the whole: two halves of 101 get 50 each.
            wanted.width = TruncateToPixels((m_size.width - 2 * m_hMargin) * double(element.options.GetRelativeWidth()));
            // Needed even when the size does not change: MeasureChild counted the minimum for a
            // relative dimension, so m_contentSize has to be taken again from the current sizes.
            remeasure = remeasure || horizontal || stack;
        }
        if (element.options.GetRelativeHeight() >= 0) {
            wanted.height =
                TruncateToPixels((m_size.height - 2 * m_vMargin) * double(element.options.GetRelativeHeight()));
            remeasure = remeasure || m_layoutType == kVertical || stack;
        }
        if (wanted != scaled) {
            SetScaledSize(element.cell, wanted);
            remeasure = remeasure || shown;
        }
    });
    // ApplyFlex works out the free space from m_contentSize, so this comes first.
    if (remeasure)
        MeasureContent(false);
    // A total of 0 would divide by zero in ApplyFlex, and reflow leaves flex to the lines built in
    // PlaceReflow. Measuring again gives PlaceLine the content size it aligns by.
    if (flexTotal != 0 && !m_reflow && ApplyFlex(flexTotal))
        MeasureContent(false);

    if (stack)
        PlaceStack(origin);
    else if (m_reflow)
        PlaceReflow(origin, horizontal);
    else
        PlaceLine(origin, horizontal);

    for (const auto& [cell, enabled] : suspended)
        if (enabled)
            cell->EnableEvents(true);
}

bool CGroupLayoutCell::ApplyFlex(double flexTotal)
{
    bool changed = false;
    if (m_layoutType == kStack) {
        ForEachElement([&](CLayoutElement& element) {
            if (!IsShown(element) || element.options.GetFlex() == 0)
                return;
            // The child goes its share of the way from its size to the inner size, on both axes.
            // With inner width 200, width 100, flex 1 and a total of 2, it grows by 50 to 150.
            const double share = element.options.GetFlex() / flexTotal;
            const Core::C2DSize scaled = GetScaledSize(element.cell);
            const int innerWidth = std::max(m_size.width - 2 * m_hMargin, 0);
            const int innerHeight = std::max(m_size.height - 2 * m_vMargin, 0);
            Core::C2DSize grown = scaled;
            grown.width = std::clamp(grown.width + RoundToPixels((innerWidth - scaled.width) * share), 0, innerWidth);
            grown.height =
                std::clamp(grown.height + RoundToPixels((innerHeight - scaled.height) * share), 0, innerHeight);
            if (grown != scaled) {
                SetScaledSize(element.cell, grown);
                changed = true;
            }
        });
        return changed;
    }
    const bool horizontal = m_layoutType == kHorizontal;
    const int extent = Along(m_size, horizontal);
    const int content = Along(m_contentSize, horizontal);
    if (extent == content)
        return false;
    // Negative when the content is larger: flex then shrinks.
    const double perUnit = (extent - content) / flexTotal;
    const int inner = std::max(extent - 2 * (horizontal ? m_hMargin : m_vMargin), 0);
    double carry = 0.0;
    int count = 0;
    ForEachElement([&](CLayoutElement& element) {
        if (!IsShown(element))
            return;
        ++count;
        const double flex = element.options.GetFlex();
        if (flex == 0)
            return;
        // The carry hands what rounding left over to the next child: 100 free pixels for three
        // children of flex 1 grow them by 33, 34 and 33.
        const double share = flex * perUnit + carry;
        const int grow = RoundToPixels(share);
        carry = share - grow;
        const Core::C2DSize scaled = GetScaledSize(element.cell);
        Core::C2DSize grown = scaled;
        // Shares are a part of the free space, but rounding and shrinking
        // must still not take a child outside its group.
        Along(grown, horizontal) = std::clamp(Along(grown, horizontal) + grow, 0, inner);
        if (grown != scaled) {
            SetScaledSize(element.cell, grown);
            changed = true;
        }
    });
    // The spacing's share is split over the gaps between shown children; fractions may stay, since
    // NextGap rounds later. A share of 50 with three children widens both gaps by 25. A single
    // child has no gap to widen.
    if (count - 1 > 0 && m_spacingFlex != 0) {
        m_effectiveSpacing = (m_spacingFlex * perUnit + carry) / (count - 1) + m_effectiveSpacing;
        changed = true;
    }
    return changed;
}

int CGroupLayoutCell::AlignedPosition(const CLayoutElement& element, bool horizontal, int extent) const
{
    const int margin = horizontal ? m_hMargin : m_vMargin;
    // Results are relative to the inner box, and GetChildOrigin adds the margin again. Values that
    // count from the outer edge therefore lose the margin here.
    const int base = -margin;
    if (IsPositionSet(element.options, horizontal))
        return base + PositionOf(element.options, horizontal);
    const int own = Along(m_size, horizontal);
    // Own size 200, child 50 and margin 10 give 0 for left, 130 for right and 65 for any other
    // value, which centres. Both axes are tested against the same constants, so the vertical
    // values have to match the horizontal ones.
    switch (horizontal ? element.options.GetHAlign() : element.options.GetVAlign()) {
    case Core::Align::kLeft:
        return 0;
    case Core::Align::kRight:
        return own - extent - 2 * margin;
    default:
        return base + (own - extent) / 2;
    }
}

void CGroupLayoutCell::PlaceLine(const Geometry::Point& origin, bool horizontal)
{
    const double scale = GetGlobalScaling();
    const int extent = Along(m_size, horizontal);
    const int content = Along(m_contentSize, horizontal);
    const int internal = horizontal ? m_internalHAlign : m_internalVAlign;
    const int base = -(horizontal ? m_hMargin : m_vMargin);
    int x = 0;
    // Spare space goes before the first child: with 300 for a content of 200 the line starts at
    // 100 for right and at 50 for centre. Content larger than the cell makes the start negative.
    if (extent != content) {
        if (internal == Core::Align::kRight)
            x += extent - content;
        else if (internal == Core::Align::kHCenter)
            x += (extent - content) / 2;
    }
    double carry = 0.0;
    ForEachElement([&](CLayoutElement& element) {
        if (!TakesPlace(element))
            return;
        if (IsPositionSet(element.options, horizontal))
            x = base + PositionOf(element.options, horizontal);
        const Core::C2DSize scaled = GetScaledSize(element.cell);
        Core::C2DPoint position;
        Along(position, horizontal) = x;
        Across(position, horizontal) = AlignedPosition(element, !horizontal, Across(scaled, horizontal));
        element.cell->ArrangeAt(GetChildOrigin(*this, origin, position, scale), position);
        // The size is read after ArrangeAt, so if arranging changed it, the next child starts
        // after the new end.
        x = Along(position, horizontal) + Along(GetScaledSize(element.cell), horizontal) +
            NextGap(m_effectiveSpacing, carry);
    });
}

void CGroupLayoutCell::PlaceStack(const Geometry::Point& origin)
{
    const double scale = GetGlobalScaling();
    ForEachElement([&](CLayoutElement& element) {
        if (!element.cell)
            return;
        const Core::C2DSize scaled = GetScaledSize(element.cell);
        const Core::C2DPoint position(AlignedPosition(element, true, scaled.width),
                                      AlignedPosition(element, false, scaled.height));
        element.cell->ArrangeAt(GetChildOrigin(*this, origin, position, scale), position);
    });
}

void CGroupLayoutCell::PlaceReflow(const Geometry::Point& origin, bool horizontal)
{
    const double scale = GetGlobalScaling();
    // The lines are groups of this group's type inside a group of the other
    // direction, so flex and internal alignment work within each line. The
    // lines take the width the content was measured against: the current
    // size, also when the size follows the content.
    CGroupLayoutCell lines(m_size, m_hMargin, m_vMargin, horizontal ? m_vMargin : m_hMargin,
                           horizontal ? kVertical : kHorizontal);
    // Layout stays off while the temporary tree is built; Relayout below does the work once it is
    // complete.
    lines.EnableLayout(false, false);
    lines.m_size = m_size;
    lines.m_fitWidth = false;
    lines.m_fitHeight = false;
    lines.m_internalHAlign = m_internalHAlign;
    lines.m_internalVAlign = m_internalVAlign;
    const int limit = Along(lines.m_size, horizontal) - 2 * (horizontal ? m_hMargin : m_vMargin);

    struct SPlaced
    {
        ILayoutCell* child;
        CGroupLayoutCell* wrapper;
        CGroupLayoutCell* line;
    };
    std::vector<SPlaced> placed;
    CGroupLayoutCell* line = nullptr;
    int x = 0;
    double carry = 0.0;
    ForEachElement([&](CLayoutElement& element) {
        if (!TakesPlace(element))
            return;
        const Core::C2DSize scaled = GetScaledSize(element.cell);
        // The wrapper stands in for the child with the same size. AddCell on the child itself
        // would replace its parent and options with those of a temporary group.
        auto* wrapper = new CGroupLayoutCell(scaled, 0, 0, 0, m_layoutType);
        wrapper->EnableLayout(false, false);
        wrapper->m_fitWidth = false;
        wrapper->m_fitHeight = false;
        // This is the wrapping rule of MeasureReflow. Changing it in one place needs the same
        // change in the other, or the measured size no longer matches the lines.
        if (!line || x + Along(scaled, horizontal) > limit) {
            Core::C2DSize own;
            Along(own, horizontal) = limit;
            line = new CGroupLayoutCell(own, 0, 0, m_spacing, m_layoutType);
            line->EnableLayout(false, false);
            (horizontal ? line->m_fitWidth : line->m_fitHeight) = false;
            line->m_spacingFlex = m_spacingFlex;
            line->m_internalHAlign = m_internalHAlign;
            line->m_internalVAlign = m_internalVAlign;
            // The lines group owns the line and the line owns its wrappers, so the tree is gone
            // when the function returns. The real children are not part of it.
            lines.AddCell(line, CLayoutOptions(), true);
            x = 0;
        }
        line->AddCell(wrapper, element.options, true);
        if (IsPositionSet(element.options, horizontal))
            x = PositionOf(element.options, horizontal);
        x = x + Along(scaled, horizontal) + NextGap(m_effectiveSpacing, carry);
        placed.push_back({element.cell, wrapper, line});
    });
    lines.Relayout();
    // The size is copied back first, as flex may have changed the wrapper. The line has no
    // margins, so its position plus the wrapper's is the place in this group's inner box: a
    // wrapper at (50, 0) in a line at (0, 25) gives (50, 25).
    for (const SPlaced& item : placed) {
        SetScaledSize(item.child, GetScaledSize(item.wrapper));
        Core::C2DPoint position = item.wrapper->GetPosition();
        position += item.line->GetPosition();
        item.child->ArrangeAt(GetChildOrigin(*this, origin, position, scale), position);
    }
}

} // namespace Orrin::Layout
