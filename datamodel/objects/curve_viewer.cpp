/*
 * Joins a curve with two axis configurations and passes their changes on as the viewer's events.
 * The axis listeners stay attached for the viewer's whole life, while SetCurve moves the curve's
 * listeners from the old curve to the new one. Gestures need no handler, because the viewer's own
 * begin and end providers are attached as listeners to the curve's.
 */
#include "datamodel/objects/curve_viewer.h"

namespace Orrin::DataModel::Controls {

CCurveViewer::CCurveViewer(const IConstCaptureCurve* curve)
{
    for (CParamViewerConfig* axis : {&m_xAxis, &m_yAxis})
    {
        axis->GetConfigChangedEvent().AttachListener(&m_configListener);
        axis->GetZoomChangedEvent().AttachListener(&m_zoomListener);
    }
    SetCurve(curve);
}

CCurveViewer::~CCurveViewer()
{
    SetCurve(nullptr);
    for (CParamViewerConfig* axis : {&m_xAxis, &m_yAxis})
    {
        axis->GetConfigChangedEvent().RemoveListener(&m_configListener);
        axis->GetZoomChangedEvent().RemoveListener(&m_zoomListener);
    }
}

void CCurveViewer::SetCurve(const IConstCaptureCurve* curve)
{
    if (m_curve)
    {
        m_curve->GetValueChangedEvent().RemoveListener(&m_valueListener);
        m_curve->GetBeginCaptureEvent().RemoveListener(&m_beginCaptureEvent);
        m_curve->GetEndCaptureEvent().RemoveListener(&m_endCaptureEvent);
    }
    m_curve = curve;
    if (!curve)
    {
        m_xAxis.Disconnect();
        m_yAxis.Disconnect();
        return;
    }
    curve->GetValueChangedEvent().AttachListener(&m_valueListener);
    curve->GetBeginCaptureEvent().AttachListener(&m_beginCaptureEvent);
    curve->GetEndCaptureEvent().AttachListener(&m_endCaptureEvent);
    const Objects::IConstCurveInfo& info = curve->GetInfo();
    // Binding one axis must not trigger a redraw while the other still follows the old range; both
    // handlers return early until the flag is cleared, and Update then reports the finished state.
    m_binding = true;
    m_xAxis.SetInfo(&info.GetXParamInfo());
    m_yAxis.SetInfo(&info.GetYParamInfo());
    m_binding = false;
    Update();
}

void CCurveViewer::SetVertical(bool vertical)
{
    if (vertical == m_vertical)
        return;
    // Stored before the events, so that listeners already read the new orientation.
    m_vertical = vertical;
    m_configChangedEvent.Notify();
    Update();
}

void CCurveViewer::ResetSteps()
{
    m_xAxis.ResetStepsCount();
    m_yAxis.ResetStepsCount();
}

double CCurveViewer::GetPositionAt(bool clip, double xPosition) const
{
    if (!m_curve)
        return m_yAxis.GetDefaultPosition(true);
    // With linear, unzoomed axes, x from 0 to 10 and y from 0 to 2, position 0.5 reads the curve
    // at 5, and a value of 1 there gives 0.5.
    const double x = m_xAxis.PositionToValue(xPosition);
    return m_yAxis.ValueToPosition(clip, m_curve->GetValue().GetValue(x));
}

void CCurveViewer::OnConfigChanged()
{
    if (m_binding)
        return;
    m_configChangedEvent.Notify();
    Update();
}

void CCurveViewer::OnZoomChanged()
{
    if (m_binding)
        return;
    m_zoomChangedEvent.Notify();
}

} // namespace Orrin::DataModel::Controls
