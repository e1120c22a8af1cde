/*
 * Moves a target parameter to its source's value along a straight line. BeginTransition fixes both
 * ends of the line and reports whether there is any way to go; ApplyPosition writes one point and
 * reports whether the target is still short of the end.
 */
#include "datamodel/objects/capture_param_time_link.h"

namespace Orrin::DataModel::Objects {

namespace {

bool Differ(double a, double b)
{
    // False if either value is NaN, so a NaN starts no transition.
    return a < b || a > b;
}

} // namespace

CCaptureParamTimeLink::CCaptureParamTimeLink(System::ITimerProvider* timerProvider, IConstCaptureParam* source,
                                             ICaptureParam* target)
    : TCaptureObjectTimeLink(timerProvider, source, target)
{
}

bool CCaptureParamTimeLink::BeginTransition()
{
    const ICaptureParam* target = GetTarget();
    const IConstCaptureParam* source = GetSource();
    if (!target || !source)
        return false;
    m_start = target->GetValue();
    m_end = source->GetValue();
    return Differ(m_start, m_end);
}

bool CCaptureParamTimeLink::ApplyPosition(double position)
{
    ICaptureParam* target = GetTarget();
    if (!target)
        return true;
    if (!Differ(target->GetValue(), m_end))
        return false;
    const Core::CLifeline::CWatch watch(GetLifeline());
    // From 20 to 60, position 0.25 writes 30.
    target->SetValue(m_start + (m_end - m_start) * position);
    // Ended by what the write set off, or its target (let go before it went):
    // nothing goes on.
    if (watch.IsGone())
        return false;
    target = GetTarget();
    return target != nullptr && Differ(target->GetValue(), m_end);
}

} // namespace Orrin::DataModel::Objects
