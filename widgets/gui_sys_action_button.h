// The platform's push button bound to a model action: a click runs the
// action inside a gesture of the button's action control, the title is the
// action's name and the button is enabled exactly when the action is (so a
// button without action is disabled).
#pragma once

#include "core/command.h"
#include "datamodel/values/action_control.h"
#include "gui/macos/button.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUISysActionButton : public GUI::Widgets::CButton
{
public:
    // The action may be null; it is not owned.
    explicit CGUISysActionButton(Objects::IConstAction* action);
    ~CGUISysActionButton() override;

    Controls::CActionControl& GetActionControl() { return m_control; }

    void OnClicked() override;

private:
    void FollowEnabledState() { SetEnabled(m_control.IsEnabled()); }
    // Without an action the title stays as it was.
    void FollowTitle();

    Controls::CActionControl m_control;
    Core::TCommandListener<Core::TCommand<CGUISysActionButton>> m_enableFollower{
        &CGUISysActionButton::FollowEnabledState, this};
    Core::TCommandListener<Core::TCommand<CGUISysActionButton>> m_titleFollower{&CGUISysActionButton::FollowTitle,
                                                                                 this};
};

} // namespace Orrin::DataModel::GUIWidgets
