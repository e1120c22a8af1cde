// The mouse target of a skin's root: a right click anywhere on the skin, or
// a left click with the control key, runs the skin's right-click command
// (else the fallback one); neither is handed on. Every other event goes to
// the root widget's own target.
#pragma once

#include "core/command.h"
#include "core/ownership.h"
#include "gui/mouse_target.h"

namespace Orrin::AppEngine {

class CSkinWidgetMouseTarget : public GUI::CMouseTarget
{
public:
    explicit CSkinWidgetMouseTarget(GUI::IMouseTarget* next) : CMouseTarget(next) {}
    CSkinWidgetMouseTarget(const CSkinWidgetMouseTarget&) = delete;
    CSkinWidgetMouseTarget& operator=(const CSkinWidgetMouseTarget&) = delete;

    void OnLeftClick(const GUI::IMouseEvent& event) override;
    void OnRightClick(const GUI::IMouseEvent& event) override;

    // The previous command is deleted when it was owned and is not the new one.
    void SetRightClickCommand(Core::ICommand* command, bool owned);
    void SetFallbackRightClickCommand(Core::ICommand* command, bool owned);
    // The right-click command, else the fallback; may be null.
    Core::ICommand* GetRightClickCommand() const;

private:
    Core::TOwnership<Core::ICommand> m_rightClickCommand{nullptr, true};
    Core::TOwnership<Core::ICommand> m_fallbackCommand{nullptr, true};
};

} // namespace Orrin::AppEngine
