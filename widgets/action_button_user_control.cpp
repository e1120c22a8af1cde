/*
 * Turns mouse and key events into runs of one of two actions. The handlers choose a button index
 * and whether the action may run, and pass both to Press or Release, which keep the pushed state
 * and the capture of the two controls in step. The pushed state doubles as the record of an open
 * gesture, so a press while pushed and a release while not pushed do nothing. What a leave must
 * remember for the next enter is kept in m_heldOnLeave.
 */
#include "widgets/action_button_user_control.h"

#include "datamodel/values/action_control.h"
#include "gui/light_widget.h"
#include "gui/virtual_key.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::DataModel::GUIWidgets {

CActionButtonUserControl::CActionButtonUserControl(GUI::IMouseTarget* wrappedMouse,
                                                   GUI::IKeyboardTarget* wrappedKeyboard, GUI::ILightWidget& widget,
                                                   Controls::CActionControl& left, Controls::CActionControl& right,
                                                   CPushableWidgetState& state)
    : GUI::CMouseTarget(wrappedMouse), GUI::CKeyboardTarget(wrappedKeyboard), m_widget(widget), m_left(left),
      m_right(right), m_state(state)
{
}

CActionButtonUserControl::~CActionButtonUserControl() = default;

bool CActionButtonUserControl::IsPushed() const
{
    return m_state.GetValue() == PushableWidget::kPushed;
}

// Index 0 takes the left action and anything else the right one; the callers have already turned
// away indexes above 1. A control without an action still gets the push and the gesture, but
// nothing runs.
void CActionButtonUserControl::Run(int button)
{
    Objects::IConstAction* action = (button == 0 ? m_left : m_right).GetAction();
    if (action != nullptr)
        action->Execute();
}

// Both controls are captured whichever button is pressed. The early return also absorbs repeated
// key downs, which would otherwise begin a second capture with no matching end.
void CActionButtonUserControl::Press(int button, bool trigger)
{
    if (button > 1 || IsPushed())
        return;
    m_left.BeginCapture();
    m_right.BeginCapture();
    m_state.SetPushed(true);
    if (trigger && m_executeOnMouseDown)
        Run(button);
}

void CActionButtonUserControl::Release(int button, bool trigger)
{
    if (button > 1 || !IsPushed())
        return;
    // The action runs before the captures end, so that what it changes still belongs to the
    // gesture.
    if (trigger && !m_executeOnMouseDown)
        Run(button);
    m_state.SetPushed(false);
    m_left.EndCapture();
    m_right.EndCapture();
}

void CActionButtonUserControl::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    Press(0, true);
    GUI::CMouseTarget::OnLeftButtonDown(event);
}

void CActionButtonUserControl::OnLeftButtonUp(const GUI::IMouseEvent& event)
{
    Release(0, m_widget.IsMouseOver());
    // After a release outside the button the flag would still be set, and the next enter would
    // push it with no mouse button held.
    m_heldOnLeave = false;
    GUI::CMouseTarget::OnLeftButtonUp(event);
}

bool CActionButtonUserControl::OnLeftDoubleClick(const GUI::IMouseEvent& event)
{
    // Whatever the order the platform gives it among the button events, a
    // double click is one more complete click.
    Press(0, true);
    GUI::CMouseTarget::OnLeftButtonDown(event);
    Release(0, m_widget.IsMouseOver());
    m_heldOnLeave = false;
    GUI::CMouseTarget::OnLeftButtonUp(event);
    return GUI::CMouseTarget::OnLeftDoubleClick(event);
}

void CActionButtonUserControl::OnRightButtonDown(const GUI::IMouseEvent& event)
{
    Press(1, true);
    GUI::CMouseTarget::OnRightButtonDown(event);
}

void CActionButtonUserControl::OnRightButtonUp(const GUI::IMouseEvent& event)
{
    Release(1, m_widget.IsMouseOver());
    m_heldOnLeave = false;
    GUI::CMouseTarget::OnRightButtonUp(event);
}

void CActionButtonUserControl::OnRightDoubleClick(const GUI::IMouseEvent& event)
{
    Press(1, true);
    GUI::CMouseTarget::OnRightButtonDown(event);
    Release(1, m_widget.IsMouseOver());
    m_heldOnLeave = false;
    GUI::CMouseTarget::OnRightButtonUp(event);
    GUI::CMouseTarget::OnRightDoubleClick(event);
}

// Coming back with the button held opens a new gesture without running anything, even when set to
// run on mouse down. Otherwise a push that is still open is closed, also without a run. The index
// 0 has no effect on which action is meant here, as the trigger is false.
void CActionButtonUserControl::OnMouseEnter(const GUI::IMouseEvent& event)
{
    if (m_heldOnLeave)
        Press(0, false);
    else
        Release(0, false);
    GUI::CMouseTarget::OnMouseEnter(event);
}

void CActionButtonUserControl::OnMouseLeave(const GUI::IMouseEvent& event)
{
    // Has to be read before the push is cleared below. The mouse capture tells a held mouse button
    // from a push made by Enter, which is closed here and not resumed on return.
    m_heldOnLeave = IsPushed() && m_widget.HasMouseCapture();
    if (IsPushed())
    {
        m_state.SetPushed(false);
        m_left.EndCapture();
        m_right.EndCapture();
    }
    GUI::CMouseTarget::OnMouseLeave(event);
}

void CActionButtonUserControl::OnKeyDown(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && event.GetVirtualKey() == GUI::Keys::kEnter)
        Press(0, true);
    GUI::CKeyboardTarget::OnKeyDown(event);
}

void CActionButtonUserControl::OnKeyUp(const GUI::IKeyEvent& event)
{
    // No pointer test for the key: the action runs wherever the mouse is, provided the push is
    // still open.
    if (IsEnabled() && event.GetVirtualKey() == GUI::Keys::kEnter)
        Release(0, true);
    GUI::CKeyboardTarget::OnKeyUp(event);
}

bool CActionButtonUserControl::WantsKey(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && event.GetVirtualKey() == GUI::Keys::kEnter)
        return true;
    return GUI::CKeyboardTarget::WantsKey(event);
}

} // namespace Orrin::DataModel::GUIWidgets
