/*
 * Builds the joystick around three parameter controls: the mouse and keyboard controls share all
 * of them, the graphics only x and y. Size and margin changes of the graphics both lead to
 * UpdatePixelRanges, which hands the same travel to mouse and keyboard.
 */
#include "widgets/gui_image_param_joystick.h"

#include <algorithm>

namespace Orrin::DataModel::GUIWidgets {

CGUIImageParamJoystick::CGUIImageParamJoystick(ICaptureParam* x, ICaptureParam* y, ICaptureParam* z,
                                               System::ITimerProvider* timers)
    : m_x(x), m_y(y), m_z(z), m_state(*this), m_graphics(m_stateIndex, m_x, m_y),
      m_mouseControl(CLightWidget::GetMouseTarget(), *this, m_x, m_y, m_z, &m_state, timers),
      m_keyboardControl(CLightWidget::GetKeyboardTarget(), *this, m_x, m_y, m_z)
{
    AttachToContainer();
    m_graphics.GetSizeChangedEventProvider().AddListener(&m_sizeListener);
    m_graphics.GetMarginsChangedEvent().AddListener(&m_marginsListener);
    // Gives both controls their first ranges; afterwards the two listeners keep them current.
    UpdatePixelRanges();
    SetAutoFocus(true);
}

CGUIImageParamJoystick::~CGUIImageParamJoystick()
{
    DetachFromContainer();
    m_graphics.GetSizeChangedEventProvider().RemoveListener(&m_sizeListener);
    m_graphics.GetMarginsChangedEvent().RemoveListener(&m_marginsListener);
}

void CGUIImageParamJoystick::UpdatePixelRanges()
{
    const Core::C2DSize size = m_graphics.GetSize();
    // A margin counts twice, once per side: a width of 100 with a margin of 10 leaves 80 pixels,
    // while a margin of 60 would give -20 and is held at 0.
    const double width = std::max(double(size.width) - 2.0 * m_graphics.GetHMargin(), 0.0);
    const double height = std::max(double(size.height) - 2.0 * m_graphics.GetVMargin(), 0.0);
    m_mouseControl.SetXPixelRange(width);
    m_mouseControl.SetYPixelRange(height);
    m_keyboardControl.SetXPixelRange(width);
    m_keyboardControl.SetYPixelRange(height);
}

void CGUIImageParamJoystick::SetFineEditDialogEnabled(bool enabled)
{
    m_mouseControl.SetFineEditDialogEnabled(enabled);
    m_keyboardControl.SetFineEditDialogEnabled(enabled);
}

} // namespace Orrin::DataModel::GUIWidgets
