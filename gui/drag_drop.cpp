/*
 * Keeps lists of drag sources and drop targets, and carries a drag from one target to the next.
 * The Find functions pick an entry by point; the Dispatch functions take the picked target
 * together with `current`, a pointer the caller holds and passes in throughout the drag. Where the
 * two differ, the old target leaves and the new one enters before anything else is asked of it. A
 * leave, a refused drop and a finished drop each set `current` to null, ready for the next drag.
 */
#include "gui/drag_drop.h"

#include <algorithm>

namespace Orrin::GUI {

namespace {

template <typename T>
bool AddTo(std::vector<T*>& list, T* item)
{
    if (!item)
        return false;
    // Duplicates are kept: an item added twice stands in the list twice and needs two removals.
    list.push_back(item);
    return true;
}

template <typename T>
bool RemoveFrom(std::vector<T*>& list, T* item)
{
    auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

} // namespace

bool AddDragSource(CDragSources& list, IDragDropSource* source)
{
    return AddTo(list, source);
}

bool RemoveDragSource(CDragSources& list, IDragDropSource* source)
{
    return RemoveFrom(list, source);
}

bool AddDropTarget(CDropTargets& list, IDragDropTarget* target)
{
    return AddTo(list, target);
}

bool RemoveDropTarget(CDropTargets& list, IDragDropTarget* target)
{
    return RemoveFrom(list, target);
}

IDragDropSource* FindDragSource(const CDragSources& list, const Core::C2DPoint& point)
{
    // Additions go to the end of the list, so where two sources answer yes for one point, the one
    // registered earlier wins.
    for (IDragDropSource* source : list)
        if (source->CanStartDrag(point))
            return source;
    return nullptr;
}

IDragDropTarget* FindDropTarget(const CDropTargets& list, const Core::C2DPoint& point)
{
    for (IDragDropTarget* target : list)
        if (target->CanAcceptDrop(point))
            return target;
    return nullptr;
}

int32_t DispatchDragEnter(IDragDropTarget*& current, IDragDropTarget* target, System::IClipboard& clipboard,
                          const IMouseEvent& event, int32_t allowed)
{
    // Entering the target that is already current sends it OnDragEnter again, with no leave in
    // between.
    if (current && current != target)
        current->OnDragLeave();
    current = target;
    return target ? target->OnDragEnter(clipboard, event, allowed) : kDragDropNone;
}

int32_t DispatchDragOver(IDragDropTarget*& current, IDragDropTarget* target, System::IClipboard& clipboard,
                         const IMouseEvent& event, int32_t allowed)
{
    if (target != current)
        return DispatchDragEnter(current, target, clipboard, event, allowed);
    return target ? target->OnDragOver(clipboard, event, allowed) : kDragDropNone;
}

void DispatchDragLeave(IDragDropTarget*& current)
{
    IDragDropTarget* leaving = current;
    // Cleared before the call, so code that runs inside OnDragLeave already finds no current
    // target in the tracker.
    current = nullptr;
    if (leaving)
        leaving->OnDragLeave();
}

int32_t DispatchPrepareDrop(IDragDropTarget*& current, IDragDropTarget* target, System::IClipboard& clipboard,
                            const IMouseEvent& event, int32_t allowed)
{
    // The answer to the late enter is dropped: PrepareDrop decides.
    if (target != current)
        DispatchDragEnter(current, target, clipboard, event, allowed);
    const int32_t operation = target ? target->PrepareDrop(clipboard, event, allowed) : kDragDropNone;
    if (operation == kDragDropNone) {
        // No drop follows a refusal, so the target hears the drag leave: else
        // it would go on showing a drag over it.
        DispatchDragLeave(current);
    }
    return operation;
}

int32_t DispatchDrop(IDragDropTarget*& current, IDragDropTarget* target, System::IClipboard& clipboard,
                     const IMouseEvent& event, int32_t allowed)
{
    if (target != current)
        DispatchDragEnter(current, target, clipboard, event, allowed);
    const int32_t operation = target ? target->OnDrop(clipboard, event, allowed) : kDragDropNone;
    // No OnDragLeave follows a drop, so a target has to clear its drag state inside OnDrop, as
    // CDragDropTargetBase does.
    current = nullptr;
    return operation;
}

} // namespace Orrin::GUI
