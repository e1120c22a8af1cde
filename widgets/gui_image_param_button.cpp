/*
 * Builds the parameter button, whose graphics and user control share one parameter control and one
 * widget state, so input and picture refer to the same position.
 */
#include "widgets/gui_image_param_button.h"

namespace Orrin::DataModel::GUIWidgets {

CGUIImageParamButton::CGUIImageParamButton(ICaptureParam* param)
    : m_control(param), m_state(*this), m_graphics(m_control, m_state),
      m_userControl(CLightWidget::GetMouseTarget(), CLightWidget::GetKeyboardTarget(), *this, m_control, m_state)
{
    SetAutoFocus(true);
    AttachToContainer();
    m_graphics.SetImagesCount(2);
}

CGUIImageParamButton::~CGUIImageParamButton()
{
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets
