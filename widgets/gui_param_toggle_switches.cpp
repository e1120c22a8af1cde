/*
 * Joins the parts of two momentary switches: in each, one user control takes both mouse and
 * keyboard input and works on the parameter control and pushable state. They differ in graphics,
 * images chosen by state or an empty area.
 */
#include "widgets/gui_param_toggle_switches.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// Held and released are the only values.
constexpr int kSwitchPositions = 2;

} // namespace

// m_stateIndex is built from m_state and handed to m_graphics, so the members must stay declared
// in that order.
CGUIImageParamToggleSwitch::CGUIImageParamToggleSwitch(ICaptureParam* param)
    : m_control(param), m_state(*this), m_graphics(m_stateIndex),
      m_userControl(CLightWidget::GetMouseTarget(), CLightWidget::GetKeyboardTarget(), *this, m_control, m_state)
{
    AttachToContainer();
    SetAutoFocus(true);
    m_control.SetStepsCount(kSwitchPositions);
}

CGUIImageParamToggleSwitch::~CGUIImageParamToggleSwitch()
{
    DetachFromContainer();
}

CGUIInvisibleParamToggleSwitch::CGUIInvisibleParamToggleSwitch(ICaptureParam* param)
    : m_control(param), m_state(*this),
      m_userControl(CLightWidget::GetMouseTarget(), CLightWidget::GetKeyboardTarget(), *this, m_control, m_state)
{
    AttachToContainer();
    SetAutoFocus(true);
    m_control.SetStepsCount(kSwitchPositions);
}

CGUIInvisibleParamToggleSwitch::~CGUIInvisibleParamToggleSwitch()
{
    // Detached in the body, while the members still exist.
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets
