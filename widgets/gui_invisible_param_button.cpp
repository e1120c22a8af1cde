/*
 * Builds the invisible parameter button: one user control gets the widget's mouse and keyboard
 * targets and works on the parameter control and the state.
 */
#include "widgets/gui_invisible_param_button.h"

namespace Orrin::DataModel::GUIWidgets {

CGUIInvisibleParamButton::CGUIInvisibleParamButton(ICaptureParam* param)
    : m_control(param), m_state(*this),
      m_userControl(CLightWidget::GetMouseTarget(), CLightWidget::GetKeyboardTarget(), *this, m_control, m_state)
{
    AttachToContainer();
    SetAutoFocus(true);
}

CGUIInvisibleParamButton::~CGUIInvisibleParamButton()
{
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets
