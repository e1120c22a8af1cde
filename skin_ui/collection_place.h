// CCollectionPlace: where a collection element stands in its row, column or
// table, kept by a hidden, zero-size cell that its items go right before. In
// a table, where items may be cells of the current row or rows, a marker cell
// keeps the place in the row and a marker row the place among the rows.
//
// A place kept as the cell or row an item follows was lost once that went (a
// nested collection's item), and was one place for every empty collection
// side by side: items went to the end of the row, or before the collection
// they follow.
#pragma once

#include <memory>

namespace Orrin::Layout {
class CGroupLayoutCell;
class CTableLayoutCell;
class ITableLayoutRow;
} // namespace Orrin::Layout

namespace Orrin::AppEngine {

struct CElementContext;

class CCollectionPlace
{
public:
    // Kept where `state`, the element's, stands; nothing kept in other
    // layout parents.
    explicit CCollectionPlace(const CElementContext& state);
    ~CCollectionPlace();
    CCollectionPlace(const CCollectionPlace&) = delete;
    CCollectionPlace& operator=(const CCollectionPlace&) = delete;

    // Whether the place is still in its parent.
    bool IsKept() const;
    // Before an item is built from `state`: its cells go right before the
    // place.
    void Prepare(CElementContext& state);
    // Once the item's state is restored: in a table, its rows and the cells
    // of the current row go right before the place.
    void PlaceInTable();
    // After the item: what the load builds next goes after the place.
    void Leave();

private:
    void LeaveCellsOutBeforeTheFirstRow();

    std::unique_ptr<Layout::CGroupLayoutCell> m_cell;
    Layout::CGroupLayoutCell* m_group = nullptr;
    Layout::CTableLayoutCell* m_table = nullptr;
    // In a table: m_cell stands in this marker row, and m_rowCell in
    // m_cellRow, the row the element stands in, when there was one.
    Layout::ITableLayoutRow* m_row = nullptr;
    std::unique_ptr<Layout::CGroupLayoutCell> m_rowCell;
    Layout::ITableLayoutRow* m_cellRow = nullptr;
};

} // namespace Orrin::AppEngine
