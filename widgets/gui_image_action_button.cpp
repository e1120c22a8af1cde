/*
 * Wires the image button together: the left action's enabled event drives the widget's own enabled
 * state, and the destructor takes that listener off again.
 */
#include "widgets/gui_image_action_button.h"

namespace Orrin::DataModel::GUIWidgets {

CGUIImageActionButton::CGUIImageActionButton(Objects::IConstAction* action, Objects::IConstAction* rightAction)
    : m_left(action), m_right(rightAction), m_state(*this), m_graphics(m_stateIndex),
      m_userControl(CLightWidget::GetMouseTarget(), CLightWidget::GetKeyboardTarget(), *this, m_left, m_right,
                    m_state)
{
    AttachToContainer();
    SetAutoFocus(true);
    m_left.GetEnabledChangedEvent().AddListener(&m_enableFollower);
    // Applies the action's current state now, without waiting for its next change event.
    FollowAction();
}

CGUIImageActionButton::~CGUIImageActionButton()
{
    DetachFromContainer();
    m_left.GetEnabledChangedEvent().RemoveListener(&m_enableFollower);
}

} // namespace Orrin::DataModel::GUIWidgets
