/*
 * Turns mouse events into captured position changes of a parameter control. A drag is measured
 * from the origin and start position saved at the press, while each wheel event adds to the
 * current position. A non-null m_pendingEnd means that a wheel capture is open and waits for
 * OnWheelTimer or the destructor to end it. The fine mode is kept in the control, so handlers set
 * it from Shift before they ask GetFineFactor.
 */
#include "widgets/param_knob_mouse_control.h"

#include "core/system/timer_provider.h"
#include "datamodel/values/param_control.h"
#include "gui/light_widget.h"
#include "gui/modifier_key.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::DataModel::GUIWidgets {

CParamKnobMouseControl::CParamKnobMouseControl(GUI::IMouseTarget* wrapped, GUI::ILightWidget& widget,
                                               CPushableWidgetState& state, Controls::IParamControl& control,
                                               System::ITimerProvider* timers)
    : GUI::CMouseTarget(wrapped), m_widget(widget), m_control(control), m_state(state), m_timers(timers)
{
}

CParamKnobMouseControl::~CParamKnobMouseControl()
{
    m_dialog.Destroy();
    // The pending timer command points to this object, so it has to be withdrawn before the object
    // goes.
    EndWheelGesture();
}

Core::C2DPoint CParamKnobMouseControl::ToScreen(const GUI::IMouseEvent& event) const
{
    Core::C2DPoint point = event.GetPosition();
    point += m_widget.GetScreenPosition();
    return point;
}

double CParamKnobMouseControl::GetFineFactor() const
{
    const int ratio = m_control.GetFineStepsFactor();
    // A factor of 10 gives 0.1 in fine mode; outside it, or with a factor of 0 or less, movement
    // is unscaled.
    return m_control.IsFineSteps() && ratio > 0 ? 1.0 / ratio : 1.0;
}

void CParamKnobMouseControl::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    GUI::CMouseTarget::OnLeftButtonDown(event);
    m_control.SetFineSteps(event.IsModifierDown(GUI::kModifierShift));
    if (event.IsModifierDown(static_cast<GUI::EModifierKey>(m_resetModifier)))
    {
        m_control.BeginCapture();
        m_control.ResetToDefault();
        m_control.EndCapture();
        // Leaving before m_dragging is set makes OnMouseDrag ignore the moves that follow this
        // press.
        return;
    }
    m_dragging = true;
    m_startPosition = m_control.GetPosition();
    m_origin = ToScreen(event);
    m_last = m_origin;
    m_lastFine = m_control.IsFineSteps();
    m_control.BeginCapture();
    m_state.SetPushed(true);
}

bool CParamKnobMouseControl::OnMouseDrag(const GUI::IMouseEvent& event)
{
    GUI::CMouseTarget::OnMouseDrag(event);
    if (!m_dragging)
        return true;
    m_control.SetFineSteps(event.IsModifierDown(GUI::kModifierShift));
    const bool fine = m_control.IsFineSteps();
    // Without a new origin the whole distance so far would be rescaled: 30 of 60 pixels moved the
    // value by 0.5, and a fine factor of 0.1 would pull that back to 0.05.
    if (fine != m_lastFine)
    {
        // The value stays where it is when Shift goes down or up mid-drag.
        m_origin = m_last;
        m_startPosition = m_control.GetPosition();
    }
    const double factor = GetFineFactor();
    const Core::C2DPoint point = ToScreen(event);
    if (m_pixelRange != 0.0)
    {
        // Screen y grows downwards, so the vertical difference is taken the other way round to
        // make an upward drag raise the position: from y = 200 to 170 with a range of 60 adds 30 /
        // 60 = 0.5.
        const int delta = m_horizontal ? point.x - m_origin.x : m_origin.y - point.y;
        if (delta != 0)
            m_control.MapPosition(m_startPosition + factor * delta / m_pixelRange);
    }
    m_last = point;
    m_lastFine = fine;
    return true;
}

