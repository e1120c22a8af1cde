#include "skin_ui/collection_layout_hold.h"

#include <utility>

#include "gui/layout/layout_cell.h"
#include "skin/collection_update_budget.h"
#include "skin_ui/collection_place.h"

namespace Orrin::AppEngine {

CCollectionLayoutHold::CCollectionLayoutHold(Layout::IGroupLayoutCell* container, const CCollectionPlace& place)
    : m_container(container), m_place(place)
{
}

CCollectionLayoutHold::~CCollectionLayoutHold()
{
    if (m_kept)
        Unlink();
    // A collection that goes mid-update, or before its change ends, lets its
    // container go: left held, the container was never laid out again.
    if (m_holding && m_place.IsKept())
        Release();
}

CCollectionLayoutHold*& CCollectionLayoutHold::Head(bool first)
{
    // Pointers only: nothing to destroy when a thread ends.
    thread_local CCollectionLayoutHold* heads[2] = {nullptr, nullptr};
    return heads[first ? 1 : 0];
}

void CCollectionLayoutHold::Link()
{
    CCollectionLayoutHold*& head = Head(m_first);
    m_previous = nullptr;
    m_next = head;
    if (head != nullptr)
        head->m_previous = this;
    head = this;
    m_kept = true;
}

void CCollectionLayoutHold::Unlink()
{
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    else
        Head(m_first) = m_next;
    if (m_next != nullptr)
        m_next->m_previous = m_previous;
    m_previous = m_next = nullptr;
    m_kept = false;
}

void CCollectionLayoutHold::Begin()
{
    if (m_container == nullptr || m_updating)
        return;
    m_updating = true;
    // Still held from an earlier update of this change.
    if (m_holding)
        return;
    m_holding = true;
    m_first = m_container->IsLayoutEnabled();
    m_container->HoldLayout(true, false);
}

void CCollectionLayoutHold::End(bool relayout, bool untilChangeEnds)
{
    if (!m_updating)
        return;
    m_updating = false;
    m_relayout = m_relayout || relayout;
    if (untilChangeEnds && m_place.IsKept() && CCollectionUpdateBudget::CallAtChangeEnd(&ReleaseKept))
    {
        if (!m_kept)
            Link();
        return;
    }
    if (m_kept)
        Unlink();
    Release();
}

void CCollectionLayoutHold::Release()
{
    m_holding = false;
    const bool moved = std::exchange(m_moved, false);
    const bool relayout = std::exchange(m_relayout, false);
    if (!m_first)
    {
        // The hold that turns the layout on again shows what this one moved.
        for (CCollectionLayoutHold* first = Head(true); first != nullptr; first = first->m_next)
            if (first->m_container == m_container)
            {
                first->m_moved = first->m_moved || moved;
                first->m_relayout = first->m_relayout || relayout;
                return;
            }
    }
    if (moved)
        m_container->UpdateVisibility();
    // A hold that found the layout off never turns it off again: whoever had
    // it off (a script's layout change, a hold that went early) may have
    // turned it on since, and it stayed off for good.
    if (m_first || (relayout && m_container->IsLayoutEnabled()))
        m_container->HoldLayout(false, relayout);
}

void CCollectionLayoutHold::ReleaseKept()
{
    // One at a time, each taken off its list first: a layout's listeners may
    // end other holds, and start changes of their own.
    for (const bool first : {false, true})
        while (CCollectionLayoutHold* hold = Head(first))
        {
            hold->Unlink();
            if (hold->m_place.IsKept())
                hold->Release();
            else
                hold->m_holding = false;
        }
}

} // namespace Orrin::AppEngine
