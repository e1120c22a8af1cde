/*
 * Serves a drag from a map of type names to providers and publishes its progress through two
 * change events. AddDataProvider fills the map; HasDataForType and SaveDataForType look a type up
 * in it, and the provider found does the writing. A drag runs from OnDragStart through
 * SetDragOperation to OnDragEnd, which leaves the state idle again.
 */
#include "gui/drag_drop_source_base.h"

#include <memory>

#include "core/containers/iterators.h"

namespace Orrin::GUI {

CTypeNamesIterator* CDragDropSourceBase::GetDataTypes()
{
    return new Containers::TStdConstValueIterator<decltype(m_providers), const char*,
                                                  Containers::TStdPairFirstValueAccess>(m_providers);
}

bool CDragDropSourceBase::SaveDataForType(System::IClipboard& clipboard, const char* type)
{
    if (!type)
        return false;
    auto found = m_providers.find(Core::CCharString(type));
    return found != m_providers.end() && found->second && found->second->SaveDataForType(clipboard, type);
}

bool CDragDropSourceBase::CanStartDrag(const Core::C2DPoint&)
{
    return IsEnabled();
}

bool CDragDropSourceBase::HasDataForType(const char* type)
{
    if (!type)
        return false;
    auto found = m_providers.find(Core::CCharString(type));
    return found != m_providers.end() && found->second;
}

int32_t CDragDropSourceBase::OnDragStart(const Core::C2DPoint&, const IMouseEvent&)
{
    // Reset first, so a listener of the dragging event does not read an operation set before this
    // drag.
    SetOperation(kDragDropNone);
    SetDragging(true);
    return m_allowedOperations;
}

int32_t CDragDropSourceBase::SetDragOperation(int32_t operation)
{
    SetOperation(operation);
    return 0;
}

void CDragDropSourceBase::OnDragEnd(int32_t operation)
{
    // The final operation is set before the commands run and before dragging ends, so both the
    // commands and the dragging listeners can read the outcome; only then is it reset. With a mask
    // of 3 (copy and move) 3 & 2 is 2 and a move runs the commands; with a mask of 1 it is 0 and
    // they are skipped.
    SetOperation(operation);
    if (operation == kDragDropMove && (m_allowedOperations & kDragDropMove)) {
        // A command may add others; the ones present when the drag ended run.
        const std::vector<Core::ICommand*> commands = m_moveCommands;
        for (Core::ICommand* command : commands)
            command->Execute();
    }
    SetDragging(false);
    SetOperation(kDragDropNone);
}

bool CDragDropSourceBase::AddDataProvider(IClipboardDataProvider* provider)
{
    if (!provider)
        return false;
    std::unique_ptr<CTypeNamesIterator> types(provider->GetDataTypes());
    if (!types)
        return false;
    bool added = false;
    // emplace leaves a taken type alone and answers false for it. A provider offering one taken
    // and one new type gets only the new one, and the answer is true.
    for (types->First(); !types->IsEnd(); types->Next())
        if (const char* type = types->GetValue())
            added |= m_providers.emplace(Core::CCharString(type), provider).second;
    return added;
}

void CDragDropSourceBase::AddMoveCommand(Core::ICommand* command)
{
    if (command)
        m_moveCommands.push_back(command);
}

void CDragDropSourceBase::SetOperation(int32_t operation)
{
    if (operation == m_operation)
        return;
    m_operation = operation;
    m_operationEvent.Notify();
}

void CDragDropSourceBase::SetDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    m_draggingEvent.Notify();
}

} // namespace Orrin::GUI
