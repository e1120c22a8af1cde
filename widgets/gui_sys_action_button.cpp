/*
 * Keeps a native button in step with an action control and runs the action on a click. Two
 * listeners copy the enabled state and the title whenever the control reports a change.
 */
#include "widgets/gui_sys_action_button.h"

namespace Orrin::DataModel::GUIWidgets {

CGUISysActionButton::CGUISysActionButton(Objects::IConstAction* action) : m_control(action)
{
    m_control.GetEnabledChangedEvent().AddListener(&m_enableFollower);
    m_control.GetActionChangedEvent().AddListener(&m_titleFollower);
    // The events report later changes only, so the initial state is copied by hand.
    FollowEnabledState();
    FollowTitle();
}

CGUISysActionButton::~CGUISysActionButton()
{
    m_control.GetEnabledChangedEvent().RemoveListener(&m_enableFollower);
    m_control.GetActionChangedEvent().RemoveListener(&m_titleFollower);
}

void CGUISysActionButton::OnClicked()
{
    Objects::IConstAction* action = m_control.GetAction();
    // Checked again at the click, since the button's look is only a copy of the control's state.
    if (!m_control.IsEnabled() || action == nullptr)
        return;
    m_control.BeginCapture();
    action->Execute();
    m_control.EndCapture();
}

void CGUISysActionButton::FollowTitle()
{
    if (const Objects::IConstAction* action = m_control.GetAction())
        SetText(action->GetInfo().GetName());
}

} // namespace Orrin::DataModel::GUIWidgets
