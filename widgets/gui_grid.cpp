#include "widgets/gui_grid.h"

#include <cmath>
#include <cstdint>
#include <functional>

#include "graphics/draw_surface.h"
#include "graphics/drawing_helpers.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// Indices are whole doubles: exact up to here.
constexpr double kMaxIndex = 9007199254740992.0;

// The smallest index from `first` on for which `reached` holds, when there is
// one below kMaxIndex; `reached` must not go from true back to false. Every
// family of lines is walked with it, so that a count of billions of
// positions, or an origin far outside the area, costs a few steps per line
// drawn instead of one per position.
bool FirstIndex(double first, const std::function<bool(double)>& reached, double& index)
{
    if (reached(first)) {
        index = first;
        return true;
    }
    double low = first;
    double span = 1.0;
    double high = first + span;
    while (!reached(high)) {
        low = high;
        span *= 2.0;
        high = first + span;
        if (high > kMaxIndex)
            return false;
    }
    // reached(high), !reached(low)
    while (high - low > 1.0) {
        const double middle = std::floor(low + (high - low) / 2.0);
        if (reached(middle))
            high = middle;
        else
            low = middle;
    }
    index = high;
    return true;
}

} // namespace

// The lines of one axis along `length` pixels, drawn in one of the three
// styles at a time.
class CGridGraphics::CLines
{
public:
    CLines(CGridGraphics& grid, Graphics::IDrawSurface& surface, bool vertical, int length, int span)
        : m_grid(grid), m_surface(surface), m_vertical(vertical), m_length(length), m_span(span)
    {
    }

    // Draws the line at the coordinate (a column or a row) when it lies in
    // the area.
    void Line(EFamily family, double coordinate)
    {
        if (!(coordinate >= 0.0 && coordinate < m_length))
            return;
        Select(family);
        const int c = int(coordinate);
        if (m_vertical)
            Graphics::DrawLine(m_surface, Core::C2DPoint(c, 0), Core::C2DPoint(c, m_span));
        else
            Graphics::DrawLine(m_surface, Core::C2DPoint(0, c), Core::C2DPoint(m_span, c));
    }

    // The subdivision lines of the main line at `line`: line - toward ×
    // offset(k), k = 1..count, offset(k) = int(k × pixelStep / (count + 1)
    // + 0.5); only those in the area, each coordinate once.
    void Subdivisions(double line, int toward, double pixelStep, int count)
    {
        // Beyond whole doubles an offset + 1 is the offset again.
        if (count <= 0 || !(pixelStep > 0.0 && pixelStep < kMaxIndex && std::fabs(line) < kMaxIndex))
            return;
        const double parts = double(count) + 1.0;
        auto offset = [&](double k) { return std::trunc(k * pixelStep / parts + 0.5); };
        // Offsets that land in [0, length).
        double low = toward > 0 ? line - (m_length - 1) : -line;
        const double high = toward > 0 ? line : (m_length - 1) - line;
        if (low < 0.0)
            low = 0.0;
        while (low <= high) {
            double k = 0.0;
            const double target = low;
            if (!FirstIndex(1.0, [&](double i) { return i > count || offset(i) >= target; }, k) || k > count)
                return;
            const double o = offset(k);
            if (o > high)
                return;
            Line(kSubdiv, line - toward * o);
            low = o + 1.0;
        }
    }

    // The main lines on one side of the origin, walking away from it: the
    // position of line i is origin + direction × i × step and its coordinate
    // `at(position)`, which moves by `moves` (+1 or -1) along the walk. Each
    // line brings its subdivisions (between it and the previous line); the
    // first line past the far edge brings only those.
    void Walk(double origin, double step, int direction, int moves, double pixelStep, int subdivisions,
              const std::function<double(double)>& at)
    {
        auto coordinate = [&](double i) { return at(origin + direction * i * step); };
        // Lines before the near edge show nothing, nor do their subdivisions.
        const double nearEdge = moves > 0 ? 0.0 : m_length - 1;
        double i = 0.0;
        if (!FirstIndex(1.0, [&](double n) { return moves > 0 ? coordinate(n) >= nearEdge : coordinate(n) <= nearEdge; },
                        i))
            return;
        for (;;) {
            const double line = coordinate(i);
            const bool beyond = moves > 0 ? line >= m_length : line < 0.0;
            Subdivisions(line, moves, pixelStep, subdivisions);
            if (beyond)
                return;
            Line(kMain, line);
            // Lines on the same coordinate add nothing: on to the next one.
            const double next = line + moves;
            if (!FirstIndex(i + 1.0, [&](double n) { return moves > 0 ? coordinate(n) >= next : coordinate(n) <= next; },
                            i))
                return;
        }
    }

private:
    void Select(EFamily family)
    {
        if (family == m_family)
            return;
        m_family = family;
        const SStyle& style = family == kMain ? m_grid.m_main : family == kSubdiv ? m_grid.m_subdiv : m_grid.m_origin;
        const uint8_t rgb[3] = {style.color.r, style.color.g, style.color.b};
        Graphics::SetColorFromRGBBytes(m_surface, rgb, m_grid.m_opacity);
        Graphics::SetPenStyle(m_surface, style.penStyle);
        m_surface.GetSettings().SetLineWidth(style.width);
    }

    CGridGraphics& m_grid;
    Graphics::IDrawSurface& m_surface;
    bool m_vertical;
    int m_length;
    int m_span;
    int m_family = -1;
};

CGridGraphics::CGridGraphics(Controls::IParamViewerConfig& xAxis, Controls::IParamViewerConfig& yAxis)
    : m_xAxis(xAxis), m_yAxis(yAxis)
{
    m_xAxis.GetConfigChangedEvent().AddListener(&m_updateListener);
    m_yAxis.GetConfigChangedEvent().AddListener(&m_updateListener);
    GetSizeChangedEventProvider().AddListener(&m_relayListener);
    m_xAxis.GetZoomChangedEvent().AddListener(&m_relayListener);
    m_yAxis.GetZoomChangedEvent().AddListener(&m_relayListener);
}

CGridGraphics::~CGridGraphics()
{
    m_xAxis.GetConfigChangedEvent().RemoveListener(&m_updateListener);
    m_yAxis.GetConfigChangedEvent().RemoveListener(&m_updateListener);
    GetSizeChangedEventProvider().RemoveListener(&m_relayListener);
    m_xAxis.GetZoomChangedEvent().RemoveListener(&m_relayListener);
    m_yAxis.GetZoomChangedEvent().RemoveListener(&m_relayListener);
}

void CGridGraphics::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

template <typename T>
void CGridGraphics::Store(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    InvalidateAll();
}

void CGridGraphics::SetShowXLines(bool show)
{
    Store(m_showXLines, show);
}

void CGridGraphics::SetShowYLines(bool show)
{
    Store(m_showYLines, show);
}

void CGridGraphics::SetColor(const Core::CColor& color)
{
    Store(m_main.color, color);
}

void CGridGraphics::SetOriginColor(const Core::CColor& color)
{
    Store(m_origin.color, color);
}

void CGridGraphics::SetSubdivColor(const Core::CColor& color)
{
    Store(m_subdiv.color, color);
}

void CGridGraphics::SetPenStyle(int style)
{
    Store(m_main.penStyle, style);
}

void CGridGraphics::SetOriginPenStyle(int style)
{
    Store(m_origin.penStyle, style);
}

void CGridGraphics::SetSubdivPenStyle(int style)
{
    Store(m_subdiv.penStyle, style);
}

void CGridGraphics::SetLineWidth(double width)
{
    Store(m_main.width, width);
}

void CGridGraphics::SetOriginLineWidth(double width)
{
    Store(m_origin.width, width);
}

void CGridGraphics::SetSubdivLineWidth(double width)
{
    Store(m_subdiv.width, width);
}

void CGridGraphics::SetXSubdivCount(int count)
{
    Store(m_xSubdivCount, count);
}

void CGridGraphics::SetYSubdivCount(int count)
{
    Store(m_ySubdivCount, count);
}

double CGridGraphics::GetXExtraPixels() const
{
    return (m_xAxis.GetZoom() - 1.0) * GetSize().width;
}

double CGridGraphics::GetYExtraPixels() const
{
    return (m_yAxis.GetZoom() - 1.0) * GetSize().height;
}

void CGridGraphics::Draw(Graphics::IDrawSurface& surface)
{
    const Core::C2DSize size = GetSize();
    if (size.width <= 0 || size.height <= 0)
        return;
    surface.SaveState();
    surface.GetSettings().SetLineWidth(1.0);

    const double xTicks = m_xAxis.GetTickCount() == -1 ? double(size.width) : m_xAxis.GetTickCount();
    const double yTicks = m_yAxis.GetTickCount() == -1 ? double(size.height) : m_yAxis.GetTickCount();
    const double w1 = size.width - 1.0;
    const double h1 = size.height - 1.0;
    auto column = [w1](double p) { return std::trunc(p * w1 + 0.5); };
    auto row = [h1](double p) { return h1 - std::trunc(p * h1 + 0.5); };
    const double xOrigin = m_xAxis.GetDefaultPosition(false);
    const double yOrigin = m_yAxis.GetDefaultPosition(false);

    CLines vertical(*this, surface, true, size.width, size.height);
    if (xTicks > 1.0 && m_showXLines && std::isfinite(xOrigin)) {
        const double step = 1.0 / (xTicks - 1.0);
        const double pixelStep = step * w1;
        vertical.Walk(xOrigin, step, 1, 1, pixelStep, m_xSubdivCount, column);
        vertical.Walk(xOrigin, step, -1, -1, pixelStep, m_xSubdivCount, column);
    }

    CLines horizontal(*this, surface, false, size.height, size.width);
    if (yTicks > 1.0 && m_showYLines && std::isfinite(yOrigin)) {
        const double step = 1.0 / (yTicks - 1.0);
        const double pixelStep = step * h1;
        horizontal.Line(kOrigin, row(yOrigin));
        horizontal.Walk(yOrigin, step, 1, -1, pixelStep, m_ySubdivCount, row);
        horizontal.Walk(yOrigin, step, -1, 1, pixelStep, m_ySubdivCount, row);
    }

    // One position is enough for the vertical origin line.
    if (xTicks > 0.0 && m_showXLines && std::isfinite(xOrigin))
        vertical.Line(kOrigin, column(xOrigin));
    surface.RestoreState();
}

CGUIGrid::CGUIGrid() : m_graphics(m_xAxis, m_yAxis)
{
    SetAcceptFocus(false);
    SetMouseSensitive(false);
    AttachToContainer();
}

CGUIGrid::~CGUIGrid()
{
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets
