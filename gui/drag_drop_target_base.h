// The usual drop target: data receivers registered with the operations they
// accept, the effect chosen from what the source allows, the receivers accept
// and the modifiers held, and its state (drag over, current operation, drop)
// with events that skins read.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "core/events/enable.h"
#include "core/events/event_provider.h"
#include "core/text/char_string.h"
#include "gui/drag_drop.h"

namespace Orrin::GUI {

class CDragDropTargetBase : public Core::CEnable, public IDragDropTarget
{
public:
    // A disabled target accepts no drop.
    bool CanAcceptDrop(const Core::C2DPoint& point) override;
    CTypeNamesIterator* GetDataTypes() override;
    int32_t OnDragEnter(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) override;
    int32_t OnDragOver(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) override;
    void OnDragLeave() override;
    int32_t PrepareDrop(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) override;
    // Every receiver that can load the data gets it.
    int32_t OnDrop(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) override;

    // Not owned; receivers outlive the target. Always true.
    bool AddReceiver(IClipboardDataReceiver* receiver, int32_t operations);

    bool IsDragOver() const { return m_dragOver; }
    Core::IEventProvider& GetDragOverChangedEventProvider() { return m_dragOverEvent; }
    int32_t GetDropOperation() const { return m_operation; }
    Core::IEventProvider& GetDropOperationChangedEventProvider() { return m_operationEvent; }
    Core::IEventProvider& GetDropEventProvider() { return m_dropEvent; }

    // Copy with Option, else link with Control, else move, copy, link, in
    // that order of preference, among the candidates.
    static int32_t ChooseEffect(int32_t candidates, const IMouseEvent& event);

private:
    int32_t UpdateEffect(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed);
    void SetOperation(int32_t operation);
    void SetDragOver(bool dragOver);

    std::vector<std::pair<IClipboardDataReceiver*, int32_t>> m_receivers;
    std::set<Core::CCharString> m_supportedTypes;
    int32_t m_operation = kDragDropNone;
    bool m_dragOver = false;
    Core::CEventProvider m_dragOverEvent;
    Core::CEventProvider m_operationEvent;
    Core::CEventProvider m_dropEvent;
};

} // namespace Orrin::GUI
