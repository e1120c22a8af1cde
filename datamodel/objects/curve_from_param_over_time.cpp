#include "datamodel/objects/curve_from_param_over_time.h"

#include <cmath>

#include "core/text/string_functions.h"

namespace Orrin::DataModel::Objects {

int GetSweptPointsCount(double historyMilliseconds, double periodMilliseconds)
{
    const double count = std::trunc(historyMilliseconds / periodMilliseconds);
    if (!(count > 0.0))
        return 0; // NaN included
    return count < CCurveFromParamOverTime::kMaxPointsCount ? static_cast<int>(count)
                                                            : CCurveFromParamOverTime::kMaxPointsCount;
}

CParamInfo MakeTimeAxisInfo(int milliseconds)
{
    return CParamInfo(kParamTypeContinuous, "time", "s", nullptr, nullptr, -(milliseconds * 0.001), 0.0, 0.0);
}

double GetSweptDurationSeconds(int milliseconds)
{
    return static_cast<double>(static_cast<float>(milliseconds) * 0.001f);
}

CCurveFromParamOverTime::CCurveFromParamOverTime(IConstCaptureParam* param, System::ITimerProvider* timerProvider)
    : m_timerProvider(timerProvider)
{
    if (param)
        SetParam(param);
    SetRefreshTime(kDefaultRefreshTime);
    SetDurationMs(kDefaultDuration);
    m_stopwatch.Start();
}

CCurveFromParamOverTime::~CCurveFromParamOverTime()
{
    Disconnect();
    m_timerProvider->RemoveTimer(m_timerCommand, true);
}

void CCurveFromParamOverTime::SetParam(IConstCaptureParam* param)
{
    Disconnect();
    if (!param)
        return;
    m_param = param;
    m_info.SetYParamInfo(param->GetInfo());
    m_recording.SetDefaultValue(param->GetInfo().GetDefault());
    param->GetInfo().GetChangedEvent().AttachListener(&m_paramInfoListener);
}

void CCurveFromParamOverTime::Disconnect()
{
    if (m_param)
        m_param->GetInfo().GetChangedEvent().RemoveListener(&m_paramInfoListener);
    m_param = nullptr;
    m_recording.SetDefaultValue(0.0);
}

void CCurveFromParamOverTime::SetRefreshTime(unsigned milliseconds)
{
    m_refreshPeriod = milliseconds >= 1 ? milliseconds : 1;
    if (m_timerCommand)
        m_timerProvider->RemoveTimer(m_timerCommand, true);
    m_timerCommand = new Core::TCommand<CCurveFromParamOverTime>(&CCurveFromParamOverTime::Sample, this);
    // A 0 ms timer would busy-loop.
    m_timerProvider->AddTimer(System::SaturatedTimerPeriod(static_cast<unsigned>(m_refreshPeriod)), m_timerCommand);
    m_recording.SetPointsCount(GetSweptPointsCount(std::trunc(m_recording.GetDuration() * 1000.0), m_refreshPeriod));
}

void CCurveFromParamOverTime::SetDurationMs(int milliseconds)
{
    const double seconds = GetSweptDurationSeconds(milliseconds);
    m_recording.SetDuration(seconds);
    m_recording.SetPointsCount(GetSweptPointsCount(seconds * 1000.0, m_refreshPeriod));
    m_info.SetXParamInfo(MakeTimeAxisInfo(milliseconds));
}

char* CCurveFromParamOverTime::GetValueAsText() const
{
    return Core::DuplicateString(m_info.GetName());
}

void CCurveFromParamOverTime::Sample()
{
    if (!m_running || !m_param)
        return;
    const double t = static_cast<float>(m_stopwatch.GetElapsed() * 0.001);
    m_recording.AddValue(t, m_param->GetValue());
    m_valueChangedEvent.Notify();
}

void CCurveFromParamOverTime::OnParamInfoChanged()
{
    m_info.SetYParamInfo(m_param->GetInfo());
    m_recording.SetDefaultValue(m_param->GetInfo().GetDefault());
}

} // namespace Orrin::DataModel::Objects
