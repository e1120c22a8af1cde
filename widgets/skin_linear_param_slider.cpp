/*
 * Joins graphics, mouse target and keyboard control around one parameter control owned by the
 * widget. A size change of the graphics runs UpdatePixelRange, which gives both input controls the
 * new track length. Setters that concern several parts pass the value to each of them.
 */
#include "widgets/skin_linear_param_slider.h"

#include <algorithm>

namespace Orrin::DataModel::GUIWidgets {

CSkinLinearParamSlider::CSkinLinearParamSlider(ICaptureParam* param, System::ITimerProvider* timers)
    : m_control(param), m_state(*this), m_graphics(m_control, GetStateValue()),
      m_mouseTarget(CLightWidget::GetMouseTarget(), *this, m_state, m_control, timers, &m_graphics),
      m_keyboardControl(CLightWidget::GetKeyboardTarget(), *this, m_control)
{
    AttachToContainer();
    SetAutoFocus(true);
    m_graphics.GetSizeChangedEventProvider().AddListener(&m_sizeListener);
}

CSkinLinearParamSlider::~CSkinLinearParamSlider()
{
    // The listener is a member destroyed before m_graphics, so the graphics must let go of it
    // first.
    m_graphics.GetSizeChangedEventProvider().RemoveListener(&m_sizeListener);
    DetachFromContainer();
}

// Graphics and mouse target each keep the direction; changing one alone would make the drag axis
// differ from the drawn track.
void CSkinLinearParamSlider::SetOrientation(bool horizontal)
{
    m_graphics.SetOrientation(horizontal);
    m_mouseTarget.SetHorizontal(horizontal);
}

void CSkinLinearParamSlider::SetPixelRange(int pixels)
{
    m_mouseTarget.SetPixelRange(pixels);
    m_keyboardControl.SetPixelRange(pixels);
}

void CSkinLinearParamSlider::UpdatePixelRange()
{
    // Margins longer than the track leave nothing to drag over: a range of 0
    // stops dragging instead of reversing it.
    SetPixelRange(std::max(m_graphics.GetUsableLength(), 0));
}

void CSkinLinearParamSlider::SetFineEditDialogEnabled(bool enabled)
{
    m_mouseTarget.SetFineEditDialogEnabled(enabled);
    m_keyboardControl.SetFineEditDialogEnabled(enabled);
}

} // namespace Orrin::DataModel::GUIWidgets
