/*
 * Builds the film-strip knob, whose graphics, mouse control and keyboard control all work on one
 * shared parameter control.
 */
#include "widgets/gui_image_param_knob.h"

namespace Orrin::DataModel::GUIWidgets {

CGUIImageParamKnob::CGUIImageParamKnob(ICaptureParam* param, System::ITimerProvider* timers)
    : m_control(param), m_state(*this), m_graphics(m_control, m_state),
      m_mouseControl(CLightWidget::GetMouseTarget(), *this, m_state, m_control, timers),
      m_keyboardControl(CLightWidget::GetKeyboardTarget(), *this, m_control)
{
    AttachToContainer();
    SetAutoFocus(true);
    m_graphics.SetImagesCount(2);
}

CGUIImageParamKnob::~CGUIImageParamKnob()
{
    DetachFromContainer();
}

void CGUIImageParamKnob::SetPixelRange(int pixels)
{
    // A range set on one control alone would leave mouse and keyboard with different ranges.
    m_mouseControl.SetPixelRange(pixels);
    m_keyboardControl.SetPixelRange(pixels);
}

} // namespace Orrin::DataModel::GUIWidgets
