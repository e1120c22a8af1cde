#include "datamodel/objects/capture_surface_from_curve_over_time.h"

#include <cmath>

#include "core/text/string_functions.h"
#include "datamodel/objects/curve_from_param_over_time.h"
#include "math/constant.h"

namespace Orrin::DataModel::Objects {

CCaptureSurfaceFromCurveOverTime::CCaptureSurfaceFromCurveOverTime(IConstCaptureCurve* curve,
                                                                   System::ITimerProvider* timerProvider)
    : m_timerProvider(timerProvider)
{
    if (curve)
        SetCurve(curve);
    SetRefreshTime(kDefaultRefreshTime);
    SetDurationMs(kDefaultDuration);
    m_stopwatch.Start();
}

CCaptureSurfaceFromCurveOverTime::~CCaptureSurfaceFromCurveOverTime()
{
    Disconnect();
    m_timerProvider->RemoveTimer(m_timerCommand, true);
}

void CCaptureSurfaceFromCurveOverTime::SetCurve(IConstCaptureCurve* curve)
{
    DetachCurve();
    m_valueChangedEvent.Notify();
    if (!curve)
        return;
    m_curve = curve;
    FollowCurveInfo();
    curve->GetInfo().GetChangedEvent().AttachListener(&m_curveInfoListener);
}

void CCaptureSurfaceFromCurveOverTime::Disconnect()
{
    DetachCurve();
    m_valueChangedEvent.Notify();
}

void CCaptureSurfaceFromCurveOverTime::DetachCurve()
{
    if (m_curve)
        m_curve->GetInfo().GetChangedEvent().RemoveListener(&m_curveInfoListener);
    m_curve = nullptr;
    m_recording.SetCurve(nullptr); // flat 0
}

void CCaptureSurfaceFromCurveOverTime::FollowCurveInfo()
{
    const IConstCurveInfo& info = m_curve->GetInfo();
    const Math::CConstantFunction fallback(info.GetYParamInfo().GetDefault());
    m_recording.SetCurve(&fallback);
    m_info.SetYParamInfo(info.GetXParamInfo());
    m_info.SetZParamInfo(info.GetYParamInfo());
}

void CCaptureSurfaceFromCurveOverTime::SetRefreshTime(unsigned milliseconds)
{
    m_refreshPeriod = milliseconds >= 1 ? milliseconds : 1;
    if (m_timerCommand)
        m_timerProvider->RemoveTimer(m_timerCommand, true);
    m_timerCommand =
        new Core::TCommand<CCaptureSurfaceFromCurveOverTime>(&CCaptureSurfaceFromCurveOverTime::Sample, this);
    // A 0 ms timer would busy-loop.
    m_timerProvider->AddTimer(System::SaturatedTimerPeriod(static_cast<unsigned>(m_refreshPeriod)), m_timerCommand);
    m_recording.SetPointsCount(GetSweptPointsCount(std::trunc(m_recording.GetDuration() * 1000.0), m_refreshPeriod));
}

void CCaptureSurfaceFromCurveOverTime::SetDurationMs(int milliseconds)
{
    const double seconds = GetSweptDurationSeconds(milliseconds);
    m_recording.SetDuration(seconds);
    m_recording.SetPointsCount(GetSweptPointsCount(seconds * 1000.0, m_refreshPeriod));
    m_info.SetXParamInfo(MakeTimeAxisInfo(milliseconds));
    m_valueChangedEvent.Notify();
}

char* CCaptureSurfaceFromCurveOverTime::GetValueAsText() const
{
    return Core::DuplicateString(m_info.GetName());
}

void CCaptureSurfaceFromCurveOverTime::Sample()
{
    if (!m_running || !m_curve)
        return;
    const double t = static_cast<float>(m_stopwatch.GetElapsed() * 0.001);
    m_recording.AddCurve(t, &m_curve->GetValue());
    m_valueChangedEvent.Notify();
}

} // namespace Orrin::DataModel::Objects
