/*
 * Ties three axis configurations to one surface's ranges and funnels changes into the viewer's own
 * events. SetSurface is the single path for connecting, switching and disconnecting, used by the
 * constructor and destructor too. Axis listeners stay attached for the viewer's lifetime; surface
 * listeners come and go with the surface.
 */
#include "datamodel/values/surface_viewer.h"

namespace Orrin::DataModel::Controls {

CSurfaceViewer::CSurfaceViewer(const IConstCaptureSurface* surface)
{
    for (CParamViewerConfig* axis : {&m_xAxis, &m_yAxis, &m_zAxis})
    {
        axis->GetConfigChangedEvent().AttachListener(&m_configListener);
        axis->GetZoomChangedEvent().AttachListener(&m_zoomListener);
    }
    SetSurface(surface);
}

CSurfaceViewer::~CSurfaceViewer()
{
    SetSurface(nullptr);
    for (CParamViewerConfig* axis : {&m_xAxis, &m_yAxis, &m_zAxis})
    {
        axis->GetConfigChangedEvent().RemoveListener(&m_configListener);
        axis->GetZoomChangedEvent().RemoveListener(&m_zoomListener);
    }
}

void CSurfaceViewer::SetSurface(const IConstCaptureSurface* surface)
{
    // Must precede the assignment below, while m_surface still points to the old surface; setting
    // the same surface again therefore registers nothing twice.
    if (m_surface)
    {
        m_surface->GetValueChangedEvent().RemoveListener(&m_valueListener);
        m_surface->GetBeginCaptureEvent().RemoveListener(&m_beginCaptureEvent);
        m_surface->GetEndCaptureEvent().RemoveListener(&m_endCaptureEvent);
    }
    m_surface = surface;
    if (!surface)
    {
        m_xAxis.Disconnect();
        m_yAxis.Disconnect();
        m_zAxis.Disconnect();
        return;
    }
    surface->GetValueChangedEvent().AttachListener(&m_valueListener);
    // The viewer's own event provider is the listener here, so gestures pass through without a
    // handler.
    surface->GetBeginCaptureEvent().AttachListener(&m_beginCaptureEvent);
    surface->GetEndCaptureEvent().AttachListener(&m_endCaptureEvent);
    const Objects::IConstSurfaceInfo& info = surface->GetInfo();
    m_binding = true;
    m_xAxis.SetInfo(&info.GetXParamInfo());
    m_yAxis.SetInfo(&info.GetYParamInfo());
    m_zAxis.SetInfo(&info.GetZParamInfo());
    m_binding = false;
}

void CSurfaceViewer::ResetSteps()
{
    m_xAxis.ResetStepsCount();
    m_yAxis.ResetStepsCount();
    m_zAxis.ResetStepsCount();
}

double CSurfaceViewer::GetPositionAt(bool clip, double xPosition, double yPosition) const
{
    if (!m_surface)
        return 0.0;
    const double x = m_xAxis.PositionToValue(xPosition);
    const double y = m_yAxis.PositionToValue(yPosition);
    // With linear, unzoomed axes from 0 to 10, positions 0.5 and 0.2 give x = 5 and y = 2; a
    // surface value of 7 returns 0.7.
    return m_zAxis.ValueToPosition(clip, m_surface->GetValue().GetValue(x, y));
}

void CSurfaceViewer::OnConfigChanged()
{
    if (m_binding)
        return;
    m_configChangedEvent.Notify();
    Update();
}

void CSurfaceViewer::OnZoomChanged()
{
    if (m_binding)
        return;
    // No Update here: the configuration change that accompanies a zoom brings it through
    // OnConfigChanged.
    m_zoomChangedEvent.Notify();
}

} // namespace Orrin::DataModel::Controls
