/*
 * Samples a surface viewer on a grid and draws it in immediate-mode OpenGL as quads, one strip for
 * each pair of neighbouring columns. DrawObject fills a row buffer with the heights and colours of
 * the first column, then replaces it entry by entry as it moves along x. A viewer update or a
 * changed setting only raises the changed event; the samples are taken while drawing.
 */
#include "widgets/opengl/3d_color_surface.h"

#include <GL/gl.h>

#include <algorithm>

#include "widgets/opengl/3d_sample_counts.h"

namespace Orrin::DataModel::GUIWidgets {

C3DColorSurface::C3DColorSurface(Controls::CSurfaceViewer* viewer)
    : m_viewer(viewer != nullptr ? viewer : new Controls::CSurfaceViewer())
{
    m_viewer->GetUpdateEvent().AddListener(&m_viewerListener);
}

C3DColorSurface::~C3DColorSurface()
{
    // Must happen in this body: the viewer is deleted with the members, after it.
    m_viewer->GetUpdateEvent().RemoveListener(&m_viewerListener);
}

void C3DColorSurface::SetLowColor(const Core::CColor& color)
{
    if (color == m_lowColor)
        return;
    m_lowColor = color;
    m_colorRange.SetLowColor(color.r, color.g, color.b);
    NotifyChanged();
}

void C3DColorSurface::SetHighColor(const Core::CColor& color)
{
    if (color == m_highColor)
        return;
    m_highColor = color;
    m_colorRange.SetHighColor(color.r, color.g, color.b);
    NotifyChanged();
}

void C3DColorSurface::SetDrawStyle(int style)
{
    if (style == m_drawStyle)
        return;
    m_drawStyle = style;
    NotifyChanged();
}

void C3DColorSurface::StoreColor(size_t index, double z)
{
    // Only the colour is limited: a height of 1.2 gets the colour of 1.0 but is still drawn at
    // 1.2.
    m_colorRange.GetNormalizedColorAt(std::clamp(z, 0.0, 1.0), &m_colors[index * 3]);
}

void C3DColorSurface::DrawObject()
{
    const Controls::IParamViewerConfig& xAxis = m_viewer->GetXAxisConfig();
    const Controls::IParamViewerConfig& yAxis = m_viewer->GetYAxisConfig();
    bool capped = false;
    const int nx = Get3DPositionsCount(xAxis, kDefaultPositions, k3DMaxSurfacePositions, capped);
    const int ny = Get3DPositionsCount(yAxis, kDefaultPositions, k3DMaxSurfacePositions, capped);
    if (capped)
        WarnOnce("COLOR_SURFACE_3D: positions count limited to 1024 per axis.");
    // Fewer than two positions make no quad, and the check also keeps nx - 1 and ny - 1 below from
    // being zero divisors.
    if (nx < 2 || ny < 2)
        return;
    const int xTicks = Get3DTickCount(xAxis, k3DMaxSurfacePositions);
    const int yTicks = Get3DTickCount(yAxis, k3DMaxSurfacePositions);
    // Steps per unit length: 11 ticks put neighbours 0.1 apart whatever nx is; without ticks, 5
    // positions put them 0.25 apart.
    const double ux = xTicks > 1 ? xTicks - 1 : nx - 1;
    const double uy = yTicks > 1 ? yTicks - 1 : ny - 1;
    const double x0 = xAxis.GetStartPosition(false);
    const double y0 = yAxis.GetStartPosition(false);
    const auto rowY = [&](int row) { return y0 + row / uy; };

    const GLenum mode = m_drawStyle == kPoints ? GL_POINT : m_drawStyle == kWireframe ? GL_LINE : GL_FILL;
    // Set before glBegin, since OpenGL refuses a mode change inside a begin/end pair.
    glPolygonMode(GL_FRONT_AND_BACK, mode);

    m_heights.resize(size_t(ny));
    m_colors.resize(size_t(ny) * 3);
    for (int row = 0; row < ny; ++row)
    {
        m_heights[size_t(row)] = m_viewer->GetPositionAt(false, x0, rowY(row));
        StoreColor(size_t(row), m_heights[size_t(row)]);
    }

    const float alpha = GetOpacity();
    const auto vertex = [alpha](double x, double y, double z, const double* rgb) {
        glColor4d(rgb[0], rgb[1], rgb[2], alpha);
        glVertex3d(x, y, z);
    };
    glBegin(GL_QUADS);
    for (int column = 1; column < nx; ++column)
    {
        const double x = x0 + (column - 1) / ux;
        const double next = x0 + column / ux;
        // The new column's value at the current row, and its colour; the
        // stored row takes them once the quad above that row is drawn.
        double z = m_viewer->GetPositionAt(false, next, rowY(0));
        double rgb[3];
        m_colorRange.GetNormalizedColorAt(std::clamp(z, 0.0, 1.0), rgb);
        for (int row = 0; row + 1 < ny; ++row)
        {
            const double y = rowY(row);
            const double y1 = rowY(row + 1);
            const double z1 = m_viewer->GetPositionAt(false, next, y1);
            double rgb1[3];
            m_colorRange.GetNormalizedColorAt(std::clamp(z1, 0.0, 1.0), rgb1);
            vertex(x, y, m_heights[size_t(row)], &m_colors[size_t(row) * 3]);
            vertex(next, y, z, rgb);
            vertex(next, y1, z1, rgb1);
            vertex(x, y1, m_heights[size_t(row) + 1], &m_colors[size_t(row + 1) * 3]);
            // Entry `row` is free once this quad is drawn, but entry `row + 1` must keep the old
            // column's value for the next quad. On a 128 by 128 grid this takes 16384 samples,
            // against 64516 for four per quad.
            m_heights[size_t(row)] = z;
            std::copy(rgb, rgb + 3, &m_colors[size_t(row) * 3]);
            z = z1;
            std::copy(rgb1, rgb1 + 3, rgb);
        }
        // The loop ends with row ny - 2, so the last entry is stored here.
        m_heights[size_t(ny) - 1] = z;
        std::copy(rgb, rgb + 3, &m_colors[size_t(ny - 1) * 3]);
    }
    glEnd();
}

} // namespace Orrin::DataModel::GUIWidgets
