// The usual drag source: data providers registered by type, the operations
// it allows, commands run after a drag that moved its data, and its state
// (dragging, current operation) with change events that skins read.
#pragma once

#include <map>
#include <vector>

#include "core/command.h"
#include "core/events/enable.h"
#include "core/events/event_provider.h"
#include "core/text/char_string.h"
#include "gui/drag_drop.h"

namespace Orrin::GUI {

class CDragDropSourceBase : public Core::CEnable, public IDragDropSource
{
public:
    CTypeNamesIterator* GetDataTypes() override;
    // False when no provider is registered for the type.
    bool SaveDataForType(System::IClipboard& clipboard, const char* type) override;
    // A disabled source starts no drag.
    bool CanStartDrag(const Core::C2DPoint& point) override;
    Graphics::I2DGraphics* GetDragImage() override { return m_dragImage; }
    Core::C2DPoint GetDragImagePosition() override { return {}; }
    bool HasDataForType(const char* type) override;
    int32_t OnDragStart(const Core::C2DPoint& point, const IMouseEvent& event) override;
    int32_t SetDragOperation(int32_t operation) override;
    // A move runs the move commands only when the source allowed moving.
    void OnDragEnd(int32_t operation) override;

    // True when at least one of the provider's types was new: a type keeps
    // its first provider. Providers are not owned and outlive the source.
    bool AddDataProvider(IClipboardDataProvider* provider);
    // Not owned.
    void AddMoveCommand(Core::ICommand* command);
    // Not owned.
    void SetDragImage(Graphics::I2DGraphics* graphics) { m_dragImage = graphics; }
    void SetAllowedOperations(int32_t mask) { m_allowedOperations = mask; }
    int32_t GetAllowedOperations() const { return m_allowedOperations; }

    bool IsDragging() const { return m_dragging; }
    Core::IEventProvider& GetDraggingChangedEventProvider() { return m_draggingEvent; }
    int32_t GetDragOperation() const { return m_operation; }
    Core::IEventProvider& GetDragOperationChangedEventProvider() { return m_operationEvent; }

private:
    void SetOperation(int32_t operation);
    void SetDragging(bool dragging);

    std::map<Core::CCharString, IClipboardDataProvider*> m_providers;
    std::vector<Core::ICommand*> m_moveCommands;
    int32_t m_operation = kDragDropNone;
    bool m_dragging = false;
    Core::CEventProvider m_draggingEvent;
    Core::CEventProvider m_operationEvent;
    Graphics::I2DGraphics* m_dragImage = nullptr;
    int32_t m_allowedOperations = kDragDropNone;
};

} // namespace Orrin::GUI
