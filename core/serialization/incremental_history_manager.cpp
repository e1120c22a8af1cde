/*
 * Keeps the snapshots in a list from oldest to newest, with m_current marking the one that matches
 * the target's last recorded or restored state. TakeSnapshot builds a new entry against the
 * current one and cuts off the redo tail, while Undo and Redo only move m_current through Restore.
 * Each operation that can change the undo or redo state reads both before it starts, and
 * FireChanges compares them afterwards.
 */
#include "core/serialization/incremental_history_manager.h"

#include <iterator>

namespace Orrin::Serialization {

// The end iterator stands for "no current snapshot". It can be taken here because m_snapshots is
// declared, and so constructed, before m_current.
CIncrementalHistoryManager::CIncrementalHistoryManager(ISerializable* target)
    : m_current(m_snapshots.end()), m_target(target)
{
    m_attributes.SetValue("ApplicativeContext", "Undo");
}

CIncrementalHistoryManager::~CIncrementalHistoryManager()
{
    // Runs while the event members still exist, so listeners can still be told that undo or redo
    // has gone.
    ClearHistory();
}

bool CIncrementalHistoryManager::CanUndo() const
{
    return HasCurrent() && m_current != m_snapshots.begin();
}

bool CIncrementalHistoryManager::CanRedo() const
{
    // HasCurrent must come first: stepping past the end iterator of an empty history is undefined.
    return HasCurrent() && std::next(m_current) != m_snapshots.end();
}

void CIncrementalHistoryManager::FireChanges(bool couldUndo, bool couldRedo, bool redoFirst)
{
    const bool undoChanged = CanUndo() != couldUndo;
    const bool redoChanged = CanRedo() != couldRedo;
    if (redoFirst && redoChanged)
        m_redoStateEvent.Notify();
    if (undoChanged)
        m_undoStateEvent.Notify();
    if (!redoFirst && redoChanged)
        m_redoStateEvent.Notify();
}

void CIncrementalHistoryManager::TakeSnapshot()
{
    const bool couldUndo = CanUndo();
    const bool couldRedo = CanRedo();
    if (!m_target || m_maxDepth == 0)
        return;

    const CIncrementalMemDataObject* previous = HasCurrent() ? m_current->get() : nullptr;
    // Built against the current snapshot, not the newest: after an undo the state is compared with
    // the one just restored.
    auto snapshot = std::make_unique<CIncrementalMemDataObject>(previous, false, &m_attributes);
    m_target->Serialize(*snapshot);
    // Leaving before the redo tail is cut keeps redo available when nothing changed since an undo.
    if (snapshot->IsUnchanged())
        return;

    if (HasCurrent())
        while (std::next(m_current) != m_snapshots.end())
        {
            m_snapshots.pop_back();
            --m_count;
        }
    // Counted after the redo tail is gone. With depth 3 and three snapshots, standing on the last
    // gives 3 and the oldest is dropped below; standing on the second gives 2 and none is.
    const int32_t countBefore = m_count;
    m_snapshots.push_back(std::move(snapshot));
    m_current = std::prev(m_snapshots.end());
    ++m_count;

    // A negative depth other than -1 is no limit either: dropping the oldest
    // would drop the snapshot just taken.
    if (m_maxDepth > 0 && countBefore >= m_maxDepth)
    {
        // List iterators survive the removal of other elements, so m_current stays valid.
        m_snapshots.pop_front();
        --m_count;
        CIncrementalMemDataObject& oldest = *m_snapshots.front();
        oldest.SetPrevious(nullptr);
        // The nested objects of the new oldest snapshot were built against the
        // one just deleted; their links would dangle.
        oldest.ForgetNestedPrevious();
    }

    m_snapshotEvent.Notify();
    FireChanges(couldUndo, couldRedo, false);
}

void CIncrementalHistoryManager::Restore(CSnapshots::iterator to, bool forward)
{
    const bool couldUndo = CanUndo();
    const bool couldRedo = CanRedo();
    m_restoring = true;
    const CSnapshots::iterator from = m_current;
    // Moved before the target reads, so CanUndo and CanRedo already describe the new position
    // during DeSerialize.
    m_current = to;
    if (m_differentialRestore)
    {
        CIncrementalMemDataObject difference(&m_attributes);
        // Diff accepts only neighbours, which holds because Undo and Redo step by exactly one.
        CIncrementalMemDataObject::Diff(**from, **to, difference);
        m_target->DeSerialize(difference);
    }
    else
        m_target->DeSerialize(**to);
    // Undo announces the undo state first, redo the redo state.
    FireChanges(couldUndo, couldRedo, forward);
    // Reset only after the events, so their listeners still see IsRestoring as true.
    m_restoring = false;
}

void CIncrementalHistoryManager::Undo()
{
    if (!CanUndo() || !m_target)
        return;
    Restore(std::prev(m_current), false);
}

void CIncrementalHistoryManager::Redo()
{
    if (!CanRedo() || !m_target)
        return;
    Restore(std::next(m_current), true);
}

void CIncrementalHistoryManager::UpdateCurrentSnapshot()
{
    if (!m_target)
        return;
    if (!HasCurrent())
    {
        TakeSnapshot();
        return;
    }
    CIncrementalMemDataObject& current = **m_current;
    // Clear drops values the target no longer writes but keeps the previous link. It also clears
    // the unchanged flag, so ResetUnchanged has to follow it before the rewrite.
    current.Clear();
    current.ResetUnchanged();
    m_target->Serialize(current);
    // The next snapshot's nested objects were built against nested objects
    // that the rewrite released; their links would dangle.
    if (const auto next = std::next(m_current); next != m_snapshots.end())
        (*next)->ForgetNestedPrevious();
}

void CIncrementalHistoryManager::ClearHistory()
{
    const bool couldUndo = CanUndo();
    const bool couldRedo = CanRedo();
    m_snapshots.clear();
    m_current = m_snapshots.end();
    m_count = 0;
    FireChanges(couldUndo, couldRedo, true);
}

} // namespace Orrin::Serialization
