/*
 * Lets an undrawn area act as a slider: mouse and keyboard controls edit one parameter control,
 * and a size listener sets the pixel range of both to the widget's length along the current axis.
 */
#include "widgets/gui_invisible_param_linear_slider.h"

namespace Orrin::DataModel::GUIWidgets {

CGUIInvisibleParamLinearSlider::CGUIInvisibleParamLinearSlider(ICaptureParam* param, System::ITimerProvider* timers)
    : m_control(param), m_state(*this),
      m_mouseControl(CLightWidget::GetMouseTarget(), *this, m_state, m_control, timers, nullptr),
      m_keyboardControl(CLightWidget::GetKeyboardTarget(), *this, m_control)
{
    AttachToContainer();
    SetAutoFocus(true);
    GetSizeEvent().AddListener(&m_sizeListener);
}

CGUIInvisibleParamLinearSlider::~CGUIInvisibleParamLinearSlider()
{
    DetachFromContainer();
    // The listener is a member and dies before the base class, so it must leave the event here.
    GetSizeEvent().RemoveListener(&m_sizeListener);
}

// A 20 by 200 slider gets 200 when vertical and 20 when horizontal.
void CGUIInvisibleParamLinearSlider::OnSizeChanged()
{
    const Core::C2DSize size = m_graphics.GetSize();
    SetPixelRange(IsHorizontal() ? size.width : size.height);
}

void CGUIInvisibleParamLinearSlider::SetHorizontal(bool horizontal)
{
    m_mouseControl.SetHorizontal(horizontal);
}

void CGUIInvisibleParamLinearSlider::SetPixelRange(int pixels)
{
    m_mouseControl.SetPixelRange(pixels);
    m_keyboardControl.SetPixelRange(pixels);
}

void CGUIInvisibleParamLinearSlider::SetFineEditDialogEnabled(bool enabled)
{
    m_mouseControl.SetFineEditDialogEnabled(enabled);
    m_keyboardControl.SetFineEditDialogEnabled(enabled);
}

} // namespace Orrin::DataModel::GUIWidgets
