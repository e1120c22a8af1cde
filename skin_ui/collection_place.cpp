#include "skin_ui/collection_place.h"

#include "gui/layout/group_layout_cell.h"
#include "gui/layout/layout_options.h"
#include "gui/layout/table_layout_cell.h"
#include "skin_ui/element_context.h"

namespace Orrin::AppEngine {

namespace {

std::unique_ptr<Layout::CGroupLayoutCell> HiddenCell()
{
    auto cell = std::make_unique<Layout::CGroupLayoutCell>(0, 0, 0, 0, 0, Layout::kHorizontal);
    cell->SetDisplay(false);
    return cell;
}

} // namespace

CCollectionPlace::CCollectionPlace(const CElementContext& state)
{
    m_group = dynamic_cast<Layout::CGroupLayoutCell*>(state.layoutParent);
    m_table = m_group == nullptr ? dynamic_cast<Layout::CTableLayoutCell*>(state.layoutParent) : nullptr;
    if (m_group == nullptr && m_table == nullptr)
        return;
    m_cell = HiddenCell();
    // What follows the element goes after the place. The table's insertion
    // point is the element's: restored from the state, it would go before
    // the places of empty collections side by side before it.
    if (m_table != nullptr)
    {
        m_rowCell = HiddenCell();
        m_cellRow = m_table->AddMarkerCell(m_rowCell.get());
        if (m_cellRow == nullptr)
            m_rowCell.reset();
        m_row = m_table->AddMarkerRow(m_cell.get());
        return;
    }
    m_group->SetInsertionPoint(state.layoutInsertion);
    m_group->AddCell(m_cell.get(), Layout::CLayoutOptions(), false);
}

CCollectionPlace::~CCollectionPlace()
{
    // A parent that went first let the cell go.
    if (!IsKept())
        return;
    if (m_table != nullptr)
    {
        if (m_rowCell != nullptr && m_rowCell->GetParent() != nullptr)
            m_table->RemoveCell(m_rowCell.get(), false);
        m_table->RemoveRow(m_row);
    }
    else
        m_group->RemoveCell(m_cell.get(), false);
}

bool CCollectionPlace::IsKept() const
{
    return m_cell != nullptr && m_cell->GetParent() != nullptr;
}

void CCollectionPlace::Prepare(CElementContext& state)
{
    if (!IsKept() || m_group == nullptr)
        return;
    m_group->SetInsertionPointBefore(m_cell.get());
    state.layoutInsertion = m_group->GetInsertionPoint();
}

void CCollectionPlace::PlaceInTable()
{
    if (!IsKept() || m_table == nullptr)
        return;
    m_table->PlaceBefore(m_row, m_cellRow, m_rowCell.get());
    LeaveCellsOutBeforeTheFirstRow();
}

void CCollectionPlace::LeaveCellsOutBeforeTheFirstRow()
{
    // The element stood before the table's first row: cells there have no
    // row, as a cell written there has none, and the rows other collections
    // added since are not theirs (they went into the last of them at a load
    // and nowhere later, and were deleted with it).
    if (m_cellRow == nullptr)
        m_table->ClearCellRow();
}

void CCollectionPlace::Leave()
{
    if (!IsKept())
        return;
    if (m_table != nullptr)
    {
        m_table->PlaceAfter(m_row, m_cellRow, m_rowCell.get());
        LeaveCellsOutBeforeTheFirstRow();
    }
    else
        m_group->SetInsertionPoint(m_cell.get());
}

} // namespace Orrin::AppEngine
