/*
 * Translates key presses into position changes of a parameter control. OnKeyDown sets the fine
 * mode from Shift, then steps, resets or opens the dialog. Step opens a capture and leaves it
 * open, so the presses of a held key share one gesture until OnKeyUp or OnFocusLost closes it.
 * WantsKey answers which keys are taken and also decides which releases end the capture.
 */
#include "widgets/param_knob_keyboard_control.h"

#include "datamodel/values/param_control.h"
#include "gui/light_widget.h"
#include "gui/modifier_key.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// Platform key events are never coalesced: each stands for one press.
constexpr double kRepeatCount = 1.0;

} // namespace

CParamKnobKeyboardControl::CParamKnobKeyboardControl(GUI::IKeyboardTarget* wrapped, GUI::ILightWidget& widget,
                                                     Controls::IParamControl& control)
    : GUI::CKeyboardTarget(wrapped), m_control(control), m_widget(widget)
{
}

CParamKnobKeyboardControl::~CParamKnobKeyboardControl()
{
    m_dialog.Destroy();
}

bool CParamKnobKeyboardControl::IsOwnKey(const GUI::IKeyEvent& event)
{
    return event.GetVirtualKey() == GUI::Keys::kShift || IsEditingKey(event);
}

bool CParamKnobKeyboardControl::IsEditingKey(const GUI::IKeyEvent& event)
{
    switch (event.GetVirtualKey())
    {
    case GUI::Keys::kArrowUp:
    case GUI::Keys::kArrowDown:
    case GUI::Keys::kArrowLeft:
    case GUI::Keys::kArrowRight:
    case GUI::Keys::kPgUp:
    case GUI::Keys::kPgDn:
        return true;
    case GUI::Keys::kCharacter:
        switch (event.GetCharacter())
        {
        case '+':
        case '-':
        case 'D':
        case 'E':
        case 'd':
        case 'e':
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

// Moves the position by count × step × multiplier. With 5 ticks the step is 1 / 4, so one press
// goes from 0.5 to 0.75, and fine mode does not alter that. With no ticks and a pixel range of 60
// it is 1 / 60, or 1 / 600 in fine mode with a factor of 10.
void CParamKnobKeyboardControl::Step(double count, double multiplier)
{
    // Has no EndCapture to match it here, and a held key can begin the capture several times
    // before its release.
    m_control.BeginCapture();
    const double position = m_control.GetPosition();
    const int ratio = m_control.GetFineStepsFactor();
    // A ratio of 0 or less counts as no fine mode, which also keeps the division valid.
    const double factor = m_control.IsFineSteps() && ratio > 0 ? 1.0 / ratio : 1.0;
    const double ticks = m_control.GetTickCount();
    double step = 0.0;
    if (ticks > 0.0)
    {
        // One position has no step to take (the division would be 0 / 0).
        if (ticks > 1.0)
            step = 1.0 / (ticks - 1.0);
    }
    else if (m_pixelRange != 0.0)
        step = factor / m_pixelRange;
    // The sum is not clamped here: 0.9 plus a step of 0.25 hands 1.15 to MapPosition.
    m_control.MapPosition(position + count * step * multiplier);
}

void CParamKnobKeyboardControl::OnKeyDown(const GUI::IKeyEvent& event)
{
    if (IsEnabled())
    {
        // Must come before the switch, since Step reads the fine mode back from the control.
        m_control.SetFineSteps(event.IsModifierDown(GUI::kModifierShift));
        // '+' and '-' move the value, not the position: reversed, they step
        // the position the other way.
        const double sign = m_control.IsReverse() ? -1.0 : 1.0;
        // Page keys multiply the ordinary step: a ratio of 5 with 11 ticks moves 5 × 0.1 = 0.5.
        const double coarse = m_control.GetCoarseRatio();
        switch (event.GetVirtualKey())
        {
        case GUI::Keys::kCharacter:
            switch (event.GetCharacter())
            {
            case '+':
                Step(sign * kRepeatCount, 1.0);
                break;
            case '-':
                Step(-sign * kRepeatCount, 1.0);
                break;
            case 'D':
            case 'd':
                // A reset is complete in itself, so its gesture does not wait for the key's
                // release.
                m_control.BeginCapture();
                m_control.ResetToDefault();
                m_control.EndCapture();
                break;
            case 'E':
            case 'e':
                // A key press has no pointer position, so the dialog is placed at the widget's own
                // screen position.
                if (m_fineEditDialogEnabled)
                    m_dialog.Open(m_control, m_widget, m_widget.GetScreenPosition());
                break;
            default:
                break;
            }
            break;
        case GUI::Keys::kArrowUp:
        case GUI::Keys::kArrowRight:
            Step(kRepeatCount, 1.0);
            break;
        case GUI::Keys::kArrowDown:
        case GUI::Keys::kArrowLeft:
            Step(-kRepeatCount, 1.0);
            break;
        case GUI::Keys::kPgUp:
            Step(kRepeatCount, coarse);
            break;
        case GUI::Keys::kPgDn:
            Step(-kRepeatCount, coarse);
            break;
        default:
            break;
        }
    }
    GUI::CKeyboardTarget::OnKeyDown(event);
}

void CParamKnobKeyboardControl::OnKeyUp(const GUI::IKeyEvent& event)
{
    if (IsEnabled())
    {
        m_control.SetFineSteps(event.IsModifierDown(GUI::kModifierShift));
        // WantsKey also accepts Shift, 'E' and whatever the wrapped target wants, so EndCapture
        // can be called when no step opened a capture.
        if (WantsKey(event))
            m_control.EndCapture();
    }
    GUI::CKeyboardTarget::OnKeyUp(event);
}

bool CParamKnobKeyboardControl::WantsKey(const GUI::IKeyEvent& event)
{
    if (IsEnabled() && IsOwnKey(event))
        return true;
    return GUI::CKeyboardTarget::WantsKey(event);
}

void CParamKnobKeyboardControl::OnFocusLost(const GUI::IEvent& event)
{
    // Not tied to IsEnabled: OnKeyUp skips EndCapture while disabled, so a control disabled with a
    // key held has its gesture closed here.
    m_control.EndCapture();
    GUI::CKeyboardTarget::OnFocusLost(event);
}

} // namespace Orrin::DataModel::GUIWidgets
