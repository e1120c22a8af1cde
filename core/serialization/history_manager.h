// The undo history of one serializable object, as the user interface drives it:
// undo, redo, snapshots of the object's state, and events telling when undo and
// redo become possible or impossible.
#pragma once

#include "core/events/notify.h"

namespace Orrin::Serialization {

class IHistoryManager
{
public:
    virtual bool CanRedo() const = 0;
    virtual bool CanUndo() const = 0;
    virtual void Redo() = 0;
    virtual void Undo() = 0;
    // Records the object's current state (when it changed).
    virtual void TakeSnapshot() = 0;
    // Records the object's current state over the current snapshot.
    virtual void UpdateCurrentSnapshot() = 0;
    virtual void ClearHistory() = 0;
    // True while an undo or redo applies a snapshot to the object.
    virtual bool IsRestoring() const = 0;
    // Fires when CanRedo changes.
    virtual Core::IEventProvider& GetRedoStateEvent() = 0;
    // Fires when CanUndo changes.
    virtual Core::IEventProvider& GetUndoStateEvent() = 0;
    virtual ~IHistoryManager() = default;
    // Fires after every snapshot added.
    virtual Core::IEventProvider& GetSnapshotEvent() = 0;
};

} // namespace Orrin::Serialization