void CParamKnobMouseControl::OnLeftButtonUp(const GUI::IMouseEvent& event)
{
    GUI::CMouseTarget::OnLeftButtonUp(event);
    m_control.SetFineSteps(event.IsModifierDown(GUI::kModifierShift));
    m_dragging = false;
    m_state.SetPushed(false);
    m_control.EndCapture();
}

bool CParamKnobMouseControl::OnLeftDoubleClick(const GUI::IMouseEvent& event)
{
    const bool answer = GUI::CMouseTarget::OnLeftDoubleClick(event);
    if (!m_fineEditDialogEnabled)
        return answer;
    // Opens at the pointer, and the event then counts as handled whatever the wrapped target
    // answered.
    m_dialog.Open(m_control, m_widget, ToScreen(event));
    return true;
}

void CParamKnobMouseControl::OnRightButtonDown(const GUI::IMouseEvent& event)
{
    GUI::CMouseTarget::OnRightButtonDown(event);
    // The capture stays open until OnRightButtonUp, though the value is reset at once.
    m_control.BeginCapture();
    m_control.ResetToDefault();
}

void CParamKnobMouseControl::OnRightButtonUp(const GUI::IMouseEvent& event)
{
    GUI::CMouseTarget::OnRightButtonUp(event);
    m_control.EndCapture();
}

void CParamKnobMouseControl::OnMouseWheel(const GUI::IMouseWheelEvent& event)
{
    GUI::CMouseTarget::OnMouseWheel(event);
    m_control.SetFineSteps(event.IsModifierDown(GUI::kModifierShift));
    const double factor = GetFineFactor();
    int delta = event.GetWheelDelta();
    if (m_reverseWheel)
        delta = -delta;
    // With 11 ticks a delta of 2 moves 2 / 10 = 0.2, whether or not fine mode is on. A continuous
    // control with a range of 60 moves 2 / 60, scaled by the fine factor.
    const double ticks = m_control.GetTickCount();
    double step = 0.0;
    if (ticks > 0.0)
    {
        // One position has no step to take (the division would be 0 / 0).
        if (ticks > 1.0)
            step = delta / (ticks - 1.0);
    }
    else if (m_pixelRange != 0.0)
        step = delta * factor / m_pixelRange;

    m_control.BeginCapture();
    // Only the first event of a burst adds a timer; later ones find m_pendingEnd set and just mark
    // the burst as active.
    if (m_wheelEndCaptureDelay != 0 && m_timers != nullptr && m_pendingEnd == nullptr)
    {
        m_pendingEnd = new Core::TCommand<CParamKnobMouseControl>(&CParamKnobMouseControl::OnWheelTimer, this);
        m_timers->AddTimer(System::SaturatedTimerPeriod(m_wheelEndCaptureDelay), m_pendingEnd);
        // Starting as idle lets the first tick end a lone event. With ticks at 200 and 400 ms, a
        // second event at 150 clears the flag, so the tick at 200 only sets it again and the one
        // at 400 ends the gesture.
        m_idleSinceTick = true;
    }
    else
        m_idleSinceTick = false;
    m_control.MapPosition(m_control.GetPosition() + step);
    // Comes after MapPosition, so the control is still in fine mode while it takes the new
    // position.
    m_control.SetFineSteps(false);
    // With no timer to wait for, the gesture ends with this event.
    if (m_pendingEnd == nullptr)
        m_control.EndCapture();
}

void CParamKnobMouseControl::OnWheelTimer()
{
    if (m_idleSinceTick && m_pendingEnd != nullptr)
        EndWheelGesture();
    m_idleSinceTick = true;
}

void CParamKnobMouseControl::EndWheelGesture()
{
    if (m_pendingEnd == nullptr)
        return;
    // The command may be the one running: nothing touches it after this.
    Core::TCommand<CParamKnobMouseControl>* command = m_pendingEnd;
    // Cleared before the calls below, so that a nested call of this method returns at the top
    // instead of releasing the command twice.
    m_pendingEnd = nullptr;
    if (m_timers != nullptr)
        m_timers->RemoveTimer(command, true);
    else
        delete command;
    m_control.EndCapture();
}

} // namespace Orrin::DataModel::GUIWidgets
