/*
 * Samples two curve viewers at the same number of points, keeps the resulting triples in m_points
 * and draws them with immediate-mode OpenGL, first as a line and then as a ribbon at half the
 * opacity. The setters and the update events of both viewers end in NotifyChanged, while
 * DrawObject samples the curves afresh on each call.
 */
#include "widgets/opengl/3d_xyz_curves.h"

#include <GL/gl.h>

#include "widgets/opengl/3d_sample_counts.h"

namespace Orrin::DataModel::GUIWidgets {

C3DXYZCurves::C3DXYZCurves(Controls::CCurveViewer* xViewer, Controls::CCurveViewer* yViewer)
    : m_xViewer(xViewer != nullptr ? xViewer : new Controls::CCurveViewer()),
      m_yViewer(yViewer != nullptr ? yViewer : new Controls::CCurveViewer())
{
    // One listener serves both viewers, so a change in either asks for the same redraw.
    m_xViewer->GetUpdateEvent().AddListener(&m_viewerListener);
    m_yViewer->GetUpdateEvent().AddListener(&m_viewerListener);
}

C3DXYZCurves::~C3DXYZCurves()
{
    // The listener is declared last and so destroyed before the viewers, which is why it has to
    // leave their events here.
    m_xViewer->GetUpdateEvent().RemoveListener(&m_viewerListener);
    m_yViewer->GetUpdateEvent().RemoveListener(&m_viewerListener);
}

void C3DXYZCurves::SetColor(const Core::CColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    NotifyChanged();
}

void C3DXYZCurves::SetPositionsCount(int count)
{
    if (count == m_positionsCount)
        return;
    m_positionsCount = count;
    NotifyChanged();
}

void C3DXYZCurves::DrawObject()
{
    int n = m_positionsCount;
    // A single position would make the n - 1 below zero.
    if (n <= 1)
        return;
    if (n > k3DMaxPositions)
    {
        WarnOnce("XY_CURVES_3D: positions count limited to 65536.");
        n = k3DMaxPositions;
    }
    const Controls::IParamViewerConfig& xInput = m_xViewer->GetXAxisConfig();
    const Controls::IParamViewerConfig& yInput = m_yViewer->GetXAxisConfig();
    const double h0 = xInput.GetStartPosition(false);
    // Dividing by n - 1 puts the last sample on the end position: a range of 0 to 1 with n = 5 is
    // sampled at 0, 0.25, 0.5, 0.75 and 1.
    const double hStep = (xInput.GetEndPosition(false) - h0) / (n - 1);
    const double l0 = yInput.GetStartPosition(false);
    const double lStep = (yInput.GetEndPosition(false) - l0) / (n - 1);
    m_points.resize(size_t(n) * 3);
    for (int k = 0; k < n; ++k)
    {
        const double h = h0 + k * hStep;
        const double l = l0 + k * lStep;
        double* point = &m_points[size_t(k) * 3];
        point[0] = m_xViewer->GetPositionAt(false, h);
        point[1] = m_yViewer->GetPositionAt(false, l);
        // z is the mean of the two inputs: h = 0.2 and l = 0.6 give 0.4.
        point[2] = (h + l) / 2;
    }

    const float r = m_color.GetR(), g = m_color.GetG(), b = m_color.GetB();
    glColor4f(r, g, b, GetOpacity());
    glBegin(GL_LINES);
    // GL_LINES takes vertices in pairs, so inner points are sent twice and n points give n - 1
    // segments.
    for (int k = 0; k + 1 < n; ++k)
    {
        glVertex3dv(&m_points[size_t(k) * 3]);
        glVertex3dv(&m_points[size_t(k + 1) * 3]);
    }
    glEnd();

    const double ox = m_xViewer->GetYAxisConfig().GetDefaultPosition(false);
    const double oy = m_yViewer->GetYAxisConfig().GetDefaultPosition(false);
    glColor4f(r, g, b, GetOpacity() / 2);
    glBegin(GL_QUADS);
    // Each quad joins two neighbouring points to the points at their own heights on the vertical
    // line through (ox, oy).
    for (int k = 0; k + 1 < n; ++k)
    {
        const double* p = &m_points[size_t(k) * 3];
        const double* q = &m_points[size_t(k + 1) * 3];
        glVertex3d(ox, oy, p[2]);
        glVertex3dv(p);
        glVertex3dv(q);
        glVertex3d(ox, oy, q[2]);
    }
    glEnd();
}

} // namespace Orrin::DataModel::GUIWidgets
