/*
 * Puts a parameter in front of a target: its own value changes at once, and the link, which has it
 * as source, moves the target there on timer ticks. A change of the target from elsewhere is
 * copied back, so both agree again. The target pointer is kept in the link alone.
 */
#include "datamodel/objects/capture_param_animation.h"

namespace Orrin::DataModel::Objects {

CCaptureParamAnimation::CCaptureParamAnimation(System::ITimerProvider* timerProvider, ICaptureParam* target)
    : m_link(timerProvider)
{
    m_link.SetEnabled(true);
    if (target)
        Connect(*target);
}

CCaptureParamAnimation::~CCaptureParamAnimation()
{
    Disconnect();
}

void CCaptureParamAnimation::Connect(ICaptureParam& target)
{
    // Also keeps the listeners from being attached twice when the same target is given again.
    Disconnect();
    CopyInfoOf(target);
    // No source yet, so giving the target writes nothing.
    m_link.SetTarget(&target);
    SetValue(target.GetValue());
    // Both ends agree: bringing the enabled link up to date starts nothing.
    m_link.SetSource(this);
    target.GetValueChangedEvent().AttachListener(&m_targetValueListener);
    target.GetInfo().GetChangedEvent().AttachListener(&m_targetInfoListener);
}

void CCaptureParamAnimation::Disconnect()
{
    // Listeners come off while the link still knows the target, which must be alive here.
    if (ICaptureParam* target = m_link.GetTarget())
    {
        target->GetValueChangedEvent().RemoveListener(&m_targetValueListener);
        target->GetInfo().GetChangedEvent().RemoveListener(&m_targetInfoListener);
    }
    m_link.SetTarget(nullptr);
    m_link.SetSource(nullptr);
}

void CCaptureParamAnimation::SetValue(double value)
{
    m_setting = true;
    // A NaN compares false both ways, so like an equal value it is neither stored nor announced.
    if (value < m_value || value > m_value)
    {
        m_value = value;
        m_valueChangedEvent.Notify();
    }
    m_setting = false;
}

void CCaptureParamAnimation::SetValueFromText(const char* text)
{
    DataModel::SetValueFromText(*this, text);
}

void CCaptureParamAnimation::BeginCapture()
{
    // Gestures do not nest: after two begins, the first end closes the gesture.
    if (m_capturing)
        return;
    m_capturing = true;
    m_beginCaptureEvent.Notify();
}

void CCaptureParamAnimation::EndCapture()
{
    if (!m_capturing)
        return;
    m_capturing = false;
    m_endCaptureEvent.Notify();
}

void CCaptureParamAnimation::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    const double old = m_link.GetDuration();
    const double duration = enabled ? m_duration : 0.0;
    m_link.SetDuration(duration);
    // With the duration now 0, a running transition takes position 1 and writes its end value at
    // once; when paused, that is left to the next tick.
    if (old > 0.0 && duration <= 0.0 && !m_link.IsPaused())
        m_link.Step();
    m_enabledEvent.Notify();
}

void CCaptureParamAnimation::SetDurationMs(int milliseconds)
{
    // Kept while disabled too; SetEnabled(true) then hands it to the link.
    m_duration = milliseconds;
    if (m_enabled)
        m_link.SetDurationMs(milliseconds);
}

void CCaptureParamAnimation::SetTypeOverride(int type)
{
    m_typeOverride = type;
    if (const ICaptureParam* target = m_link.GetTarget())
        CopyInfoOf(*target);
}

void CCaptureParamAnimation::CopyInfoOf(const ICaptureParam& target)
{
    m_info.CopyFromWithoutMetadata(target.GetInfo());
    // An override outside 0 to 3, such as -1, leaves the copied type alone.
    if (m_typeOverride >= 0 && m_typeOverride <= 3)
        m_info.SetType(static_cast<unsigned>(m_typeOverride));
}

void CCaptureParamAnimation::OnTargetValueChanged()
{
    // A step of the link or the animation's own write: the animation's
    // value stays where the target is going.
    const ICaptureParam* target = m_link.GetTarget();
    if (target && !m_setting && !m_link.IsStepping())
        SetValue(target->GetValue());
}

void CCaptureParamAnimation::OnTargetInfoChanged()
{
    if (const ICaptureParam* target = m_link.GetTarget())
        CopyInfoOf(*target);
}

} // namespace Orrin::DataModel::Objects
