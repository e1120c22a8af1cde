#include "widgets/toggle_switch_user_control.h"

#include "datamodel/values/param_control.h"
#include "gui/light_widget.h"
#include "gui/virtual_key.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::DataModel::GUIWidgets {

CToggleSwitchUserControl::CToggleSwitchUserControl(GUI::IMouseTarget* wrappedMouse,
                                                   GUI::IKeyboardTarget* wrappedKeyboard, GUI::ILightWidget& widget,
                                                   Controls::IParamControl& control, CPushableWidgetState& state)
    : GUI::CMouseTarget(wrappedMouse), GUI::CKeyboardTarget(wrappedKeyboard), m_widget(widget), m_control(control),
      m_state(state)
{
}

CToggleSwitchUserControl::~CToggleSwitchUserControl() = default;

void CToggleSwitchUserControl::SetPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    if (pressed)
    {
        m_control.BeginCapture();
        m_state.SetPushed(true);
        m_control.MapPosition(1.0);
    }
    else
    {
        m_control.MapPosition(0.0);
        m_state.SetPushed(false);
        m_control.EndCapture();
    }
}

void CToggleSwitchUserControl::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    GUI::CMouseTarget::OnLeftButtonDown(event);
    SetPressed(true);
}

void CToggleSwitchUserControl::OnLeftButtonUp(const GUI::IMouseEvent& event)
{
    GUI::CMouseTarget::OnLeftButtonUp(event);
    SetPressed(false);
    m_repressOnEnter = false;
}

bool CToggleSwitchUserControl::OnLeftDoubleClick(const GUI::IMouseEvent& event)
{
    GUI::CMouseTarget::OnLeftButtonDown(event);
    SetPressed(true);
    GUI::CMouseTarget::OnLeftButtonUp(event);
    SetPressed(false);
    m_repressOnEnter = false;
    return GUI::CMouseTarget::OnLeftDoubleClick(event);
}

void CToggleSwitchUserControl::OnMouseLeave(const GUI::IMouseEvent& event)
{
    GUI::CMouseTarget::OnMouseLeave(event);
    if (!m_pressed)
    {
        m_repressOnEnter = false;
        return;
    }
    m_repressOnEnter = m_widget.HasMouseCapture();
    SetPressed(false);
}

void CToggleSwitchUserControl::OnMouseEnter(const GUI::IMouseEvent& event)
{
    GUI::CMouseTarget::OnMouseEnter(event);
    // Only a press the mouse left behind comes back; a switch a key holds
    // stays held when the pointer comes in.
    if (m_repressOnEnter)
        SetPressed(true);
}

bool CToggleSwitchUserControl::IsOwnKey(const GUI::IKeyEvent& event) const
{
    const int key = event.GetVirtualKey();
    return key == GUI::Keys::kEnter || (key >= GUI::Keys::kArrowUp && key <= GUI::Keys::kPgDn);
}

void CToggleSwitchUserControl::OnKeyDown(const GUI::IKeyEvent& event)
{
    if (!IsEnabled() || !IsOwnKey(event))
    {
        GUI::CKeyboardTarget::OnKeyDown(event);
        return;
    }
    // A switch the mouse already holds stays as it is.
    if (!m_pressed)
        SetPressed(true);
}

void CToggleSwitchUserControl::OnKeyUp(const GUI::IKeyEvent& event)
{
    if (!IsEnabled() || !IsOwnKey(event))
    {
        GUI::CKeyboardTarget::OnKeyUp(event);
        return;
    }
    if (m_pressed)
        SetPressed(false);
}

bool CToggleSwitchUserControl::WantsKey(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsOwnKey(event))
        return true;
    return GUI::CKeyboardTarget::WantsKey(event);
}

void CToggleSwitchUserControl::OnFocusLost(const GUI::IEvent& event)
{
    // A key held while the focus goes never sends its key up here: release
    // rather than leave the parameter at its maximum in an open gesture. A
    // switch the mouse holds stays pressed.
    if (m_pressed && !m_widget.HasMouseCapture())
        SetPressed(false);
    GUI::CKeyboardTarget::OnFocusLost(event);
}

} // namespace Orrin::DataModel::GUIWidgets
