/*
 * Joins one parameter control to a mouse and a keyboard control, so an undrawn area edits like a
 * knob.
 */
#include "widgets/gui_invisible_param_knob.h"

namespace Orrin::DataModel::GUIWidgets {

// The qualified CLightWidget calls fetch the base targets to wrap; the overrides would return the
// very controls being built.
CGUIInvisibleParamKnob::CGUIInvisibleParamKnob(ICaptureParam* param, System::ITimerProvider* timers)
    : m_control(param), m_state(*this),
      m_mouseControl(CLightWidget::GetMouseTarget(), *this, m_state, m_control, timers),
      m_keyboardControl(CLightWidget::GetKeyboardTarget(), *this, m_control)
{
    AttachToContainer();
    SetAutoFocus(true);
}

CGUIInvisibleParamKnob::~CGUIInvisibleParamKnob()
{
    DetachFromContainer();
}

void CGUIInvisibleParamKnob::SetPixelRange(int pixels)
{
    m_mouseControl.SetPixelRange(pixels);
    m_keyboardControl.SetPixelRange(pixels);
}

} // namespace Orrin::DataModel::GUIWidgets
