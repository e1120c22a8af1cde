/*
 * Turns wheel, key and right-click input into moves of one parameter, each inside a BeginCapture
 * and EndCapture pair on the control. A wheel event can leave its gesture open for a timer command
 * to close, and m_pendingEnd is non-null only while that command is registered. Stepping keys open
 * their gesture in Step, and OnKeyUp or OnFocusLost closes it. Mouse events reach the wrapped
 * target before the parameter moves, key events after it.
 */
#include "widgets/skin_param_drop_down_user_control.h"

#include "core/system/timer_provider.h"
#include "datamodel/values/param_control.h"
#include "gui/modifier_key.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// Platform key events are never coalesced: each stands for one press.
constexpr double kRepeatCount = 1.0;

} // namespace

CSkinParamDropDownUserControl::CSkinParamDropDownUserControl(GUI::IMouseTarget* wrappedMouse,
                                                             GUI::IKeyboardTarget* wrappedKeyboard,
                                                             Controls::IParamControl& control,
                                                             System::ITimerProvider* timers)
    : GUI::CMouseTarget(wrappedMouse), GUI::CKeyboardTarget(wrappedKeyboard), m_control(control), m_timers(timers)
{
}

CSkinParamDropDownUserControl::~CSkinParamDropDownUserControl()
{
    // The timer's command points at this object, so it has to be gone before the object is. The
    // control and the timer provider must still be alive here.
    EndWheelGesture();
}

void CSkinParamDropDownUserControl::OnRightClick(const GUI::IMouseEvent& event)
{
    GUI::CMouseTarget::OnRightClick(event);
    m_control.BeginCapture();
    m_control.ResetToDefault();
    m_control.EndCapture();
}

void CSkinParamDropDownUserControl::OnMouseWheel(const GUI::IMouseWheelEvent& event)
{
    GUI::CMouseTarget::OnMouseWheel(event);
    // Shift counts for this event only: fine steps are set before the tick count and position are
    // read, and cleared as the last step.
    m_control.SetFineSteps(event.IsModifierDown(GUI::kModifierShift));
    int delta = event.GetWheelDelta();
    if (m_reverseWheel)
        delta = -delta;
    // Neighbouring positions lie 1 / (n - 1) apart: with 5 ticks a delta of 1 gives a step of
    // 0.25, or -0.25 with the wheel reversed.
    const double ticks = m_control.GetTickCount();
    // One position (or none) has no step: d / (n - 1) would be 0 / 0.
    const double step = ticks > 1.0 ? delta / (ticks - 1.0) : 0.0;
    m_control.BeginCapture();
    // Only the first event of a gesture registers the timer. The flag starts as true so that the
    // first tick can already end a single notch, and a further notch clears it: with a 200 ms
    // period, notches at 0 and 150 ms keep the gesture open at 200, and the tick at 400 closes it.
    if (m_wheelEndCaptureDelay != 0 && m_timers != nullptr && m_pendingEnd == nullptr)
    {
        m_pendingEnd =
            new Core::TCommand<CSkinParamDropDownUserControl>(&CSkinParamDropDownUserControl::OnWheelTimer, this);
        m_timers->AddTimer(System::SaturatedTimerPeriod(m_wheelEndCaptureDelay), m_pendingEnd);
        m_idleSinceTick = true;
    }
    else
        m_idleSinceTick = false;
    m_control.MapPosition(m_control.GetPosition() + step);
    // With no command registered the gesture ends with this event; otherwise the capture stays
    // open until EndWheelGesture.
    if (m_pendingEnd == nullptr)
        m_control.EndCapture();
    m_control.SetFineSteps(false);
}

void CSkinParamDropDownUserControl::OnWheelTimer()
{
    if (m_idleSinceTick && m_pendingEnd != nullptr)
        EndWheelGesture();
    // The next tick closes the gesture unless OnMouseWheel clears the flag before it.
    m_idleSinceTick = true;
}

void CSkinParamDropDownUserControl::EndWheelGesture()
{
    if (m_pendingEnd == nullptr)
        return;
    // The command may be the one running: nothing touches it after this.
    Core::TCommand<CSkinParamDropDownUserControl>* command = m_pendingEnd;
    // Clearing the member first marks the gesture as closed, so a repeated call returns early and
    // EndCapture runs once per gesture.
    m_pendingEnd = nullptr;
    if (m_timers != nullptr)
        m_timers->RemoveTimer(command, true);
    else
        delete command;
    m_control.EndCapture();
}

// OnKeyUp and WantsKey depend on this list matching the keys OnKeyDown acts on. A stepping key
// added only there would open a capture that its key up does not close.
bool CSkinParamDropDownUserControl::IsOwnKey(const GUI::IKeyEvent& event)
{
    switch (event.GetVirtualKey())
    {
    case GUI::Keys::kArrowUp:
    case GUI::Keys::kArrowDown:
    case GUI::Keys::kArrowLeft:
    case GUI::Keys::kArrowRight:
        return true;
    case GUI::Keys::kCharacter:
        switch (event.GetCharacter())
        {
        case '+':
        case '-':
        case 'D':
        case 'd':
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

void CSkinParamDropDownUserControl::Step(double count)
{
    m_control.BeginCapture();
    const int steps = m_control.GetStepsCount();
    // The division is in floating point because count is a double: 5 steps and a count of -1 move
    // the position by -0.25. Below two steps only the capture opens, and key up closes it as
    // usual.
    if (steps >= 2)
        m_control.MapPosition(m_control.GetPosition() + count / (steps - 1));
}

void CSkinParamDropDownUserControl::OnKeyDown(const GUI::IKeyEvent& event)
{
    if (IsEnabled())
    {
        // '+' and '-' move the value, not the position: reversed, they step
        // the position the other way.
        const double sign = m_control.IsReverse() ? -1.0 : 1.0;
        switch (event.GetVirtualKey())
        {
        case GUI::Keys::kCharacter:
            switch (event.GetCharacter())
            {
            case '+':
                // On a reversed parameter with 5 steps this moves the position by -0.25, while the
                // down arrow still moves it by +0.25.
                Step(sign * kRepeatCount);
                break;
            case '-':
                Step(-sign * kRepeatCount);
                break;
            case 'D':
            case 'd':
                m_control.BeginCapture();
                m_control.ResetToDefault();
                m_control.EndCapture();
                break;
            default:
                break;
            }
            break;
        // The menu's order: up and left to the previous entry.
        case GUI::Keys::kArrowUp:
        case GUI::Keys::kArrowLeft:
            Step(-kRepeatCount);
            break;
        case GUI::Keys::kArrowDown:
        case GUI::Keys::kArrowRight:
            Step(kRepeatCount);
            break;
        default:
            break;
        }
    }
    GUI::CKeyboardTarget::OnKeyDown(event);
}

void CSkinParamDropDownUserControl::OnKeyUp(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsOwnKey(event))
        m_control.EndCapture();
    GUI::CKeyboardTarget::OnKeyUp(event);
}

bool CSkinParamDropDownUserControl::WantsKey(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsOwnKey(event))
        return true;
    return GUI::CKeyboardTarget::WantsKey(event);
}

void CSkinParamDropDownUserControl::OnFocusLost(const GUI::IEvent& event)
{
    // Does not ask IsEnabled, so a gesture opened before the keys were disabled still closes here.
    m_control.EndCapture();
    GUI::CKeyboardTarget::OnFocusLost(event);
}

} // namespace Orrin::DataModel::GUIWidgets
