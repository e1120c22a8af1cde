/*
 * Records a parameter's value at each timer tick and shows the recording as a curve. The sweep's
 * command calls Sample, which appends the current value and raises value-changed, while a listener
 * on the parameter's info keeps the y axis and the fallback value in step. SetParam and Disconnect
 * change the pointer and that listener together, so the listener is attached only while a
 * parameter is set.
 */
#include "datamodel/objects/curve_from_param_over_time.h"

#include "core/text/string_functions.h"

namespace Orrin::DataModel::Objects {

CCurveFromParamOverTime::CCurveFromParamOverTime(IConstCaptureParam* param, System::ITimerProvider* timerProvider)
    : m_sweep(timerProvider, new Core::TCommand<CCurveFromParamOverTime>(&CCurveFromParamOverTime::Sample, this))
{
    if (param)
        SetParam(param);
    SetRefreshTime(kDefaultRefreshTime);
    SetDurationMs(kDefaultDuration);
    m_sweep.Start();
}

CCurveFromParamOverTime::~CCurveFromParamOverTime()
{
    Disconnect();
}

void CCurveFromParamOverTime::SetParam(IConstCaptureParam* param)
{
    // Runs even when the same parameter is set again, so the info listener is not attached twice.
    Disconnect();
    if (!param)
        return;
    m_param = param;
    m_info.SetYParamInfo(param->GetInfo());
    m_sweep.GetRecording().SetDefaultValue(param->GetInfo().GetDefault());
    param->GetInfo().GetChangedEvent().AttachListener(&m_paramInfoListener);
}

void CCurveFromParamOverTime::Disconnect()
{
    if (m_param)
        m_param->GetInfo().GetChangedEvent().RemoveListener(&m_paramInfoListener);
    m_param = nullptr;
    m_sweep.GetRecording().SetDefaultValue(0.0);
}

void CCurveFromParamOverTime::SetDurationMs(int milliseconds)
{
    m_sweep.SetDurationMs(milliseconds);
    m_info.SetXParamInfo(MakeTimeAxisInfo(milliseconds));
}

char* CCurveFromParamOverTime::GetValueAsText() const
{
    return Core::DuplicateString(m_info.GetName());
}

void CCurveFromParamOverTime::Sample()
{
    if (m_sweep.IsPaused() || !m_param)
        return;
    m_sweep.GetRecording().AddValue(m_sweep.GetSampleTime(), m_param->GetValue());
    m_valueChangedEvent.Notify();
}

void CCurveFromParamOverTime::OnParamInfoChanged()
{
    // The pointer is not null here, because Disconnect removes this listener before clearing it.
    m_info.SetYParamInfo(m_param->GetInfo());
    m_sweep.GetRecording().SetDefaultValue(m_param->GetInfo().GetDefault());
}

} // namespace Orrin::DataModel::Objects
