/*
 * Samples a curve on timer ticks into a recording and shows that recording as a surface.
 * Connecting a curve first lets the old one go, then takes the fallback and the axes from the new
 * curve's info; later changes of that info repeat the second step. Samples, connection changes and
 * duration changes each end by raising value-changed.
 */
#include "datamodel/objects/capture_surface_from_curve_over_time.h"

#include "core/text/string_functions.h"
#include "math/constant.h"

namespace Orrin::DataModel::Objects {

CCaptureSurfaceFromCurveOverTime::CCaptureSurfaceFromCurveOverTime(IConstCaptureCurve* curve,
                                                                   System::ITimerProvider* timerProvider)
    : m_sweep(timerProvider,
              new Core::TCommand<CCaptureSurfaceFromCurveOverTime>(&CCaptureSurfaceFromCurveOverTime::Sample, this))
{
    if (curve)
        SetCurve(curve);
    SetRefreshTime(kDefaultRefreshTime);
    SetDurationMs(kDefaultDuration);
    // Comes last, when the curve, the period and the duration are in place.
    m_sweep.Start();
}

CCaptureSurfaceFromCurveOverTime::~CCaptureSurfaceFromCurveOverTime()
{
    Disconnect();
}

void CCaptureSurfaceFromCurveOverTime::SetCurve(IConstCaptureCurve* curve)
{
    DetachCurve();
    if (curve != nullptr)
    {
        m_curve = curve;
        FollowCurveInfo();
        curve->GetInfo().GetChangedEvent().AttachListener(&m_curveInfoListener);
    }
    // Told last: a listener may end the curve's item, which lets it go.
    m_valueChangedEvent.Notify();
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
    m_sweep.GetRecording().SetCurve(nullptr); // flat 0
}

void CCaptureSurfaceFromCurveOverTime::FollowCurveInfo()
{
    const IConstCurveInfo& info = m_curve->GetInfo();
    // This constant lives only until the method returns, so the recording has to keep its own
    // copy.
    const Math::CConstantFunction fallback(info.GetYParamInfo().GetDefault());
    m_sweep.GetRecording().SetCurve(&fallback);
    m_info.SetYParamInfo(info.GetXParamInfo());
    m_info.SetZParamInfo(info.GetYParamInfo());
}

void CCaptureSurfaceFromCurveOverTime::SetDurationMs(int milliseconds)
{
    m_sweep.SetDurationMs(milliseconds);
    // The time axis has to match the recorded span: at the default 10000 ms, t runs from -10 to 0
    // seconds.
    m_info.SetXParamInfo(MakeTimeAxisInfo(milliseconds));
    m_valueChangedEvent.Notify();
}

char* CCaptureSurfaceFromCurveOverTime::GetValueAsText() const
{
    // The text is the surface's name, as a duplicate that belongs to the caller.
    return Core::DuplicateString(m_info.GetName());
}

void CCaptureSurfaceFromCurveOverTime::Sample()
{
    // The timer is not stopped by DetachCurve, so ticks may arrive without a curve; these, like
    // paused ones, add nothing and raise nothing.
    if (m_sweep.IsPaused() || !m_curve)
        return;
    m_sweep.GetRecording().AddCurve(m_sweep.GetSampleTime(), &m_curve->GetValue());
    m_valueChangedEvent.Notify();
}

} // namespace Orrin::DataModel::Objects
