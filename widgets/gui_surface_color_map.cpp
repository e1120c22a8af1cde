/*
 * Evaluates the surface on a grid of samples, colours each one into a 32-bit bitmap and stretches
 * the used part of that bitmap over the widget. Draw recomputes the samples on each call, so a
 * viewer update needs only an invalidation. Changes of zoom configuration or size are passed on
 * through the extra-pixels event, and the colour and sampling setters report through the settings
 * event.
 */
#include "widgets/gui_surface_color_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/draw_surface.h"
#include "graphics/drawing_helpers.h"

namespace Orrin::DataModel::GUIWidgets {

CGUISurfaceColorMapDrawer::CGUISurfaceColorMapDrawer(Controls::ISurfaceViewer& viewer) : m_viewer(viewer)
{
    // The range keeps its own copy of both colours, so it is seeded here and each colour setter
    // must update the two together.
    m_colorRange.SetLowColor(m_lowColor.r, m_lowColor.g, m_lowColor.b);
    m_colorRange.SetHighColor(m_highColor.r, m_highColor.g, m_highColor.b);
    m_viewer.GetConfigChangedEvent().AddListener(&m_extraPixelsListener);
    GetSizeChangedEventProvider().AddListener(&m_extraPixelsListener);
    m_viewer.GetUpdateEvent().AddListener(&m_redrawListener);
}

CGUISurfaceColorMapDrawer::~CGUISurfaceColorMapDrawer()
{
    m_viewer.GetConfigChangedEvent().RemoveListener(&m_extraPixelsListener);
    GetSizeChangedEventProvider().RemoveListener(&m_extraPixelsListener);
    m_viewer.GetUpdateEvent().RemoveListener(&m_redrawListener);
}

void CGUISurfaceColorMapDrawer::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

void CGUISurfaceColorMapDrawer::SetLowColor(const Core::CColor& color)
{
    if (color == m_lowColor)
        return;
    m_lowColor = color;
    m_colorRange.SetLowColor(color.r, color.g, color.b);
    m_settingsChangedEvent.Notify();
}

void CGUISurfaceColorMapDrawer::SetHighColor(const Core::CColor& color)
{
    if (color == m_highColor)
        return;
    m_highColor = color;
    m_colorRange.SetHighColor(color.r, color.g, color.b);
    m_settingsChangedEvent.Notify();
}

void CGUISurfaceColorMapDrawer::SetSampleRate(float rate)
{
    if (rate == m_sampleRate)
        return;
    m_sampleRate = rate;
    m_settingsChangedEvent.Notify();
}

void CGUISurfaceColorMapDrawer::SetAntiAlias(bool antiAlias)
{
    if (antiAlias == m_antiAlias)
        return;
    m_antiAlias = antiAlias;
    m_settingsChangedEvent.Notify();
}

// Unlike the other setters, this one invalidates directly and does not raise the settings event.
void CGUISurfaceColorMapDrawer::SetTransposed(int transposed)
{
    if (transposed == m_transposed)
        return;
    m_transposed = transposed;
    InvalidateAll();
}

// How far the zoomed axis reaches beyond the widget: zoom 2.5 at width 200 gives 300, and zoom 1
// gives 0.
double CGUISurfaceColorMapDrawer::GetXExtraPixels() const
{
    return (m_viewer.GetXAxisConfig().GetZoom() - 1.0) * GetSize().width;
}

double CGUISurfaceColorMapDrawer::GetYExtraPixels() const
{
    return (m_viewer.GetYAxisConfig().GetZoom() - 1.0) * GetSize().height;
}

int CGUISurfaceColorMapDrawer::SampleCount(const Controls::IParamViewerConfig& axis, int pixels) const
{
    const double ticks = axis.GetTickCount();
    // A tick count of -1 means that the axis sets none, so pixels times rate decides: 101 pixels
    // at 0.5 give 50 samples. A given count is rounded instead, 10.6 becoming 11.
    const double count = ticks == -1 ? double(std::trunc(float(pixels) * m_sampleRate)) : std::trunc(ticks + 0.5);
    // NaN and negatives (a skin's sample rate) give no samples.
    if (!(count > 0))
        return 0;
    // Capped while still a double, because converting a value too large for an int is undefined.
    return int(std::min(count, double(kMaxSamples)));
}

void CGUISurfaceColorMapDrawer::Draw(Graphics::IDrawSurface& surface)
{
    const Core::C2DSize size = GetSize();
    const int nx = SampleCount(m_viewer.GetXAxisConfig(), size.width);
    const int ny = SampleCount(m_viewer.GetYAxisConfig(), size.height);
    const bool transposed = m_transposed != 0;
    const int cols = transposed ? ny : nx;
    const int rows = transposed ? nx : ny;

    // Reallocated only when one side is too small, so the bitmap may be larger than the sample
    // grid.
    const Core::C2DSize needed(std::max(size.width, cols), std::max(size.height, rows));
    const Core::C2DSize held = m_bitmap.GetSize();
    if (held.width < needed.width || held.height < needed.height)
        m_bitmap.Resize(needed);

    uint32_t* pixels = static_cast<uint32_t*>(m_bitmap.GetData());
    // Rows are as long as the bitmap is wide, not as long as the grid; stepping by cols would skew
    // the image.
    const int stride = m_bitmap.GetSize().width;
    // Both counts must exceed 1, as the steps below divide by count - 1.
    if (pixels && cols > 1 && rows > 1)
    {
        // Opacity goes into the top byte of each pixel: 0.5 gives trunc(128.0) = 128.
        const double alpha = std::clamp(std::trunc(m_opacity * 255.0 + 0.5), 0.0, 255.0);
        const uint32_t alphaBits = uint32_t(alpha) << 24;
        const double du = 1.0 / (cols - 1);
        const double dv = 1.0 / (rows - 1);
        double u = 0.0;
        for (int i = 0; i < cols; ++i, u += du)
        {
            double v = 0.0;
            for (int j = 0; j < rows; ++j, v += dv)
            {
                // When transposed the columns run over y, so u and v swap places to keep x as the
                // first argument.
                const double z = transposed ? m_viewer.GetPositionAt(false, v, u) : m_viewer.GetPositionAt(false, u, v);
                uint8_t rgb[3];
                // NaN takes the low colour, and outputs outside 0 to 1 take the nearest end.
                m_colorRange.GetColorAt(std::isnan(z) ? 0.0 : std::clamp(z, 0.0, 1.0), rgb);
                // Rows are filled from the bottom: with 50 rows, v = 0 goes to row 49 and v = 1 to
                // row 0.
                pixels[(rows - 1 - j) * stride + i] =
                    alphaBits | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
            }
        }
    }
    surface.GetSettings().SetAntialias(4);
    // Only the filled cols by rows corner is the source. The opacity passed is 1.0 because the
    // pixels already carry theirs.
    Graphics::DrawImageRect(surface, m_bitmap, Core::C2DRectangle(0, 0, cols, rows),
                            Core::C2DRectangle(0, 0, size.width, size.height), Graphics::kFilterBilinear, 1.0);
}

CGUISurfaceColorMap::CGUISurfaceColorMap(const IConstCaptureSurface* surface) : m_viewer(surface), m_drawer(m_viewer)
{
    SetAcceptFocus(false);
    AttachToContainer();
}

CGUISurfaceColorMap::~CGUISurfaceColorMap()
{
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets
