// The undo history of one serializable object (the plug-in's state): a list of
// snapshots of the object's state, each written by the object itself into an
// incremental data object whose unchanged values are shared with the snapshot
// before it. Undo and redo hand the object a neighbouring snapshot, whole or,
// with differential restore, only the values that differ from the current one
// as a partial stream, so unchanged values are not touched.
//
// Every snapshot is written and read with the context "ApplicativeContext" =
// "Undo", so objects know what they are written for.
//
// Not synchronized: the owner uses the history on one thread at a time.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "core/events/event_provider.h"
#include "core/serialization/history_manager.h"
#include "core/serialization/incremental_mem_data_object.h"
#include "core/containers/named_attributes.h"

namespace Orrin::Serialization {

class CIncrementalHistoryManager : public IHistoryManager
{
public:
    // The target (not owned) may be null: the history then records nothing.
    explicit CIncrementalHistoryManager(ISerializable* target);
    CIncrementalHistoryManager(const CIncrementalHistoryManager&) = delete;
    CIncrementalHistoryManager& operator=(const CIncrementalHistoryManager&) = delete;
    // Clears the history, with its events.
    ~CIncrementalHistoryManager() override;

    bool CanRedo() const override;
    bool CanUndo() const override;
    void Redo() override;
    void Undo() override;
    // Records the target's state unless it equals the current snapshot's; a new
    // snapshot drops the snapshots after the current one and, past the maximum
    // depth, the oldest one.
    void TakeSnapshot() override;
    // Writes the target's state again into the current snapshot (or takes the
    // first one); the redo snapshots stay. No event fires.
    void UpdateCurrentSnapshot() override;
    void ClearHistory() override;
    bool IsRestoring() const override { return m_restoring; }
    Core::IEventProvider& GetRedoStateEvent() override { return m_redoStateEvent; }
    Core::IEventProvider& GetUndoStateEvent() override { return m_undoStateEvent; }
    Core::IEventProvider& GetSnapshotEvent() override { return m_snapshotEvent; }

    // The most snapshots kept; 0 records nothing, a negative depth (-1 by
    // default) keeps every one. Lowering it drops at most one old snapshot per
    // snapshot taken.
    void SetMaxDepth(int32_t depth) { m_maxDepth = depth; }
    int32_t GetMaxDepth() const { return m_maxDepth; }
    void SetDifferentialRestore(bool differential) { m_differentialRestore = differential; }
    bool IsDifferentialRestore() const { return m_differentialRestore; }
    int32_t GetCount() const { return m_count; }
    // The context of every snapshot.
    const Containers::IConstNamedAttributes& GetContext() const { return m_attributes; }

private:
    using CSnapshots = std::list<std::unique_ptr<CIncrementalMemDataObject>>;

    bool HasCurrent() const { return m_current != m_snapshots.end(); }
    // Moves to the neighbouring snapshot `to` (the next one when `forward`)
    // and hands it to the target.
    void Restore(CSnapshots::iterator to, bool forward);
    // Fires the undo-state and redo-state events whose state changed.
    void FireChanges(bool couldUndo, bool couldRedo, bool redoFirst);

    CSnapshots m_snapshots;
    CSnapshots::iterator m_current;
    ISerializable* m_target;
    Core::CEventProvider m_undoStateEvent;
    Core::CEventProvider m_redoStateEvent;
    Core::CEventProvider m_snapshotEvent;
    Containers::CNamedAttributes m_attributes;
    int32_t m_count = 0;
    int32_t m_maxDepth = -1;
    bool m_differentialRestore = false;
    bool m_restoring = false;
};

} // namespace Orrin::Serialization
