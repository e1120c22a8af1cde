/*
 * Lays out cells in rows whose columns share their widths, and owns the row objects. New rows go
 * in at m_rowInsertionPoint and new cells at m_cellInsertionPoint inside m_cellRow; the two points
 * can stand in different places. MeasureContent derives the column widths, row heights and content
 * size from the cells, and ArrangeAt then applies relative sizes, hands out free space by flex,
 * measures again where needed and places the cells. Marker rows and marker cells keep a place for
 * later insertion and are left out of the column count. Structural changes end in UpdateLayout,
 * after the counts have been brought up to date.
 */
#include "gui/layout/table_layout_cell.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "graphics/bitmap_conversions.h"

namespace Orrin::Layout {

using Graphics::RoundToPixels;

// Deletes the owned cells and detaches the others. It works through the table, so the table's
// members must still be alive.
CTableLayoutCell::CRow::~CRow()
{
    for (CLayoutElement& element : cells)
        table.DetachCell(element, true);
}

CTableLayoutCell::CTableLayoutCell(int width, int height, int hMargin, int vMargin, int hSpacing, int vSpacing)
    : CBaseGroupLayoutCell(Core::C2DSize(width, height), hMargin, vMargin), m_hSpacing(hSpacing),
      m_vSpacing(vSpacing), m_rowInsertionPoint(m_rows.end())
{
}

CTableLayoutCell::~CTableLayoutCell()
{
    // Done in the destructor body because each row still removes the table's update command from
    // its cells' options.
    for (CRow* row : m_rows)
        delete row;
}

template <typename F>
void CTableLayoutCell::ForEachCell(F&& visit)
{
    for (CRow* row : m_rows)
        for (CLayoutElement& element : row->cells)
            if (element.cell)
                visit(element);
}

// Compares pointers without reading through `row`, and gives m_rows.end() when the row is not in
// this table.
CTableLayoutCell::CRows::iterator CTableLayoutCell::FindRow(const ITableLayoutRow* row)
{
    return std::find_if(m_rows.begin(), m_rows.end(),
                        [row](const CRow* candidate) { return static_cast<const ITableLayoutRow*>(candidate) == row; });
}

// Steps backwards from `end` over marker rows; null when no ordinary row comes before it.
CTableLayoutCell::CRow* CTableLayoutCell::LastRowBefore(CRows::const_iterator end) const
{
    for (auto it = end; it != m_rows.begin();)
        if (!(*--it)->marker)
            return *it;
    return nullptr;
}

// With a null row the cell insertion point keeps its old value, so code must test m_cellRow before
// using that point.
void CTableLayoutCell::MakeCurrent(CRow* row)
{
    m_cellRow = row;
    if (row != nullptr)
        m_cellInsertionPoint = row->cells.end();
}

// Sets the row point to `rowAt` and the cell point beside the given cell, if it is found in
// `cellRow`. Otherwise cells go to the last ordinary row before `rowAt`.
void CTableLayoutCell::PlaceAt(CRows::iterator rowAt, const ITableLayoutRow* cellRow, const ILayoutCell* cell,
                               bool afterCell)
{
    m_rowInsertionPoint = rowAt;
    // The marker cell's row, wherever the rows added since stand.
    if (cell != nullptr && cellRow != nullptr)
        if (const auto found = FindRow(cellRow); found != m_rows.end())
        {
            auto& cells = (*found)->cells;
            const auto marker = std::find_if(cells.begin(), cells.end(),
                                             [cell](const CLayoutElement& element) { return element.cell == cell; });
            if (marker != cells.end())
            {
                m_cellRow = *found;
                // Insertion happens before the iterator, so `marker` itself places new cells in
                // front of it and the next position places them behind it.
                m_cellInsertionPoint = afterCell ? std::next(marker) : marker;
                return;
            }
        }
    // When that row is current already, the cell point is left where it was instead of jumping to
    // the end.
    if (CRow* row = LastRowBefore(rowAt); row != m_cellRow)
        MakeCurrent(row);
}

void CTableLayoutCell::PlaceBefore(const ITableLayoutRow* row, const ITableLayoutRow* cellRow,
                                   const ILayoutCell* cell)
{
    if (const auto it = FindRow(row); it != m_rows.end())
        PlaceAt(it, cellRow, cell, false);
}

void CTableLayoutCell::PlaceAfter(const ITableLayoutRow* row, const ITableLayoutRow* cellRow,
                                  const ILayoutCell* cell)
{
    if (const auto it = FindRow(row); it != m_rows.end())
        PlaceAt(std::next(it), cellRow, cell, true);
}

void CTableLayoutCell::RecountColumns()
{
    m_columnCount = 0;
    // Needed only when a widest row shrinks or goes; AddCell raises the count by itself.
    for (const CRow* row : m_rows)
        if (!row->marker)
            m_columnCount = std::max(m_columnCount, row->cellCount);
}

// The listener goes first, while the options still exist. An owned cell is deleted only on
// request; otherwise it is told that it has no parent. Clearing the pointer keeps a later call for
// the same element from touching the cell again.
void CTableLayoutCell::DetachCell(CLayoutElement& element, bool deleteOwned)
{
    element.options.GetChangedEventProvider().RemoveListener(&m_updateCommand);
    if (!element.cell)
        return;
    if (element.owned && deleteOwned)
        delete element.cell;
    else
        element.cell->SetParent(nullptr, nullptr);
    element.cell = nullptr;
}

ITableLayoutRow* CTableLayoutCell::AddRow(const CRowOptions& options)
{
    auto* row = new CRow(options, *this);
    // As for a cell's flex: a negative share would take space without bound.
    if (!(row->options.flex > 0) || !std::isfinite(row->options.flex))
        row->options.flex = 0;
    // The row goes in before the insertion point, which itself stays put, so rows added one after
    // another keep their order. This relies on insertion leaving the iterator valid.
    m_rows.insert(m_rowInsertionPoint, row);
    // Cells added next fill the new row from its end.
    MakeCurrent(row);
    ++m_rowCount;
    UpdateLayout();
    return row;
}

// The marker is not added to cellCount. The returned row can be given to PlaceBefore or PlaceAfter
// as `cellRow` to find the marker again.
ITableLayoutRow* CTableLayoutCell::AddMarkerCell(ILayoutCell* cell)
{
    CRow* row = m_cellRow;
    if (!cell || !row)
        return nullptr;
    auto it = row->cells.emplace(m_cellInsertionPoint, cell, CLayoutOptions(), false);
    it->marker = true;
    cell->SetParent(this, &it->options);
    UpdateLayout();
    return row;
}

ITableLayoutRow* CTableLayoutCell::AddMarkerRow(ILayoutCell* cell)
{
    if (cell == nullptr)
        return nullptr;
    auto* row = new CRow(CRowOptions{-1.0, 0, 0.0}, *this);
    // The row does not become current, so cells added next still go where they went before.
    // Counting it in m_markerCount lets ContentHeight leave out its gap.
    row->marker = true;
    m_rows.insert(m_rowInsertionPoint, row);
    ++m_rowCount;
    ++m_markerCount;
    auto it = row->cells.emplace(row->cells.end(), cell, CLayoutOptions(), false);
    it->marker = true;
    cell->SetParent(this, &it->options);
    UpdateLayout();
    return row;
}

void CTableLayoutCell::RemoveRow(ITableLayoutRow* row)
{
    auto it = FindRow(row);
    if (it == m_rows.end())
        return;
    CRow* removed = *it;
    // Remembered now, since the row is gone by the time the current row is replaced. With rows A,
    // B, C and B current, removing B makes C the place before which rows go in and the end of A
    // the place for cells.
    const bool current = removed == m_cellRow;
    // Rows added next keep their place; cells leave a row that goes for the
    // end of the last row before them.
    if (m_rowInsertionPoint == it)
        ++m_rowInsertionPoint;
    // Erased before the recount, so the removed row no longer contributes its cells. A row
    // narrower than the widest cannot change the count.
    m_rows.erase(it);
    --m_rowCount;
    if (removed->marker)
        --m_markerCount;
    else if (removed->cellCount >= m_columnCount)
        RecountColumns();
    delete removed;
    if (current)
        MakeCurrent(LastRowBefore(m_rowInsertionPoint));
    UpdateLayout();
}

void CTableLayoutCell::SetCurrentRow(ITableLayoutRow* row)
{
    // Choosing the row that is already current moves neither insertion point.
    if (row == GetCurrentRow())
        return;
    if (!row) {
        // Null puts the next row first; until a row is added or chosen, AddCell has nowhere to put
        // a cell and returns null.
        m_rowInsertionPoint = m_rows.begin();
        m_cellRow = nullptr;
        return;
    }
    auto it = FindRow(row);
    if (it == m_rows.end() || (*it)->marker)
        return;
    m_rowInsertionPoint = std::next(it);
    MakeCurrent(*it);
}

ITableLayoutRow* CTableLayoutCell::GetCurrentRow() const
{
    return m_cellRow;
}

ILayoutOptions* CTableLayoutCell::AddCell(ILayoutCell* cell, const CLayoutOptions& options, bool owned)
{
    CRow* row = m_cellRow;
    if (!cell || !row)
        return nullptr;
    // The options are copied into the element, and the returned pointer refers to that copy, so it
    // is valid only as long as the cell stays in the row.
    auto it = row->cells.emplace(m_cellInsertionPoint, cell, options, owned);
    ++row->cellCount;
    // Raised before UpdateLayout, so the pass that follows already has a width slot for the new
    // cell.
    m_columnCount = std::max(m_columnCount, row->cellCount);
    cell->SetParent(this, &it->options);
    UpdateLayout();
    it->options.GetChangedEventProvider().AddListener(&m_updateCommand);
    return &it->options;
}

void CTableLayoutCell::RemoveCell(ILayoutCell* cell, bool deleteOwned)
{
    if (!cell)
        return;
    for (CRow* row : m_rows) {
        auto it = std::find_if(row->cells.begin(), row->cells.end(),
                               [cell](const CLayoutElement& element) { return element.cell == cell; });
        if (it == row->cells.end())
            continue;
        DetachCell(*it, deleteOwned);
        // The flag is read before the element is erased, and `widest` is taken before the count
        // drops: a row going from 3 cells to 2 in a table of 3 columns needs a recount.
        const bool counted = !it->marker;
        row->cells.erase(it);
        const bool widest = row->cellCount >= m_columnCount;
        if (counted)
            --row->cellCount;
        if (counted && widest && !row->marker)
            RecountColumns();
        // The point may have stood on the erased cell, so it moves to the end of the row.
        if (row == m_cellRow)
            m_cellInsertionPoint = row->cells.end();
        UpdateLayout();
        return;
    }
}

// New cells go right after `cell`, whose row becomes current, and new rows go after that row. Null
// means the start of the current row; a cell in a marker row or one not found changes nothing.
void CTableLayoutCell::SetInsertionPoint(ILayoutCell* cell)
{
    if (!cell) {
        if (m_cellRow != nullptr)
            m_cellInsertionPoint = m_cellRow->cells.begin();
        return;
    }
    for (auto rowIt = m_rows.begin(); rowIt != m_rows.end(); ++rowIt) {
        auto& cells = (*rowIt)->cells;
        auto it = std::find_if(cells.begin(), cells.end(),
                               [cell](const CLayoutElement& element) { return element.cell == cell; });
        if (it == cells.end())
            continue;
        if ((*rowIt)->marker)
            return;
        m_rowInsertionPoint = std::next(rowIt);
        m_cellRow = *rowIt;
        m_cellInsertionPoint = std::next(it);
        return;
    }
}

// Gives the cell before the insertion point, or null at the start of the row, so the result can be
// passed to SetInsertionPoint to bring the cell point back.
ILayoutCell* CTableLayoutCell::GetInsertionPoint() const
{
    CRow* row = m_cellRow;
    if (!row || m_cellInsertionPoint == row->cells.begin())
        return nullptr;
    return std::prev(m_cellInsertionPoint)->cell;
}

void CTableLayoutCell::Clear()
{
    for (CRow* row : m_rows)
        delete row;
    m_rows.clear();
    // Both points referred to deleted rows. Without a current row, cells can be added again only
    // after AddRow.
    m_rowInsertionPoint = m_rows.end();
    m_cellRow = nullptr;
    m_rowCount = 0;
    m_markerCount = 0;
    m_columnCount = 0;
    m_columnWidths.clear();
    m_columnWidths.shrink_to_fit();
    m_rowHeights.clear();
    m_rowHeights.shrink_to_fit();
    UpdateLayout();
}

void CTableLayoutCell::UpdateVisibility()
{
    ForEachCell([](CLayoutElement& element) { element.cell->UpdateVisibility(); });
    CBaseGroupLayoutCell::UpdateVisibility();
}

void CTableLayoutCell::EnableLayout(bool enable, bool update)
{
    // The cells are switched without updating, so that one pass from the table serves them all.
    ForEachCell([enable](CLayoutElement& element) { element.cell->EnableLayout(enable, false); });
    CBaseGroupLayoutCell::EnableLayout(enable, update);
}

bool CTableLayoutCell::EnableEvents(bool enable)
{
    // Switches the cells whatever their earlier state; only the table's own previous state is
    // returned.
    ForEachCell([enable](CLayoutElement& element) { element.cell->EnableEvents(enable); });
    return CBaseGroupLayoutCell::EnableEvents(enable);
}

int CTableLayoutCell::ContentHeight(bool reset)
{
    // Gaps stand between ordinary rows only: 3 rows, one of them a marker, with spacing 4 and
    // margin 10 start at 1 * 4 + 20 = 24, before the row heights are added.
    int height = (m_rowCount - m_markerCount - 1) * m_vSpacing + 2 * m_vMargin;
    size_t i = 0;
    for (const CRow* row : m_rows) {
        const CRowOptions& options = row->options;
        if (options.height >= 0) {
            m_rowHeights[i] = options.height;
            // A relative height is a share of the table's height, so on a reset it adds nothing to
            // the content that may determine that height. Later passes count the value ArrangeAt
            // worked out.
            height += options.height;
        } else if (options.relativeHeight < 0 || (!reset && options.relativeHeight != 0)) {
            height += m_rowHeights[i];
        }
        ++i;
    }
    return height;
}

void CTableLayoutCell::MeasureContent(bool reset)
{
    if (m_columnCount == 0)
        return;
    m_columnWidths.assign(size_t(m_columnCount), 0);
    // Resized rather than filled with zeros: the heights of relative rows must survive a pass
    // without reset.
    m_rowHeights.resize(size_t(m_rowCount));
    size_t i = 0;
    for (CRow* row : m_rows) {
        const CRowOptions& options = row->options;
        const bool natural = options.height < 0 && options.relativeHeight < 0;
        if (natural)
            m_rowHeights[i] = 0;
        size_t n = 0;
        for (CLayoutElement& element : row->cells) {
            // A hidden cell takes no column, so the cells after it move one column to the left.
            if (!element.cell || !element.cell->IsDisplayed() || n >= m_columnWidths.size())
                continue;
            const Core::C2DSize measured = MeasureChild(element, reset);
            m_columnWidths[n] = std::max(m_columnWidths[n], measured.width);
            if (natural)
                m_rowHeights[i] = std::max(m_rowHeights[i], measured.height);
            ++n;
        }
        if (options.height >= 0)
            m_rowHeights[i] = options.height;
        else if (reset && options.relativeHeight >= 0)
            m_rowHeights[i] = 0;
        ++i;
    }
    // Columns of 40 and 60 with spacing 5 and margin 10 give 5 + 20 + 100 = 125.
    m_contentSize.width = (m_columnCount - 1) * m_hSpacing + 2 * m_hMargin +
                          std::accumulate(m_columnWidths.begin(), m_columnWidths.end(), 0);
    m_contentSize.height = ContentHeight(reset);
}

void CTableLayoutCell::ArrangeAt(const Geometry::Point& origin, const Core::C2DPoint& position)
{
    // A hidden table sends its cells to the zero origin and keeps its own origin and position.
    if (!IsDisplayedInTree()) {
        ForEachCell([](CLayoutElement& element) {
            element.cell->ArrangeAt(Geometry::Point(0.0, 0.0), Core::C2DPoint(0, 0));
        });
        return;
    }
    m_origin = origin;
    SetPosition(position, true);
    // A cell may be resized more than once below. Its events wait until the end, and its previous
    // state is kept so that a cell suspended by someone else stays suspended.
    std::vector<std::pair<ILayoutCell*, bool>> suspended;
    ForEachCell([&](CLayoutElement& element) {
        suspended.emplace_back(element.cell, element.cell->EnableEvents(false));
    });

    const auto countsDiffer = [this] {
        return size_t(m_columnCount) != m_columnWidths.size() || size_t(m_rowCount) != m_rowHeights.size();
    };
    // Rows or columns changed since the last measuring would make the indexes below wrong. A table
    // with rows but no columns still differs after measuring, and nothing is placed.
    if (countsDiffer())
        MeasureContent(true);
    if (!countsDiffer()) {
        const int width = m_size.width;
        const int height = m_size.height;
        const int innerWidth = width - 2 * m_hMargin;
        const int innerHeight = height - 2 * m_vMargin;

        // Relative sizes, and the largest flex of each column.
        std::vector<double> columnFlex(size_t(m_columnCount), 0.0);
        double rowFlexSum = 0.0;
        bool changed = false;
        size_t i = 0;
        for (CRow* row : m_rows) {
            // The row's height is settled before its cells are visited, because their relative
            // heights are shares of it.
            if (row->options.relativeHeight >= 0 && row->options.height < 0) {
                m_rowHeights[i] = TruncateToPixels(row->options.relativeHeight * innerHeight);
                changed = true;
            }
            rowFlexSum += row->options.flex;
            size_t n = 0;
            for (CLayoutElement& element : row->cells) {
                if (!element.cell)
                    continue;
                const bool shown = element.cell->IsDisplayed();
                const Core::C2DSize scaled = GetScaledSize(element.cell);
                Core::C2DSize wanted = scaled;
                if (element.options.GetRelativeWidth() >= 0)
                    wanted.width = TruncateToPixels(double(element.options.GetRelativeWidth()) * innerWidth);
                if (element.options.GetRelativeHeight() >= 0)
                    wanted.height = TruncateToPixels(double(element.options.GetRelativeHeight()) * m_rowHeights[i]);
                if (wanted != scaled) {
                    SetScaledSize(element.cell, wanted);
                    // A hidden cell takes no part in the column widths, so resizing it calls for
                    // no new measuring.
                    changed = changed || shown;
                }
                if (shown && n < columnFlex.size()) {
                    columnFlex[n] = std::max(columnFlex[n], double(element.options.GetFlex()));
                    ++n;
                }
            }
            ++i;
        }
        if (changed)
            MeasureContent(false);

        // Row flex.
        bool flexed = false;
        if (height != m_contentSize.height) {
            // Negative when the content is taller than the table; the flexible rows then shrink.
            const double perUnit = rowFlexSum != 0 ? (height - m_contentSize.height) / rowFlexSum : 0.0;
            double carry = 0.0;
            i = 0;
            for (CRow* row : m_rows) {
                if (row->options.flex != 0) {
                    // Carrying the rounding error makes the parts add up: 100 free pixels over
                    // three rows of flex 1 give 33, 34 and 33.
                    const double share = row->options.flex * perUnit + carry;
                    const int grow = RoundToPixels(share);
                    m_rowHeights[i] += grow;
                    carry = share - grow;
                    flexed = true;
                }
                ++i;
            }
        }

        // Column flex: a cell with less flex than its column's largest gets a
        // proportional part of the column. A column whose largest flex is not
        // positive (negative skin values) has no part to share: its cells are
        // left alone rather than divided by zero.
        const double columnFlexSum = std::accumulate(columnFlex.begin(), columnFlex.end(), 0.0);
        const double perUnit = columnFlexSum != 0 ? (width - m_contentSize.width) / columnFlexSum : 0.0;
        i = 0;
        for (CRow* row : m_rows) {
            // Starts afresh in each row, since every row shares out the same free width.
            double carry = 0.0;
            size_t n = 0;
            for (CLayoutElement& element : row->cells) {
                if (!element.cell || !element.cell->IsDisplayed())
                    continue;
                const size_t column = n++;
                const double flex = element.options.GetFlex();
                if (flex == 0 || column >= columnFlex.size() || columnFlex[column] <= 0)
                    continue;
                const double share = flex * perUnit + carry;
                const int grow = RoundToPixels(share);
                carry = share - grow;
                const Core::C2DSize scaled = GetScaledSize(element.cell);
                Core::C2DSize wanted = scaled;
                // With 10 pixels per flex unit, no carry, and a column 80 wide whose largest flex
                // is 2, a cell of flex 1 gets 10 + 40 = 50 and the cell of flex 2 gets 20 + 80 =
                // 100.
                wanted.width = grow + RoundToPixels(m_columnWidths[column] * flex / columnFlex[column]);
                // Row flex may have changed the row height since the relative height was first
                // taken.
                if (element.options.GetRelativeHeight() >= 0)
                    wanted.height = TruncateToPixels(double(element.options.GetRelativeHeight()) * m_rowHeights[i]);
                if (wanted != scaled) {
                    SetScaledSize(element.cell, wanted);
                    flexed = true;
                }
            }
            ++i;
        }
        if (flexed) {
            // Measuring again takes the widths the cells now have; the heights
            // that row flex gave are not in any cell, so they are kept.
            const std::vector<int32_t> flexedHeights = m_rowHeights;
            MeasureContent(false);
            i = 0;
            for (const CRow* row : m_rows) {
                // A row with a set height is not restored: ContentHeight puts that height back
                // whatever flex gave it.
                if (row->options.flex != 0 && row->options.height < 0)
                    m_rowHeights[i] = flexedHeights[i];
                ++i;
            }
            m_contentSize.height = ContentHeight(false);
        }

        // Placement in the inner box.
        const double scale = GetGlobalScaling();
        int y = 0;
        int x0 = 0;
        // Both sizes include the margins, so the difference is the space left over. It can be
        // negative: content of 120 centred in 100 starts at -10.
        if (height != m_contentSize.height) {
            if (m_internalVAlign == Core::Align::kVCenter)
                y += (height - m_contentSize.height) / 2;
            else if (m_internalVAlign == Core::Align::kBottom)
                y += height - m_contentSize.height;
        }
        if (width != m_contentSize.width) {
            if (m_internalHAlign == Core::Align::kHCenter)
                x0 += (width - m_contentSize.width) / 2;
            else if (m_internalHAlign == Core::Align::kRight)
                x0 += width - m_contentSize.width;
        }
        i = 0;
        for (CRow* row : m_rows) {
            int x = x0;
            size_t n = 0;
            const int rowHeight = m_rowHeights[i];
            for (CLayoutElement& element : row->cells) {
                if (!element.cell)
                    continue;
                // Arranged at zero without using a column or moving x, in step with how
                // MeasureContent counts the columns.
                if (!element.cell->IsDisplayed() || n >= m_columnWidths.size()) {
                    element.cell->ArrangeAt(Geometry::Point(0.0, 0.0), Core::C2DPoint(0, 0));
                    continue;
                }
                const int columnWidth = m_columnWidths[n++];
                const Core::C2DSize scaled = GetScaledSize(element.cell);
                Core::C2DPoint place(x, y);
                // In a column of 100, a cell 40 wide is moved by 30 when centred and by 60 when
                // aligned right.
                if (element.options.GetHAlign() == Core::Align::kHCenter)
                    place.x += (columnWidth - scaled.width) / 2;
                else if (element.options.GetHAlign() == Core::Align::kRight)
                    place.x += columnWidth - scaled.width;
                if (element.options.GetVAlign() == Core::Align::kVCenter)
                    place.y += (rowHeight - scaled.height) / 2;
                else if (element.options.GetVAlign() == Core::Align::kBottom)
                    place.y += rowHeight - scaled.height;
                // The cell records its place relative to its row.
                element.cell->ArrangeAt(GetChildOrigin(*this, origin, place, scale), Core::C2DPoint(place.x, place.y - y));
                x += columnWidth + m_hSpacing;
            }
            // A marker row takes no vertical space, just as ContentHeight gives it no gap.
            if (!row->marker)
                y += rowHeight + m_vSpacing;
            ++i;
        }
    }

    // Events return only after the last placement, so listeners are told about final sizes and
    // positions.
    for (const auto& [cell, enabled] : suspended)
        if (enabled)
            cell->EnableEvents(true);
}

} // namespace Orrin::Layout
