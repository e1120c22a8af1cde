// The button of INVISIBLE_ACTION_BUTTON: the image action button without
// images, hit over its whole size, which the skin sets.
#pragma once

#include "core/command.h"
#include "datamodel/values/action_control.h"
#include "graphics/2d_empty_graphics.h"
#include "gui/light_widget.h"
#include "widgets/action_button_user_control.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::DataModel::GUIWidgets {

// Joins two action controls, a widget state and a user control into a button with empty graphics.
// Mouse and keyboard input both go to the one user control. The widget's enabled state is copied
// from the left action by FollowAction, which is also the command of the listener member.
class CGUIInvisibleActionButton : public GUI::CLightWidget
{
public:
    // Either action may be null (the skin connects them later).
    CGUIInvisibleActionButton(Objects::IConstAction* action, Objects::IConstAction* rightAction);
    ~CGUIInvisibleActionButton() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_userControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_userControl; }

    Controls::CActionControl& GetActionControl() { return m_left; }
    Controls::CActionControl& GetRightActionControl() { return m_right; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    Graphics::C2DEmptyGraphics& GetEmptyGraphics() { return m_graphics; }
    CActionButtonUserControl& GetUserControl() { return m_userControl; }

private:
    // The right action is not consulted, so it cannot enable or disable the button.
    void FollowAction() { SetEnabled(m_left.IsEnabled()); }

    // Members are built in this order and destroyed in reverse, so the controls and the state
    // exist before m_userControl and outlive it.
    Controls::CActionControl m_left;
    Controls::CActionControl m_right;
    CPushableWidgetState m_state;
    Graphics::C2DEmptyGraphics m_graphics{true, true};
    CActionButtonUserControl m_userControl;
    // Holds the button's address, so it must not stay registered once the button is gone.
    Core::TCommandListener<Core::TCommand<CGUIInvisibleActionButton>> m_enableFollower{
        &CGUIInvisibleActionButton::FollowAction, this};
};

} // namespace Orrin::DataModel::GUIWidgets
