/*
 * Draws a colour bar by filling a bitmap one pixel thick with colours along the axis and
 * stretching it over the widget. RampLength decides how many pixels that takes; Draw and
 * IsTransparent both ask it, so a bar with nothing to draw is also reported as transparent.
 * Colour, orientation and axis changes only ask for a redraw, and the ramp is computed anew in
 * each Draw. The viewer class owns the axis together with the graphics reading it.
 */
#include "widgets/gui_color_scale_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/draw_surface.h"
#include "graphics/drawing_helpers.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// The source rectangle stretched over the destination, bilinear, its edge
// pixels held up to the destination's edges: a ramp one pixel thick must not
// fade out across its thickness, as it would with nothing beyond its edges.
void DrawStretched(Graphics::IDrawSurface& surface, const Graphics::IBitmap& bitmap, const Core::C2DRectangle& source,
                   const Core::C2DRectangle& destination)
{
    // The path is laid out in source pixels and the transform enlarges it: a 5 pixel ramp on a bar
    // 100 wide is scaled by 20. Saving the state keeps this transform out of the caller's later
    // drawing.
    surface.SaveState();
    surface.GetTransform().Translate(destination.origin.x, destination.origin.y);
    surface.GetTransform().Scale(double(destination.size.width) / source.size.width,
                                 double(destination.size.height) / source.size.height);
    surface.GetSource().SetBitmap(bitmap, source.origin.x, source.origin.y, Graphics::kExtendPad,
                                  Graphics::kFilterBilinear);
    Graphics::IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(0, 0, source.size.width, source.size.height);
    surface.FillPath();
    surface.RestoreState();
}

} // namespace

CColorScaleGraphics::CColorScaleGraphics(Controls::IParamViewerConfig& axis) : m_axis(axis)
{
    m_axis.GetConfigChangedEvent().AddListener(&m_updateListener);
}

CColorScaleGraphics::~CColorScaleGraphics()
{
    m_axis.GetConfigChangedEvent().RemoveListener(&m_updateListener);
}

void CColorScaleGraphics::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

void CColorScaleGraphics::SetLowColor(const Core::CColor& color)
{
    m_colorRange.SetLowColor(color.r, color.g, color.b);
    InvalidateAll();
}

void CColorScaleGraphics::SetHighColor(const Core::CColor& color)
{
    m_colorRange.SetHighColor(color.r, color.g, color.b);
    InvalidateAll();
}

void CColorScaleGraphics::SetVertical(int vertical)
{
    if (vertical == m_vertical)
        return;
    m_vertical = vertical;
    InvalidateAll();
}

int CColorScaleGraphics::RampLength() const
{
    const Core::C2DSize size = GetSize();
    if (m_axis.GetInfo() == nullptr || size.width <= 0 || size.height <= 0)
        return 0;
    const double ticks = m_axis.GetTickCount();
    const double n = ticks == -1 ? double(m_vertical == 1 ? size.height : size.width) : std::trunc(ticks + 0.5);
    // NaN, none, or more than a bitmap can hold: nothing is drawn.
    if (!(n >= 1.0 && n <= kMaxRampLength))
        return 0;
    return int(n);
}

bool CColorScaleGraphics::IsTransparent()
{
    // The negated comparison makes a NaN opacity count as transparent.
    return !(m_opacity >= 1.0) || RampLength() == 0;
}

void CColorScaleGraphics::Draw(Graphics::IDrawSurface& surface)
{
    const int n = RampLength();
    if (n == 0)
        return;
    const Core::C2DSize size = GetSize();
    const bool vertical = m_vertical == 1;
    // The bitmap is made at least as long as the bar and resized only when too short or turned the
    // other way, so a stepped axis of 5 positions fills just its first 5 pixels.
    const int length = std::max(vertical ? size.height : size.width, n);
    const Core::C2DSize held = m_ramp.GetSize();
    if (vertical ? held.height < length || held.width < 1 : held.width < length || held.height < 1)
        m_ramp.Resize(vertical ? Core::C2DSize(1, length) : Core::C2DSize(length, 1));
    auto* pixels = static_cast<uint32_t*>(m_ramp.GetData());
    const Core::C2DSize ramp = m_ramp.GetSize();
    // The loop below writes n pixels without checking, so the buffer and its length are confirmed
    // after the resize.
    if (pixels == nullptr || (vertical ? ramp.height : ramp.width) < n)
        return;
    // Row by row from the top when vertical: one pixel per row.
    const int stride = vertical ? ramp.width : 1;

    const double opacity = std::isnan(m_opacity) ? 1.0 : std::clamp(m_opacity, 0.0, 1.0);
    const uint32_t alpha = uint32_t(opacity * 255.0 + 0.5);
    const double min = m_axis.GetInfo()->GetMin();
    const double max = m_axis.GetInfo()->GetMax();
    // One position alone shows the colour of position 0 over the whole area.
    const double step = n > 1 ? 1.0 / (n - 1) : 0.0;
    for (int i = 0; i < n; ++i) {
        // Row 0 is the top, so a vertical ramp of 5 pixels runs from position 1 down to 0.
        const double position = vertical ? 1.0 - i * step : i * step;
        const double value = m_axis.PositionToValue(position);
        // An empty range cannot be divided by; a value equal to its single bound then gives 0, the
        // low end.
        double t = max != min ? (value - min) / (max - min) : value - min;
        if (std::isnan(t))
            t = 0.0;
        uint8_t rgb[3];
        m_colorRange.GetColorAt(t, rgb);
        uint32_t r = rgb[0], g = rgb[1], b = rgb[2];
        if (alpha < 255) {
            // The channels are premultiplied by alpha, the 127 rounding to nearest: 100 at alpha
            // 128 becomes 12927 / 255, so 50.
            r = (r * alpha + 127) / 255;
            g = (g * alpha + 127) / 255;
            b = (b * alpha + 127) / 255;
        }
        pixels[i * stride] = alpha << 24 | r << 16 | g << 8 | b;
    }
    // The filter reads one pixel past the ramp's end: an older, longer ramp
    // must not show there.
    if ((vertical ? ramp.height : ramp.width) > n)
        pixels[n * stride] = pixels[(n - 1) * stride];
    const Core::C2DRectangle source = vertical ? Core::C2DRectangle(0, 0, 1, n) : Core::C2DRectangle(0, 0, n, 1);
    DrawStretched(surface, m_ramp, source, Core::C2DRectangle(0, 0, size.width, size.height));
}

// m_axis is declared before m_graphics and so outlives it, which lets the graphics remove its
// listener from an axis that still exists.
CGUIColorScaleViewer::CGUIColorScaleViewer() : m_graphics(m_axis)
{
    SetAcceptFocus(false);
    SetMouseSensitive(false);
    AttachToContainer();
}

CGUIColorScaleViewer::~CGUIColorScaleViewer()
{
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets
