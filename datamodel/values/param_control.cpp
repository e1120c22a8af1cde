/*
 * Passes a widget's edits on to one writable parameter and keeps that parameter's gesture state in
 * step with the control's own capturing flag. Connecting, disconnecting and destruction all go
 * through ConnectWritable, which moves an open gesture along with the connection. Fine steps
 * replace the step count and later work the coarse count back out of it.
 */
#include "datamodel/values/param_control.h"

#include <algorithm>
#include <cmath>

namespace Orrin::DataModel::Controls {

CParamControl::CParamControl(ICaptureParam* param)
{
    if (param)
        ConnectWritable(param);
}

CParamControl::~CParamControl()
{
    // Also ends a gesture still open on the parameter.
    ConnectWritable(nullptr);
}

void CParamControl::ConnectWritable(ICaptureParam* param)
{
    // Reconnecting the same parameter must not split an open gesture in two.
    if (param == m_writableParam)
        return;
    if (IsCapturing() && m_writableParam)
        m_writableParam->EndCapture();
    m_writableParam = param;
    ConnectParam(param);
    if (IsCapturing() && m_writableParam)
        m_writableParam->BeginCapture();
}

void CParamControl::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_enabledChangedEvent.Notify();
}

void CParamControl::BeginCapture()
{
    if (IsCapturing())
        return;
    // Set before anyone is told, so a listener that calls BeginCapture again stops at the check
    // above.
    SetCapturing(true);
    NotifyBeginCapture();
    if (m_writableParam)
        m_writableParam->BeginCapture();
}

void CParamControl::EndCapture()
{
    if (!IsCapturing())
        return;
    SetCapturing(false);
    if (m_writableParam)
        m_writableParam->EndCapture();
    NotifyEndCapture();
}

void CParamControl::MapPosition(double position)
{
    // The clamp lets a NaN through (a wheel step over a single position is
    // 0 / 0): the parameter would take it as its value.
    if (!m_enabled || !m_writableParam || std::isnan(position))
        return;
    m_writableParam->SetValue(PositionToValue(std::clamp(position, 0.0, 1.0)));
}

void CParamControl::ResetToDefault()
{
    if (!m_enabled || !m_writableParam)
        return;
    m_writableParam->SetValue(m_writableParam->GetInfo().GetDefault());
}

void CParamControl::SetFineSteps(bool fineSteps)
{
    if (fineSteps == m_fineSteps || m_fineStepsFactor == 0)
        return;
    const int steps = GetStepsCount();
    if (steps == -1)
    {
        m_fineSteps = fineSteps;
        return;
    }
    // Intervals are multiplied, not steps, so every coarse step stays on a fine one: 11 steps with
    // factor 10 give 10 * 10 + 1 = 101.
    if (fineSteps)
    {
        // In double: a large count times the factor must not wrap.
        const double requested = static_cast<double>(m_fineStepsFactor) * (steps - 1.0) + 1.0;
        const int request = requested >= 2147483647.0 ? 2147483647 : static_cast<int>(requested);
        ApplyStepsCount(request);
        // If the count did not take as requested, the old one is put back and fine steps stay off.
        if (GetStepsCount() != request)
        {
            ApplyStepsCount(steps);
            return;
        }
        m_fineSteps = true;
        NotifyConfigChanged();
        return;
    }
    ApplyStepsCount((steps - 1) / m_fineStepsFactor + 1);
    m_fineSteps = false;
}

void CParamControl::SetFineStepsFactor(int factor)
{
    factor = std::max(factor, 1);
    if (factor == m_fineStepsFactor)
        return;
    if (m_fineSteps)
    {
        // The coarse count must be recovered with the old factor: 101 steps at 10 return to 11,
        // and a new factor of 4 then gives 41.
        SetFineSteps(false);
        m_fineStepsFactor = factor;
        SetFineSteps(true);
        return;
    }
    m_fineStepsFactor = factor;
}

} // namespace Orrin::DataModel::Controls
