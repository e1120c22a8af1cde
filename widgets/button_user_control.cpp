/*
 * Steps a parameter through its positions, or resets it, in answer to mouse and key events. Push
 * opens an edit gesture and Release closes it, with the step taken in between; the pushed state
 * guards both, so captures begun by a push are ended once. Resets do not touch the pushed state
 * and hold their own gesture. Leaving with the mouse button held is remembered in m_heldOnLeave
 * until the release.
 */
#include "widgets/button_user_control.h"

#include "datamodel/values/param_control.h"
#include "gui/light_widget.h"
#include "gui/modifier_key.h"
#include "gui/virtual_key.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::DataModel::GUIWidgets {

CButtonUserControl::CButtonUserControl(GUI::IMouseTarget* wrappedMouse, GUI::IKeyboardTarget* wrappedKeyboard,
                                       GUI::ILightWidget& widget, Controls::IParamControl& control,
                                       CPushableWidgetState& state)
    : GUI::CMouseTarget(wrappedMouse), GUI::CKeyboardTarget(wrappedKeyboard), m_widget(widget), m_control(control),
      m_state(state)
{
}

CButtonUserControl::~CButtonUserControl() = default;

bool CButtonUserControl::IsPushed() const
{
    return m_state.GetValue() == PushableWidget::kPushed;
}

// A repeated key down finds the button already pushed and returns, so the gesture is not opened
// twice.
void CButtonUserControl::Push()
{
    if (IsPushed())
        return;
    m_control.BeginCapture();
    m_state.SetPushed(true);
}

// Rounds the position to the nearest tick and maps the one after it. With 5 ticks, last is 4:
// position 0.6 gives 4 * 0.6 + 0.5 = 2.9, so k is 2 and the new position is 3 / 4 = 0.75. At
// position 1 k is 4, the last, and the result is 0 when looping and 1 when not.
void CButtonUserControl::Advance()
{
    const double ticks = m_control.GetTickCount();
    // Written as a negated comparison so that a count that is not a number returns here too. Below
    // two ticks there is nothing to step to, and last would be 0 as a divisor.
    if (!(ticks >= 2.0))
        return;
    // Saturated: a huge positions count stays a finite step.
    const int n = ticks >= 2147483647.0 ? 2147483647 : static_cast<int>(ticks);
    const float last = static_cast<float>(n - 1);
    const double position = m_control.GetPosition();
    const double index = last * position + 0.5;
    // A position that is not a number counts as the first.
    const double k = index == index ? static_cast<double>(static_cast<long long>(index)) : 0.0;
    if (k < last)
        m_control.MapPosition((k + 1.0) / last);
    else
        m_control.MapPosition(m_loop ? 0.0 : 1.0);
}

void CButtonUserControl::Release(bool advance)
{
    if (!IsPushed())
        return;
    // The step comes before the capture ends, so the new value is part of the gesture.
    if (advance)
        Advance();
    m_state.SetPushed(false);
    m_control.EndCapture();
}

void CButtonUserControl::Reset()
{
    m_control.BeginCapture();
    m_control.ResetToDefault();
    m_control.EndCapture();
}

void CButtonUserControl::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    // Set from the event before anything else happens, at the press and again at the release, so
    // the step sees the state of Shift at that moment.
    m_control.SetFineSteps(event.IsModifierDown(GUI::kModifierShift));
    // A reset click leaves the button unpushed, so the button up that follows finds nothing to
    // release and does not advance.
    if (event.IsModifierDown(static_cast<GUI::EModifierKey>(m_resetModifier)))
        Reset();
    else
        Push();
    GUI::CMouseTarget::OnLeftButtonDown(event);
}

void CButtonUserControl::OnLeftButtonUp(const GUI::IMouseEvent& event)
{
    m_control.SetFineSteps(event.IsModifierDown(GUI::kModifierShift));
    Release(m_widget.IsMouseOver());
    // Left set after a release outside, the flag would make the next enter push the button with
    // nothing held.
    m_heldOnLeave = false;
    GUI::CMouseTarget::OnLeftButtonUp(event);
}

bool CButtonUserControl::OnLeftDoubleClick(const GUI::IMouseEvent& event)
{
    // Whatever the order the platform gives it among the button events, a
    // double click is one more complete click.
    OnLeftButtonDown(event);
    OnLeftButtonUp(event);
    return GUI::CMouseTarget::OnLeftDoubleClick(event);
}

// The default is set at once, but the gesture stays open until the right button comes up, so every
// call here needs its matching OnRightButtonUp.
void CButtonUserControl::OnRightButtonDown(const GUI::IMouseEvent& event)
{
    m_control.BeginCapture();
    m_control.ResetToDefault();
    GUI::CMouseTarget::OnRightButtonDown(event);
}

void CButtonUserControl::OnRightButtonUp(const GUI::IMouseEvent& event)
{
    m_control.EndCapture();
    GUI::CMouseTarget::OnRightButtonUp(event);
}

// A held button coming back in is pushed again with a new gesture. A push not held by the mouse,
// such as one from a key, is released without advancing.
void CButtonUserControl::OnMouseEnter(const GUI::IMouseEvent& event)
{
    if (m_heldOnLeave && !IsPushed())
        Push();
    else if (!m_heldOnLeave && IsPushed())
        Release(false);
    GUI::CMouseTarget::OnMouseEnter(event);
}

void CButtonUserControl::OnMouseLeave(const GUI::IMouseEvent& event)
{
    // Must be taken before Release clears the pushed state it reads.
    m_heldOnLeave = IsPushed() && m_widget.HasMouseCapture();
    Release(false);
    GUI::CMouseTarget::OnMouseLeave(event);
}

// The direction of an arrow or page key makes no difference: each of them advances by one
// position.
bool CButtonUserControl::IsPushKey(const GUI::IKeyEvent& event)
{
    switch (event.GetVirtualKey())
    {
    case GUI::Keys::kEnter:
    case GUI::Keys::kArrowUp:
    case GUI::Keys::kArrowDown:
    case GUI::Keys::kArrowLeft:
    case GUI::Keys::kArrowRight:
    case GUI::Keys::kPgUp:
    case GUI::Keys::kPgDn:
        return true;
    default:
        return false;
    }
}

bool CButtonUserControl::IsOwnKey(const GUI::IKeyEvent& event)
{
    if (IsPushKey(event))
        return true;
    return event.GetVirtualKey() == GUI::Keys::kCharacter &&
           (event.GetCharacter() == 'D' || event.GetCharacter() == 'd');
}

void CButtonUserControl::OnKeyDown(const GUI::IKeyEvent& event)
{
    if (IsEnabled())
    {
        // Push keys are tested first, so what remains for the second branch is the letter D.
        if (IsPushKey(event))
            Push();
        else if (IsOwnKey(event))
            Reset();
    }
    GUI::CKeyboardTarget::OnKeyDown(event);
}

void CButtonUserControl::OnKeyUp(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsPushKey(event))
        Release(true);
    GUI::CKeyboardTarget::OnKeyUp(event);
}

bool CButtonUserControl::WantsKey(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsOwnKey(event))
        return true;
    return GUI::CKeyboardTarget::WantsKey(event);
}

} // namespace Orrin::DataModel::GUIWidgets
