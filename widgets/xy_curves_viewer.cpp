/*
 * Plots one curve's value against another's by sampling both at the same t, and wraps the plot in
 * a widget that takes neither focus nor mouse. The widget holds the two curve viewers and lends
 * them to the graphics, which reads positions from them on each draw and stores no points. Updates
 * of either viewer invalidate the whole area, while axis configuration and size changes announce
 * that the overflow in pixels may differ. Listeners are registered by address, so construction and
 * destruction must stay mirrored.
 */
#include "widgets/xy_curves_viewer.h"

#include <algorithm>

#include "graphics/draw_surface.h"
#include "graphics/drawing_helpers.h"

namespace Orrin::DataModel::GUIWidgets {

CXYCurvesGraphics::CXYCurvesGraphics(Controls::ICurveViewer& xViewer, Controls::ICurveViewer& yViewer)
    : m_xViewer(xViewer), m_yViewer(yViewer)
{
    m_xViewer.GetConfigChangedEvent().AddListener(&m_extraPixelsListener);
    m_yViewer.GetConfigChangedEvent().AddListener(&m_extraPixelsListener);
    GetSizeChangedEventProvider().AddListener(&m_extraPixelsListener);
    m_xViewer.GetUpdateEvent().AddListener(&m_redrawListener);
    m_yViewer.GetUpdateEvent().AddListener(&m_redrawListener);
}

CXYCurvesGraphics::~CXYCurvesGraphics()
{
    // The listeners are members of this object, so they have to leave both viewers before it goes;
    // that is why the viewers must still exist here.
    m_xViewer.GetConfigChangedEvent().RemoveListener(&m_extraPixelsListener);
    m_yViewer.GetConfigChangedEvent().RemoveListener(&m_extraPixelsListener);
    GetSizeChangedEventProvider().RemoveListener(&m_extraPixelsListener);
    m_xViewer.GetUpdateEvent().RemoveListener(&m_redrawListener);
    m_yViewer.GetUpdateEvent().RemoveListener(&m_redrawListener);
}

void CXYCurvesGraphics::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

void CXYCurvesGraphics::SetColor(const Core::CColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    InvalidateAll();
}

namespace {

// Returns true only when the value really changed, so that a setter called again with the same
// value causes no redraw.
template <typename T>
bool Store(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void CXYCurvesGraphics::SetPenStyle(int style)
{
    if (Store(m_penStyle, style))
        InvalidateAll();
}

void CXYCurvesGraphics::SetGraphStyle(int style)
{
    if (Store(m_graphStyle, style))
        InvalidateAll();
}

void CXYCurvesGraphics::SetPositionsCount(int count)
{
    // The count is kept as given, so the getter may return more than Draw uses.
    if (Store(m_positionsCount, count))
        InvalidateAll();
}

void CXYCurvesGraphics::SetAntiAlias(bool antiAlias)
{
    if (Store(m_antiAlias, antiAlias))
        InvalidateAll();
}

void CXYCurvesGraphics::SetAntiAliasMode(int mode)
{
    if (mode != 0 && Store(m_antiAliasMode, mode))
        InvalidateAll();
}

void CXYCurvesGraphics::SetLineWidth(double width)
{
    if (Store(m_lineWidth, width))
        InvalidateAll();
}

double CXYCurvesGraphics::GetXExtraPixels() const
{
    // The horizontal coordinate is a value of the x curve, hence the zoom of its Y axis. Zoom 1
    // gives 0; zoom 1.5 at width 200 gives 100.
    return (m_xViewer.GetYAxisConfig().GetZoom() - 1.0) * GetSize().width;
}

double CXYCurvesGraphics::GetYExtraPixels() const
{
    return (m_yViewer.GetYAxisConfig().GetZoom() - 1.0) * GetSize().height;
}

void CXYCurvesGraphics::Draw(Graphics::IDrawSurface& surface)
{
    const int n = std::min(m_positionsCount, kMaxPositions);
    // Two points are the least that make a step: dt below divides by n - 1.
    if (n < 2)
        return;
    const Core::C2DSize size = GetSize();
    surface.SaveState();
    const uint8_t rgb[3] = {m_color.r, m_color.g, m_color.b};
    Graphics::SetColorFromRGBBytes(surface, rgb, m_opacity);
    Graphics::SetPenStyle(surface, m_penStyle);
    surface.GetSettings().SetLineWidth(m_lineWidth);
    surface.GetSettings().SetAntialias(m_antiAlias ? m_antiAliasMode : 1);

    const double w = size.width - 1.0;
    const double h = size.height - 1.0;
    const double dt = 1.0 / (n - 1);
    Graphics::IDrawPath& path = surface.GetPath();
    // Points are used as they come: the count is the skin's, storing them
    // would cost memory without bound.
    double t = 0.0;
    // Both coordinates must be read before t advances, and each call moves on one sample. Position
    // 1 maps to y = 0, as y grows downwards: with height 101, position 0.25 gives y = 75.
    auto point = [&](double& x, double& y) {
        x = float(m_xViewer.GetPositionAt(m_clampPositions, t) * w);
        y = float(h - m_yViewer.GetPositionAt(m_clampPositions, t) * h);
        t += dt;
    };
    double x = 0.0, y = 0.0;
    if (m_graphStyle == 1)
    {
        point(x, y);
        for (int i = 1; i < n; ++i)
        {
            double x1 = 0.0, y1 = 0.0;
            point(x1, y1);
            path.Clear();
            path.MoveTo(x, y);
            path.LineTo(x1, y1);
            surface.StrokePath();
            x = x1;
            y = y1;
        }
    }
    else
    {
        // Centres each square dot on its point: width 3 at x = 10 covers 8.5 to 11.5.
        const double half = m_lineWidth / 2.0;
        path.Clear();
        for (int i = 0; i < n; ++i)
        {
            point(x, y);
            path.Rectangle(x - half, y - half, m_lineWidth, m_lineWidth);
        }
        surface.FillPath();
    }
    path.Clear();
    surface.RestoreState();
}

CXYCurvesViewer::CXYCurvesViewer(const IConstCaptureCurve* xCurve, const IConstCaptureCurve* yCurve)
    : m_xViewer(xCurve), m_yViewer(yCurve), m_graphics(m_xViewer, m_yViewer)
{
    SetAcceptFocus(false);
    SetMouseSensitive(false);
    AttachToContainer();
}

CXYCurvesViewer::~CXYCurvesViewer()
{
    // Runs before the members are destroyed, so the graphics still exist while the widget
    // detaches.
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets
