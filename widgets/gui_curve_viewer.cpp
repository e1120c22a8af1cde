/*
 * Draws a curve f(x) as a line, separate bars or a filled area, and answers hit tests against that
 * shape. Draw settles the sample count and spacing from the x axis, turns the surface so that one
 * frame serves both orientations, and hands a sampler to DrawCurve or DrawBars, which start near
 * the clip instead of at the first sample. Viewer updates ask for a repaint, while zoom and size
 * changes are passed on as a change of the extra pixels. Each widget here owns a viewer and binds
 * its graphics to it.
 */
#include "widgets/gui_curve_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "graphics/draw_surface.h"
#include "graphics/drawing_helpers.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// Infinite positions run off the area by one length; NaN stays NaN.
double Finite(double position)
{
    if (position == std::numeric_limits<double>::infinity())
        return 2.0;
    if (position == -std::numeric_limits<double>::infinity())
        return -1.0;
    return position;
}

} // namespace

// The samples of one drawing: where they lie along the x axis and what the
// curve is there, in the frame where t runs along the x axis and v up the
// value axis, both in pixels.
class CCurveGraphics::CSampler
{
public:
    CSampler(const Controls::ICurveViewer& viewer, double length, double valueLength, double step, double count)
        : m_viewer(viewer), m_length(length), m_valueLength(valueLength), m_step(step), m_count(count)
    {
    }

    double Value(double t) const
    {
        // A widget one pixel long has one position.
        const double position = m_length > 1.0 ? t / (m_length - 1.0) : 0.0;
        // Offset 0 maps to position 0 and length - 1 to position 1, so both end pixels are hit
        // exactly.
        return Finite(m_viewer.GetPositionAt(false, position)) * m_valueLength;
    }

    double Origin() const { return Finite(m_viewer.GetYAxisConfig().GetDefaultPosition(false)) * m_valueLength; }

    // The first sample index whose offset is at least `from`: the first
    // sample drawn then lies one step before the visible part. Computed, not
    // counted to: the offset of a sample is its index times the step.
    double FirstAtOrAfter(double from, double limit) const
    {
        // With a step of 4 and `from` 10, ceil(2.5) gives index 3 at offset 12; index 2 at 8 would
        // be too early.
        double i = std::max(1.0, std::ceil(from / m_step));
        if (!(i < limit))
            return limit;
        // The division may be one off either way (a few steps at most;
        // beyond whole doubles there is no next index to step to).
        for (int n = 0; n < 4 && i > 1.0 && (i - 1.0) * m_step >= from; ++n)
            i -= 1.0;
        for (int n = 0; n < 4 && i < limit && i * m_step < from; ++n)
            i += 1.0;
        return std::min(i, limit);
    }

    double Step() const { return m_step; }
    double Count() const { return m_count; }
    double Length() const { return m_length; }

private:
    const Controls::ICurveViewer& m_viewer;
    double m_length;
    double m_valueLength;
    double m_step;
    double m_count;
};

CCurveGraphics::CCurveGraphics(Controls::ICurveViewer& viewer) : m_viewer(viewer)
{
    // The extra pixels depend on both zoom and size, so both events feed the relay; a new curve or
    // axis state needs only a repaint.
    m_viewer.GetZoomChangedEvent().AddListener(&m_relayListener);
    GetSizeChangedEventProvider().AddListener(&m_relayListener);
    m_viewer.GetUpdateEvent().AddListener(&m_updateListener);
}

CCurveGraphics::~CCurveGraphics()
{
    // The listeners are members, so they must leave every event they joined before they are
    // destroyed; the viewer must still exist here.
    m_viewer.GetZoomChangedEvent().RemoveListener(&m_relayListener);
    GetSizeChangedEventProvider().RemoveListener(&m_relayListener);
    m_viewer.GetUpdateEvent().RemoveListener(&m_updateListener);
}

void CCurveGraphics::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

template <typename T>
void CCurveGraphics::Store(T& field, const T& value)
{
    // An unchanged value causes no repaint. NaN differs from itself, so storing it repaints each
    // time.
    if (field == value)
        return;
    field = value;
    InvalidateAll();
}

void CCurveGraphics::SetColor(const Core::CColor& color)
{
    Store(m_color, color);
}

void CCurveGraphics::SetPenStyle(int style)
{
    Store(m_penStyle, style);
}

void CCurveGraphics::SetGraphStyle(int style)
{
    Store(m_graphStyle, style);
}

void CCurveGraphics::SetSampleRate(float rate)
{
    Store(m_sampleRate, rate);
}

void CCurveGraphics::SetAntiAlias(bool antiAlias)
{
    Store(m_antiAlias, antiAlias);
}

void CCurveGraphics::SetAntiAliasMode(int mode)
{
    if (mode == m_antiAliasMode)
        return;
    m_antiAliasMode = mode;
    if (mode != 0)
        InvalidateAll();
}

void CCurveGraphics::SetLineWidth(double width)
{
    Store(m_lineWidth, width);
}

double CCurveGraphics::GetXExtraPixels() const
{
    // A zoom of 2.5 on a width of 200 gives 300 pixels beyond the visible ones.
    return (m_viewer.GetXAxisConfig().GetZoom() - 1.0) * GetSize().width;
}

double CCurveGraphics::GetYExtraPixels() const
{
    return (m_viewer.GetYAxisConfig().GetZoom() - 1.0) * GetSize().height;
}

void CCurveGraphics::Draw(Graphics::IDrawSurface& surface)
{
    const Core::C2DSize size = GetSize();
    if (size.width <= 0 || size.height <= 0)
        return;
    const bool vertical = m_viewer.IsVertical();

    // Sample count and spacing. Counts stay doubles: an axis may have
    // billions of positions, and NaN fails every test below.
    double count = std::trunc(m_viewer.GetXAxisConfig().GetTickCount());
    double hStep = 0.0;
    double vStep = 0.0;
    // A count of -1 marks a continuous axis, sampled by pixels: 200 pixels at a rate of 0.5 give
    // 100 samples 2 pixels apart. Otherwise the ticks spread from the first to the last pixel: 5
    // ticks over 201 pixels lie 50 apart.
    if (count == -1.0) {
        const float product = float(vertical ? size.height : size.width) * m_sampleRate;
        count = std::trunc(double(product) + 0.5);
        hStep = vStep = m_sampleRate != 0.0f ? double(1.0f / m_sampleRate) : 0.0;
    } else {
        if (!(count >= 2.0))
            return;
        hStep = (size.width - 1.0) / (count - 1.0);
        vStep = (size.height - 1.0) / (count - 1.0);
    }
    // A zero rate, which left the steps at 0, ends here, as does a discrete axis on a widget one
    // pixel wide or high. Returning before SaveState keeps the save and restore paired.
    if (!(hStep > 0.0 && vStep > 0.0 && count > 1.0) || !std::isfinite(hStep) || !std::isfinite(vStep))
        return;

    surface.SaveState();
    const uint8_t rgb[3] = {m_color.r, m_color.g, m_color.b};
    Graphics::SetColorFromRGBBytes(surface, rgb, m_opacity);
    surface.GetSettings().SetLineWidth(m_lineWidth);
    surface.GetSettings().SetAntialias(m_antiAlias ? m_antiAliasMode : 1);
    Graphics::IDrawTransform& transform = surface.GetTransform();
    // Afterwards v = 0 lies on the bottom row and grows upwards, or, when vertical, on the left
    // column and grows rightwards while t runs down. The half pixel moves whole coordinates to
    // pixel centres.
    if (vertical)
        transform.Rotate(90.0);
    else
        transform.Translate(0.0, size.height);
    transform.Scale(1.0, -1.0);
    transform.Translate(0.5, 0.5);

    const double length = vertical ? size.height : size.width;
    const double valueLength = (vertical ? size.width : size.height) - 1.0;
    const CSampler sampler(m_viewer, length, valueLength, vertical ? vStep : hStep, count);
    // Read after the transform is set, because x and width are used below as offsets along t.
    const Geometry::Rectangle<double> clip = surface.GetClipping().GetClipExtents();
    switch (m_graphStyle) {
    case 0:
        DrawCurve(surface, sampler, clip.x, clip.width, false);
        break;
    case 1:
        DrawBars(surface, sampler, clip.x, clip.width);
        break;
    case 2:
        DrawCurve(surface, sampler, clip.x, clip.width, true);
        break;
    default:
        break;
    }
    surface.GetPath().Clear();
    surface.RestoreState();
}

void CCurveGraphics::DrawCurve(Graphics::IDrawSurface& surface, const CSampler& sampler, double x, double width,
                               bool filled)
{
    Graphics::IDrawPath& path = surface.GetPath();
    path.Clear();
    const double s = sampler.Step();
    const double n = sampler.Count();
    const double origin = filled ? sampler.Origin() : 0.0;
    if (filled && std::isnan(origin))
        return;
    // Starting one step before the clip keeps the segment that enters it: with the clip at 100 and
    // a step of 4, drawing starts at index 24, offset 96.
    double i = n > 0.0 && x - s > 0.0 ? sampler.FirstAtOrAfter(x - s, n) : 0.0;
    double t = i * s;
    const double end = x + s + width;

    // A NaN sample breaks the line: the next finite one starts it again.
    // A filled area is closed down to the origin at each break.
    bool open = false;
    // Offset of the last point added, where a filled run drops back to the origin.
    double openT = 0.0;
    double lastT = -std::numeric_limits<double>::infinity();
    bool any = false;
    auto add = [&](double at, double v) {
        if (std::isnan(v)) {
            if (open && filled) {
                path.LineTo(openT, origin);
                path.Close();
            }
            open = false;
            return;
        }
        if (!open) {
            if (filled) {
                path.MoveTo(at, origin);
                path.LineTo(at, v);
            } else {
                path.MoveTo(at, v);
            }
            open = true;
        } else {
            path.LineTo(at, v);
        }
        openT = at;
    };
    int drawn = 0;
    // Going one step past the clip draws the segment that leaves it; the cap bounds the work when
    // samples are very dense.
    while (t < end && i < n && drawn < kMaxSamples) {
        add(t, sampler.Value(t));
        lastT = t;
        any = true;
        i += 1.0;
        t = i * s;
        ++drawn;
    }
    // A continuous axis's last sample may fall short of the last pixel.
    const double last = sampler.Length() - 1.0;
    // Width 200 at a rate of 0.5 ends with index 99 at offset 198, so a point at 199 is added.
    // Stopping at the clip or at the cap adds none.
    if (any && i >= n && t < end && lastT < last)
        add(last, sampler.Value(last));
    if (filled) {
        // The last run has no NaN after it to close it.
        if (open) {
            path.LineTo(openT, origin);
            path.Close();
        }
        surface.FillPath();
    } else {
        surface.StrokePath();
    }
}

void CCurveGraphics::DrawBars(Graphics::IDrawSurface& surface, const CSampler& sampler, double x, double width)
{
    Graphics::IDrawPath& path = surface.GetPath();
    const double s = sampler.Step();
    const double n = sampler.Count();
    const double origin = sampler.Origin();
    if (std::isnan(origin))
        return;
    double i = n >= 1.0 && x - s > 0.0 ? sampler.FirstAtOrAfter(x - s, n) : 0.0;
    double t = i * s;
    // The length ends the loop, not the sample count: 5 ticks over 201 pixels put index 4 at 200,
    // the last pixel, and index 5 at 250.
    const double end = std::min(x + s + width, sampler.Length());
    for (int drawn = 0; t < end && drawn < kMaxSamples; ++drawn) {
        const double v = sampler.Value(t);
        // A gap in the curve or a bar of no height draws nothing, but the walk goes on.
        if (!std::isnan(v) && v != origin) {
            path.Clear();
            path.MoveTo(t, origin);
            path.LineTo(t, v);
            surface.StrokePath();
        }
        i += 1.0;
        t = i * s;
    }
}

bool CCurveGraphics::HitTest(const Core::C2DPoint& point)
{
    const Core::C2DSize size = GetSize();
    if (size.width <= 0 || size.height <= 0 || m_graphStyle < 0 || m_graphStyle > 2)
        return false;
    const bool vertical = m_viewer.IsVertical();
    // Along the x axis, then across it.
    const double along = vertical ? point.y : point.x;
    const double across = vertical ? point.x : point.y;
    const double length = vertical ? size.height : size.width;
    const double span = (vertical ? size.width : size.height) - 1.0;
    const double position = length > 1.0 ? along / (length - 1.0) : 0.0;
    // Asks for the curve at the pointer's own position, not at the nearest drawn sample.
    const double y = Finite(m_viewer.GetPositionAt(false, position));
    if (std::isnan(y))
        return false;
    // Rows grow downwards, columns with the value.
    auto place = [&](double p) { return std::trunc(span * (vertical ? p : 1.0 - p) + 0.5); };
    const double curve = place(y);
    // Four pixels count as the line: a curve on row 75 is hit from 73 to 76.
    if (m_graphStyle == 0)
        return curve - 2.0 <= across && across < curve + 2.0;
    const double origin = place(Finite(m_viewer.GetYAxisConfig().GetDefaultPosition(false)));
    if (std::isnan(origin))
        return false;
    // Hits lie between curve and origin: a curve on row 75 with its origin on 100 is hit from 75
    // to 99, one on 120 from 100 to 120.
    return across < origin ? curve <= across : across <= curve;
}

// The graphics add listeners to the viewer while being built and remove them when destroyed, so
// the viewer must stay declared before them.
CGUICurveViewer::CGUICurveViewer() : m_graphics(m_viewer)
{
    SetAcceptFocus(false);
    SetMouseSensitive(false);
    AttachToContainer();
}

CGUICurveViewer::~CGUICurveViewer()
{
    // Detaching in the destructor's body happens while the graphics and the viewer still exist.
    DetachFromContainer();
}

// The grid takes the two axis configurations alone, so the curve's values play no part in it.
CGUICurveGridViewer::CGUICurveGridViewer() : m_graphics(m_viewer.GetXAxisConfig(), m_viewer.GetYAxisConfig())
{
    SetAcceptFocus(false);
    SetMouseSensitive(false);
    AttachToContainer();
}

CGUICurveGridViewer::~CGUICurveGridViewer()
{
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets
