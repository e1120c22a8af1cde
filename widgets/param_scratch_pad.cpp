/*
 * Turns mouse and key events into edits of three parameter controls that the pad's two input
 * controls share. A drag, key step or wheel turn opens a capture and maps a new position; the
 * capture ends at release, or for a timed wheel gesture at a quiet timer tick. Steps are fractions
 * of an axis, taken from a pixel range or, for keys and the wheel, from a tick count when there is
 * one. Shift must reach the controls before a step is computed, because FineFactor reads the flag
 * back from them.
 */
#include "widgets/param_scratch_pad.h"

#include <cmath>

#include "core/system/timer_provider.h"
#include "gui/modifier_key.h"
#include "widgets/param_knob_keyboard_control.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// Platform key events are never coalesced: each stands for one press.
constexpr double kRepeatCount = 1.0;

// With fine steps on and a factor of 10, a movement counts for 0.1 of its size. A factor below 1
// gives 1.0, which also keeps zero out of the division.
double FineFactor(const Controls::IParamControl& control)
{
    const int ratio = control.GetFineStepsFactor();
    return control.IsFineSteps() && ratio >= 1 ? 1.0 / ratio : 1.0;
}

// One key step of an axis: a position with a positions count, else a pixel.
double KeyStep(const Controls::IParamControl& control, double pixelRange)
{
    const double ticks = control.GetTickCount();
    // A tick count overrides both the pixel range and fine mode: 5 positions have 4 gaps between
    // them, so the step is 1 / 4 = 0.25.
    if (ticks > 0.0)
        return ticks > 1.0 ? 1.0 / (ticks - 1.0) : 0.0; // one position: no step
    if (pixelRange == 0.0)
        return 0.0;
    return FineFactor(control) / pixelRange;
}

// All three captures open before the first value changes and close after the last, so the resets
// overlap as one edit and none is left for a release handler to end.
void Reset(Controls::IParamControl& x, Controls::IParamControl& y, Controls::IParamControl& z)
{
    x.BeginCapture();
    y.BeginCapture();
    z.BeginCapture();
    x.ResetToDefault();
    y.ResetToDefault();
    z.ResetToDefault();
    x.EndCapture();
    y.EndCapture();
    z.EndCapture();
}

Core::C2DPoint ScreenPoint(GUI::ILightWidget& widget, const Core::C2DPoint& local)
{
    Core::C2DPoint point = local;
    point += widget.GetScreenPosition();
    return point;
}

} // namespace

CScratchPadMouseControl::CScratchPadMouseControl(GUI::IMouseTarget* wrapped, GUI::ILightWidget& widget,
                                                 Controls::IParamControl& x, Controls::IParamControl& y,
                                                 Controls::IParamControl& z, CPushableWidgetState* state,
                                                 System::ITimerProvider* timers)
    : CMouseTarget(wrapped), m_widget(widget), m_x(x), m_y(y), m_z(z), m_state(state), m_timers(timers)
{
}

// The timer's command points at this object, so an open gesture has to end here. Ending it calls
// m_z, which must therefore outlive this control.
CScratchPadMouseControl::~CScratchPadMouseControl()
{
    EndWheelGesture();
    m_dialog.Destroy();
}

void CScratchPadMouseControl::FineFromShift(const GUI::IMouseEvent& event)
{
    const bool fine = event.IsModifierDown(GUI::kModifierShift);
    m_x.SetFineSteps(fine);
    m_y.SetFineSteps(fine);
}

void CScratchPadMouseControl::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnLeftButtonDown(event);
    // A reset click does not start a drag, so the drag events after it leave the values alone and
    // the button-up has no capture to end.
    if (event.IsModifierDown(static_cast<GUI::EModifierKey>(m_resetModifier)))
    {
        Reset(m_x, m_y, m_z);
        return;
    }
    m_dragging = true;
    // Each drag event is measured from these anchors, not added to the current value. Moving back
    // to the start point asks for the start position again, as long as fine mode has not changed.
    m_xStart = m_x.GetPosition();
    m_yStart = m_y.GetPosition();
    m_start = event.GetPosition();
    m_previous = m_start;
    FineFromShift(event);
    m_lastFine = m_x.IsFineSteps() || m_y.IsFineSteps();
    m_x.BeginCapture();
    m_y.BeginCapture();
    if (m_state)
        m_state->SetPushed(true);
}

// Keeps the value still when the scale changes. At range 40 and a fine factor of 10, 20 pixels
// from 0.2 reach 0.7; with Shift, 4 more pixels give 0.7 + 0.1 * 4 / 40 = 0.71. The old origin
// would give 0.2 + 0.1 * 24 / 40 = 0.26.
void CScratchPadMouseControl::Rebase()
{
    m_start = m_previous;
    m_xStart = m_x.GetPosition();
    m_yStart = m_y.GetPosition();
}

bool CScratchPadMouseControl::OnMouseDrag(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnMouseMove(event);
    if (!m_dragging)
        return true;
    FineFromShift(event);
    const bool fine = m_x.IsFineSteps() || m_y.IsFineSteps();
    if (fine != m_lastFine)
        Rebase(); // switching fine mode makes no jump
    m_lastFine = fine;
    const Core::C2DPoint point = event.GetPosition();
    if (m_xRange != 0.0)
        m_x.MapPosition(FineFactor(m_x) * (point.x - m_start.x) / m_xRange + m_xStart);
    // Point y grows downwards, so start minus current makes an upward drag positive: 10 pixels up
    // at range 40 add 0.25.
    if (m_yRange != 0.0)
        m_y.MapPosition(FineFactor(m_y) * (m_start.y - point.y) / m_yRange + m_yStart);
    m_previous = point;
    return true;
}

void CScratchPadMouseControl::OnLeftButtonUp(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnLeftButtonUp(event);
    if (m_dragging)
    {
        m_dragging = false;
        if (m_state)
            m_state->SetPushed(false);
        m_x.EndCapture();
        m_y.EndCapture();
    }
    FineFromShift(event);
}

// Unlike the modifier click, this keeps the three captures open after the reset, until the button
// is released.
void CScratchPadMouseControl::OnRightButtonDown(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnRightButtonDown(event);
    for (Controls::IParamControl* control : {&m_x, &m_y, &m_z})
    {
        control->BeginCapture();
        control->ResetToDefault();
    }
}

void CScratchPadMouseControl::OnRightButtonUp(const GUI::IMouseEvent& event)
{
    CMouseTarget::OnRightButtonUp(event);
    m_x.EndCapture();
    m_y.EndCapture();
    m_z.EndCapture();
}

bool CScratchPadMouseControl::OnLeftDoubleClick(const GUI::IMouseEvent& event)
{
    const bool answer = CMouseTarget::OnLeftDoubleClick(event);
    // Without a z parameter there is nothing to edit.
    if (m_dialogEnabled && m_z.GetParam() != nullptr)
        m_dialog.Open(m_z, m_widget, ScreenPoint(m_widget, event.GetPosition()));
    return answer;
}

void CScratchPadMouseControl::OnMouseWheel(const GUI::IMouseWheelEvent& event)
{
    CMouseTarget::OnMouseWheel(event);
    m_z.SetFineSteps(event.IsModifierDown(GUI::kModifierShift));
    double delta = event.GetWheelDelta();
    if (m_reverseWheel)
        delta = -delta;
    const double ticks = m_z.GetTickCount();
    double step = 0.0;
    // A z with a tick count ignores Shift: with 5 positions a delta of 1 steps 0.25. A continuous
    // z steps 1 / 40 = 0.025 at the default range, less in fine mode. One position or a range of 0
    // gives no step.
    if (ticks > 0.0)
    {
        if (ticks > 1.0)
            step = delta / (ticks - 1.0);
    }
    else if (m_zRange != 0.0)
        step = delta * FineFactor(m_z) / m_zRange;

    m_z.BeginCapture();
    if (m_wheelDelay != 0 && m_timers != nullptr && m_pendingEnd == nullptr)
    {
        m_pendingEnd = new Core::TCommand<CScratchPadMouseControl>(&CScratchPadMouseControl::OnWheelTimer, this);
        m_timers->AddTimer(System::SaturatedTimerPeriod(m_wheelDelay), m_pendingEnd);
        // The first event counts as idle already, so a single notch ends at the first tick. Later
        // events clear the flag: with a 200 ms period, events at 0 and 150 ms pass the tick at 200
        // and end at the one at 400.
        m_idleSinceTick = true;
    }
    else
        m_idleSinceTick = false;
    m_z.MapPosition(m_z.GetPosition() + step);
    m_z.SetFineSteps(false);
    if (m_pendingEnd == nullptr)
        m_z.EndCapture();
}

void CScratchPadMouseControl::OnWheelTimer()
{
    // Ends at the first tick with no wheel event since the previous one.
    if (m_idleSinceTick && m_pendingEnd != nullptr)
        EndWheelGesture();
    m_idleSinceTick = true;
}

void CScratchPadMouseControl::EndWheelGesture()
{
    if (m_pendingEnd == nullptr)
        return;
    // The command may be the one running: nothing touches it after this.
    Core::TCommand<CScratchPadMouseControl>* command = m_pendingEnd;
    // Cleared before the removal, so a nested call finds no open gesture and returns.
    m_pendingEnd = nullptr;
    if (m_timers != nullptr)
        m_timers->RemoveTimer(command, true);
    else
        delete command;
    m_z.EndCapture();
}

CScratchPadKeyboardControl::CScratchPadKeyboardControl(GUI::IKeyboardTarget* wrapped, GUI::ILightWidget& widget,
                                                       Controls::IParamControl& x, Controls::IParamControl& y,
                                                       Controls::IParamControl& z)
    : GUI::CKeyboardTarget(wrapped), m_widget(widget), m_x(x), m_y(y), m_z(z)
{
}

CScratchPadKeyboardControl::~CScratchPadKeyboardControl()
{
    m_dialog.Destroy();
}

// A key added to the switch in OnKeyDown must pass this test too, or WantsKey will not claim it
// here and OnKeyUp will not end the capture it opened.
bool CScratchPadKeyboardControl::IsOwnKey(const GUI::IKeyEvent& event)
{
    return CParamKnobKeyboardControl::IsEditingKey(event);
}

bool CScratchPadKeyboardControl::WantsKey(const GUI::IKeyEvent& event)
{
    return (IsEnabled() && IsOwnKey(event)) || GUI::CKeyboardTarget::WantsKey(event);
}

void CScratchPadKeyboardControl::OnKeyDown(const GUI::IKeyEvent& event)
{
    if (IsEnabled())
    {
        const bool fine = event.IsModifierDown(GUI::kModifierShift);
        m_x.SetFineSteps(fine);
        m_y.SetFineSteps(fine);
        m_z.SetFineSteps(fine);
        // The capture is left for OnKeyUp to end, so repeated steps of a held key all come before
        // that one end.
        auto step = [](Controls::IParamControl& control, double range, double count) {
            const double delta = KeyStep(control, range);
            control.BeginCapture();
            control.MapPosition(control.GetPosition() + count * delta);
        };
        const double k = kRepeatCount;
        switch (event.GetVirtualKey())
        {
        case GUI::Keys::kArrowRight: step(m_x, m_xRange, k); break;
        case GUI::Keys::kArrowLeft: step(m_x, m_xRange, -k); break;
        case GUI::Keys::kArrowUp: step(m_y, m_yRange, k); break;
        case GUI::Keys::kArrowDown: step(m_y, m_yRange, -k); break;
        // The page keys multiply the arrow step by the coarse ratio: a ratio of 10 at range 40
        // gives 10 * 0.025 = 0.25.
        case GUI::Keys::kPgUp: step(m_y, m_yRange, k * m_y.GetCoarseRatio()); break;
        case GUI::Keys::kPgDn: step(m_y, m_yRange, -k * m_y.GetCoarseRatio()); break;
        case GUI::Keys::kCharacter:
        {
            // On a reversed z, '+' lowers the position and '-' raises it.
            const double sign = m_z.IsReverse() ? -1.0 : 1.0;
            switch (event.GetCharacter())
            {
            case '+': step(m_z, m_zRange, sign * k); break;
            case '-': step(m_z, m_zRange, -sign * k); break;
            case 'D':
            case 'd': Reset(m_x, m_y, m_z); break;
            case 'E':
            case 'e':
                if (m_dialogEnabled && m_z.GetParam() != nullptr)
                {
                    const Core::C2DSize size = m_widget.GetSize();
                    const Core::C2DPoint centre(size.GetWidth() / 2, size.GetHeight() / 2);
                    m_dialog.Open(m_z, m_widget, ScreenPoint(m_widget, centre));
                }
                break;
            default: break;
            }
            break;
        }
        default: break;
        }
    }
    GUI::CKeyboardTarget::OnKeyDown(event);
}

void CScratchPadKeyboardControl::OnKeyUp(const GUI::IKeyEvent& event)
{
    if (IsEnabled())
    {
        if (IsOwnKey(event))
        {
            m_x.EndCapture();
            m_y.EndCapture();
            m_z.EndCapture();
        }
        const bool fine = event.IsModifierDown(GUI::kModifierShift);
        m_x.SetFineSteps(fine);
        m_y.SetFineSteps(fine);
        m_z.SetFineSteps(fine);
    }
    GUI::CKeyboardTarget::OnKeyUp(event);
}

void CScratchPadKeyboardControl::OnFocusLost(const GUI::IEvent& event)
{
    m_z.EndCapture();
    GUI::CKeyboardTarget::OnFocusLost(event);
}

// The qualified CLightWidget calls fetch the base widget's targets to be wrapped. Unqualified
// calls would reach this class's overrides and give each control its own address as the target to
// wrap.
CParamScratchPad::CParamScratchPad(ICaptureParam* x, ICaptureParam* y, ICaptureParam* z,
                                   System::ITimerProvider* timers)
    : m_x(x), m_y(y), m_z(z), m_state(*this),
      m_mouseControl(CLightWidget::GetMouseTarget(), *this, m_x, m_y, m_z, &m_state, timers),
      m_keyboardControl(CLightWidget::GetKeyboardTarget(), *this, m_x, m_y, m_z)
{
    AttachToContainer();
    SetAutoFocus(true);
}

CParamScratchPad::~CParamScratchPad() = default;

// Both controls keep their own copy of the range. A range of 0 stops dragging on the axis, but
// keys still step it when it has a tick count above 1.
void CParamScratchPad::SetXPixelRange(int pixels)
{
    m_mouseControl.SetXPixelRange(pixels);
    m_keyboardControl.SetXPixelRange(pixels);
}

void CParamScratchPad::SetYPixelRange(int pixels)
{
    m_mouseControl.SetYPixelRange(pixels);
    m_keyboardControl.SetYPixelRange(pixels);
}

void CParamScratchPad::SetZPixelRange(int pixels)
{
    m_mouseControl.SetZPixelRange(pixels);
    m_keyboardControl.SetZPixelRange(pixels);
}

// The mouse control's range stands for both, so one set directly on the keyboard control does not
// show here. A fractional range is rounded: 39.6 gives 40.
int CParamScratchPad::GetXPixelRange() const { return static_cast<int>(std::trunc(m_mouseControl.GetXPixelRange() + 0.5)); }
int CParamScratchPad::GetYPixelRange() const { return static_cast<int>(std::trunc(m_mouseControl.GetYPixelRange() + 0.5)); }
int CParamScratchPad::GetZPixelRange() const { return static_cast<int>(std::trunc(m_mouseControl.GetZPixelRange() + 0.5)); }

// Double click and 'E' check separate flags, so changing only one would leave the other way in
// unchanged.
void CParamScratchPad::SetFineEditDialogEnabled(bool enabled)
{
    m_mouseControl.SetFineEditDialogEnabled(enabled);
    m_keyboardControl.SetFineEditDialogEnabled(enabled);
}

} // namespace Orrin::DataModel::GUIWidgets
