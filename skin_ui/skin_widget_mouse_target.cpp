/*
 * Turns right clicks, and left clicks made with control held, into one command. The left-click
 * handler passes to the right-click handler, which looks the command up at each click, so a
 * replacement takes effect at the next one.
 */
#include "skin_ui/skin_widget_mouse_target.h"

#include "gui/event.h"
#include "gui/modifier_key.h"

namespace Orrin::AppEngine {

void CSkinWidgetMouseTarget::OnLeftClick(const GUI::IMouseEvent& event)
{
    // One-button mice: control-click is the right click.
    if (event.IsModifierDown(GUI::kModifierCtrl))
        OnRightClick(event);
}

void CSkinWidgetMouseTarget::OnRightClick(const GUI::IMouseEvent&)
{
    if (Core::ICommand* command = GetRightClickCommand())
        command->Execute();
}

void CSkinWidgetMouseTarget::SetRightClickCommand(Core::ICommand* command, bool owned)
{
    m_rightClickCommand.Set(command, owned);
}

void CSkinWidgetMouseTarget::SetFallbackRightClickCommand(Core::ICommand* command, bool owned)
{
    m_fallbackCommand.Set(command, owned);
}

Core::ICommand* CSkinWidgetMouseTarget::GetRightClickCommand() const
{
    const Core::ICommand* own = m_rightClickCommand.Get();
    const Core::ICommand* command = own != nullptr ? own : m_fallbackCommand.Get();
    // The lookup runs on const pointers; the cast gives callers one they can execute.
    return const_cast<Core::ICommand*>(command);
}

} // namespace Orrin::AppEngine
