/*
 * Decides what a drag over this target would do and hands dropped data to the receivers. Enter,
 * over and prepare all go through UpdateEffect, which asks the receivers about the clipboard anew
 * each time and has ChooseEffect reduce a mask to one operation. OnDrop loads the data and then
 * brings the shared operation and drag-over flag back to idle. Both setters notify only on a real
 * change, so repeated OnDragOver calls with the same result stay silent.
 */
#include "gui/drag_drop_target_base.h"

#include <memory>

#include "core/containers/iterators.h"
#include "gui/event.h"

namespace Orrin::GUI {

bool CDragDropTargetBase::CanAcceptDrop(const Core::C2DPoint&)
{
    return IsEnabled();
}

CTypeNamesIterator* CDragDropTargetBase::GetDataTypes()
{
    return new Containers::TStdConstValueIterator<decltype(m_supportedTypes), const char*>(m_supportedTypes);
}

int32_t CDragDropTargetBase::OnDragEnter(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed)
{
    return UpdateEffect(clipboard, event, allowed);
}

int32_t CDragDropTargetBase::OnDragOver(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed)
{
    return UpdateEffect(clipboard, event, allowed);
}

void CDragDropTargetBase::OnDragLeave()
{
    SetOperation(kDragDropNone);
    SetDragOver(false);
}

int32_t CDragDropTargetBase::PrepareDrop(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed)
{
    return UpdateEffect(clipboard, event, allowed);
}

int32_t CDragDropTargetBase::OnDrop(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed)
{
    const int32_t effect = ChooseEffect(allowed, event);
    // Published before the drop event, so a drop listener can read the operation.
    SetOperation(effect);
    m_dropEvent.Notify();
    bool loaded = false;
    // The loop does not stop at the first success; one receiver that took the data is enough for
    // the drop to count.
    for (const auto& [receiver, operations] : m_receivers)
        if (receiver->CanLoadData(clipboard))
            loaded |= receiver->LoadData(clipboard);
    const int32_t result = loaded ? effect : kDragDropNone;
    // The result shows while the drag-over flag still stands. If nobody took the data it is
    // already 0 here, and the reset two lines below notifies nobody.
    SetOperation(result);
    SetDragOver(false);
    SetOperation(kDragDropNone);
    return result;
}

bool CDragDropTargetBase::AddReceiver(IClipboardDataReceiver* receiver, int32_t operations)
{
    if (!receiver)
        return false;
    m_receivers.emplace_back(receiver, operations);
    // A receiver without a type iterator still works: the effect and the drop depend on
    // CanLoadData, not on the listed types.
    std::unique_ptr<CTypeNamesIterator> types(receiver->GetDataTypes());
    if (types)
        for (types->First(); !types->IsEnd(); types->Next())
            if (const char* type = types->GetValue())
                m_supportedTypes.insert(Core::CCharString(type));
    return true;
}

int32_t CDragDropTargetBase::ChooseEffect(int32_t candidates, const IMouseEvent& event)
{
    // A modifier counts only when its operation is a candidate. With Alt alone held and candidates
    // 6 (move and link), both tests fail and the loop answers move.
    if ((candidates & kDragDropCopy) && event.IsModifierDown(kModifierAlt))
        return kDragDropCopy;
    if ((candidates & kDragDropLink) && event.IsModifierDown(kModifierCtrl))
        return kDragDropLink;
    for (int32_t operation : {kDragDropMove, kDragDropCopy, kDragDropLink})
        if (candidates & operation)
            return operation;
    return kDragDropNone;
}

int32_t CDragDropTargetBase::UpdateEffect(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed)
{
    // The operations of all receivers able to load are joined. If one accepts copy (1) and another
    // move (2), accepted is 3; an allowed mask of 5 (copy and link) then leaves 5 & 3 = 1, copy.
    int32_t accepted = kDragDropNone;
    for (const auto& [receiver, operations] : m_receivers)
        if (receiver->CanLoadData(clipboard))
            accepted |= operations;
    const int32_t effect = ChooseEffect(allowed & accepted, event);
    SetOperation(effect);
    // A later refusal leaves the flag: only a leave or a drop clears it.
    if (effect != kDragDropNone)
        SetDragOver(true);
    return effect;
}

void CDragDropTargetBase::SetOperation(int32_t operation)
{
    if (operation == m_operation)
        return;
    m_operation = operation;
    m_operationEvent.Notify();
}

void CDragDropTargetBase::SetDragOver(bool dragOver)
{
    if (dragOver == m_dragOver)
        return;
    m_dragOver = dragOver;
    m_dragOverEvent.Notify();
}

} // namespace Orrin::GUI
