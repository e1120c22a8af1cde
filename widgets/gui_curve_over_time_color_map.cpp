/*
 * Shows how a curve changes over time as a scrolling colour map. The history is a bitmap used as a
 * ring along its time side, with m_position as the column written last. Each timer tick fits the
 * history to the widget, samples the curve, writes the columns due since the previous tick and
 * asks for a redraw; Draw then unrolls the ring in two pieces. UpdateHistorySize has to run before
 * the history is written or drawn, as it creates and resizes the buffers.
 */
#include "widgets/gui_curve_over_time_color_map.h"

#include <algorithm>
#include <cmath>

#include "graphics/draw_surface.h"
#include "graphics/drawing_helpers.h"

namespace Orrin::DataModel::GUIWidgets {

CGUICurveOverTimeColorMapDrawer::CGUICurveOverTimeColorMapDrawer(Controls::ICurveViewer& viewer) : m_viewer(viewer)
{
    GetSizeChangedEventProvider().AddListener(&m_extraPixelsListener);
    m_viewer.GetZoomChangedEvent().AddListener(&m_extraPixelsListener);
    // SetPixel reads its colours from m_colorRange alone, so the initial ones must be passed on
    // here; the setters skip a colour equal to the stored one.
    m_colorRange.SetLowColor(m_lowColor.r, m_lowColor.g, m_lowColor.b);
    m_colorRange.SetHighColor(m_highColor.r, m_highColor.g, m_highColor.b);
    ResetHistory();
}

CGUICurveOverTimeColorMapDrawer::~CGUICurveOverTimeColorMapDrawer()
{
    GetSizeChangedEventProvider().RemoveListener(&m_extraPixelsListener);
    m_viewer.GetZoomChangedEvent().RemoveListener(&m_extraPixelsListener);
}

void CGUICurveOverTimeColorMapDrawer::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

void CGUICurveOverTimeColorMapDrawer::SetLowColor(const Core::CColor& color)
{
    if (color == m_lowColor)
        return;
    m_lowColor = color;
    m_colorRange.SetLowColor(color.r, color.g, color.b);
    m_appearanceChangedEvent.Notify();
}

void CGUICurveOverTimeColorMapDrawer::SetHighColor(const Core::CColor& color)
{
    if (color == m_highColor)
        return;
    m_highColor = color;
    m_colorRange.SetHighColor(color.r, color.g, color.b);
    m_appearanceChangedEvent.Notify();
}

void CGUICurveOverTimeColorMapDrawer::SetSampleRate(float rate)
{
    if (rate == m_sampleRate)
        return;
    m_sampleRate = rate;
    m_appearanceChangedEvent.Notify();
}

void CGUICurveOverTimeColorMapDrawer::SetAntiAlias(bool antiAlias)
{
    if (antiAlias == m_antiAlias)
        return;
    m_antiAlias = antiAlias;
    m_appearanceChangedEvent.Notify();
}

void CGUICurveOverTimeColorMapDrawer::SetOrientation(int orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    // Time and samples swap sides of the bitmap, so the old pixels would be read along the wrong
    // axis.
    ResetHistory();
    InvalidateAll();
}

void CGUICurveOverTimeColorMapDrawer::SetDuration(int milliseconds)
{
    if (milliseconds == m_duration)
        return;
    m_duration = milliseconds;
    ResetHistory();
    InvalidateAll();
}

void CGUICurveOverTimeColorMapDrawer::SetPaused(bool paused)
{
    if (paused == !m_running)
        return;
    m_running = !paused;
    // The watch runs on during a pause; without a reset the paused time would count as due columns
    // on resuming.
    if (m_running)
        ResetHistory();
}

double CGUICurveOverTimeColorMapDrawer::GetXExtraPixels() const
{
    return (m_viewer.GetXAxisConfig().GetZoom() - 1.0) * GetSize().width;
}

double CGUICurveOverTimeColorMapDrawer::GetYExtraPixels() const
{
    return (m_viewer.GetYAxisConfig().GetZoom() - 1.0) * GetSize().height;
}

uint32_t CGUICurveOverTimeColorMapDrawer::GetHistoryPixel(int column, int row) const
{
    if (!m_bitmap)
        return 0;
    const Core::C2DSize size = m_bitmap->GetSize();
    const auto* pixels = static_cast<const uint32_t*>(m_bitmap->GetConstData());
    if (!pixels || column < 0 || row < 0 || column >= size.width || row >= size.height)
        return 0;
    return pixels[row * size.width + column];
}

void CGUICurveOverTimeColorMapDrawer::ResetHistory()
{
    m_watch.Start();
    m_watch.Stop();
    if (m_bitmap)
        m_bitmap->Clear();
    for (std::array<double, 2>& slots : m_samples)
        slots = {0.0, 0.0};
    m_toggle = 0;
    // AddSamples takes the due time from the watch minus m_consumed, so the two must start over
    // together.
    m_consumed = 0.0;
    m_position = -1;
    m_watch.Start();
}

int CGUICurveOverTimeColorMapDrawer::ToHistoryCount(int pixels) const
{
    const float count = std::trunc(float(pixels) * m_sampleRate);
    // Written so that NaN also gives 0; the cap comes before the conversion to int, which a huge
    // float would overflow.
    if (!(count > 0.0f))
        return 0;
    return int(std::min(count, float(kMaxSamples)));
}

// The time side follows the widget's pixels. So does the sample side on a continuous axis (tick
// count -1), while a stepped axis holds one sample per position and uses as many as it has ticks.
// When the size changes, the old picture and samples are stretched into the new buffers, so a
// resize keeps the history.
void CGUICurveOverTimeColorMapDrawer::UpdateHistorySize()
{
    const Core::C2DSize size = GetSize();
    const bool vertical = IsVertical();
    const int time = ToHistoryCount(vertical ? size.height : size.width);
    int samplesInUse = ToHistoryCount(vertical ? size.width : size.height);
    int samplesHeld = samplesInUse;
    const Controls::IParamViewerConfig& axis = m_viewer.GetXAxisConfig();
    const double ticks = axis.GetTickCount();
    if (ticks != -1)
    {
        auto rounded = [](double count) {
            const double r = std::trunc(count + 0.5);
            return r > 0 ? int(std::min(r, double(kMaxSamples))) : 0;
        };
        samplesHeld = rounded(double(axis.GetPositionsCount()));
        // Never more rows in use than the bitmap has.
        samplesInUse = std::min(rounded(ticks), samplesHeld);
    }

    const Core::C2DSize wanted = vertical ? Core::C2DSize(samplesHeld, time) : Core::C2DSize(time, samplesHeld);
    const Core::C2DSize old = m_bitmap ? m_bitmap->GetSize() : Core::C2DSize(0, 0);
    if (!m_bitmap || wanted != old)
    {
        auto bitmap = std::make_unique<Graphics::CDIBBitmap>(wanted, 32);
        if (m_bitmap && old.width > 0 && old.height > 0)
        {
            std::unique_ptr<Graphics::IDrawSurface> surface(bitmap->CreateDrawSurface());
            if (surface)
                Graphics::DrawImageRect(*surface, *m_bitmap, Core::C2DRectangle(0, 0, old.width, old.height),
                                        Core::C2DRectangle(0, 0, wanted.width, wanted.height),
                                        Graphics::kFilterBilinear, 1.0);
        }
        // The position is scaled as the picture was: 50 of 100 columns becomes 100 of 200.
        const int oldTime = vertical ? old.height : old.width;
        // An empty history stays empty: -1 would round to column 0.
        if (oldTime > 0 && m_position >= 0)
            m_position = int(int64_t(time) * m_position / oldTime);
        m_bitmap = std::move(bitmap);

        const std::vector<std::array<double, 2>> previous = std::move(m_samples);
        m_samples.assign(size_t(samplesHeld), {0.0, 0.0});
        if (previous.empty())
        {
            ResetHistory();
        }
        else
        {
            const int oldCount = int(previous.size());
            const int newCount = samplesHeld;
            for (int i = 0; i < newCount; ++i)
            {
                // Old samples are interpolated: going from 4 to 8, sample 3 falls at 1.5, halfway
                // between the old samples 1 and 2. Only the m_toggle slot needs this, being the
                // start of the next blend; AddSamples overwrites the other slot for the samples in
                // use.
                const double w = double(i) * oldCount / newCount;
                const int a = std::min(int(w), oldCount - 1);
                const int b = std::min(a + 1, oldCount - 1);
                const double value =
                    previous[a][m_toggle] + (previous[b][m_toggle] - previous[a][m_toggle]) * (w - a);
                m_samples[i][m_toggle] = value;
                m_samples[i][1 - m_toggle] = i < oldCount ? previous[i][1 - m_toggle] : 0.0;
            }
        }
    }
    m_historySize = vertical ? Core::C2DSize(samplesInUse, time) : Core::C2DSize(time, samplesInUse);
}

// The indices are not checked here, so the caller must keep them in range. When time runs
// horizontally, sample 0 lies on the lowest row in use: of 10 samples it goes to row 9, and sample
// 9 to row 0.
void CGUICurveOverTimeColorMapDrawer::SetPixel(int time, int sample, double value)
{
    uint8_t rgb[3];
    m_colorRange.GetColorAt(value, rgb);
    const uint32_t argb = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
    auto* pixels = static_cast<uint32_t*>(m_bitmap->GetData());
    if (!pixels)
        return;
    const int stride = m_bitmap->GetSize().width;
    if (IsVertical())
        pixels[time * stride + sample] = argb;
    else
        pixels[(SampleCount() - 1 - sample) * stride + time] = argb;
}

// Needs a bitmap, at least 2 columns and 2 samples, and a positive duration, which OnTimer
// ensures; the divisions below rely on it.
void CGUICurveOverTimeColorMapDrawer::AddSamples()
{
    const int64_t columns = TimeCount();
    const int samples = SampleCount();
    if (m_position == -1)
        m_position = 0;
    const double elapsed = m_watch.GetElapsed();
    // With 200 columns over 10000 ms, 125 ms give 2.5, rounded to 3 columns. m_consumed then grows
    // by 150, so the 25 ms taken too early are deducted from the next tick and rounding errors do
    // not add up.
    double due = std::trunc((elapsed - m_consumed) * double(columns) / m_duration + 0.5);
    // A stall of any length is a bounded number of columns; 2^53 keeps the
    // products below exact in 64 bits.
    due = std::clamp(due, 0.0, 9007199254740992.0 / std::max(m_duration, 1));
    const int64_t n = int64_t(due);
    m_consumed += double(n * m_duration) / double(columns);

    const int64_t position = m_position;
    const int64_t end = position + n;
    const int newPosition = int(end % columns);
    // A tick with no column due ends here, before m_toggle flips, so the last samples stay the
    // starting point of the next blend.
    if (newPosition == position)
        return;

    m_toggle = 1 - m_toggle;
    const int newest = m_toggle;
    const int previous = 1 - m_toggle;
    // Beyond a whole ring, the columns written last cover all the others,
    // the newest one included.
    const int64_t first = std::max(position + 1, end - columns);
    const bool newestShown = first > end - columns;
    const double dt = 1.0 / (samples - 1);
    double t = 0.0;
    for (int i = 0; i < samples; ++i, t += dt)
    {
        const double value = m_viewer.GetPositionAt(false, t);
        m_samples[i][newest] = value;
        if (newestShown)
            SetPixel(newPosition, i, value);
    }
    for (int64_t j = first; j < end; ++j)
    {
        // Skipped columns are blended from the previous curve to the newest: moving from position
        // 4 to 8, columns 5, 6 and 7 get weights 0.25, 0.5 and 0.75, and column 8 the new samples
        // themselves.
        const double weight = double(j - position) / double(end - position);
        const int column = int(j % columns);
        for (int i = 0; i < samples; ++i)
        {
            const double from = m_samples[i][previous];
            SetPixel(column, i, from + (m_samples[i][newest] - from) * weight);
        }
    }
    m_position = newPosition;
}

void CGUICurveOverTimeColorMapDrawer::OnTimer()
{
    if (!m_running)
        return;
    // The checks below need the current size; with a single sample the spacing in AddSamples would
    // divide by 0.
    UpdateHistorySize();
    if (m_historySize.width < 2 || m_historySize.height < 2 || m_duration <= 0)
        return;
    AddSamples();
    InvalidateAll();
}

void CGUICurveOverTimeColorMapDrawer::Draw(Graphics::IDrawSurface& surface)
{
    // The widget may have changed size since the last tick, above all while paused, when ticks no
    // longer update the history.
    UpdateHistorySize();
    if (m_position == -1 || !m_bitmap)
        return;
    const Core::C2DSize size = GetSize();
    const int bw = m_historySize.width;
    const int bh = m_historySize.height;
    const int p = m_position;
    if (!IsVertical())
    {
        if (bw <= 0)
            return;
        // The ring's part up to the newest column goes to the right edge, the older rest to its
        // left. With p = 49 of 200 columns and a width of 400, columns 0 to 49 fill x from 300 to
        // 400 and columns 50 to 199 fill 0 to 300.
        const int o = int(std::trunc(double(p + 1) * size.width / bw + 0.5));
        if (bh > 0)
            Graphics::DrawImageRect(surface, *m_bitmap, Core::C2DRectangle(0, 0, p + 1, bh),
                                    Core::C2DRectangle(size.width - o, 0, o, size.height), Graphics::kFilterBilinear,
                                    m_opacity);
        if (bw - p - 1 > 0 && bh > 0)
            Graphics::DrawImageRect(surface, *m_bitmap, Core::C2DRectangle(p + 1, 0, bw - p - 1, bh),
                                    Core::C2DRectangle(0, 0, size.width - o, size.height), Graphics::kFilterBilinear,
                                    m_opacity);
    }
    else
    {
        if (bh <= 0)
            return;
        const int o = int(std::trunc(double(p + 1) * size.height / bh + 0.5));
        if (bw > 0)
            Graphics::DrawImageRect(surface, *m_bitmap, Core::C2DRectangle(0, 0, bw, p + 1),
                                    Core::C2DRectangle(0, size.height - o, size.width, o), Graphics::kFilterBilinear,
                                    m_opacity);
        if (bh - p - 1 > 0 && bw > 0)
            Graphics::DrawImageRect(surface, *m_bitmap, Core::C2DRectangle(0, p + 1, bw, bh - p - 1),
                                    Core::C2DRectangle(0, 0, size.width, size.height - o), Graphics::kFilterBilinear,
                                    m_opacity);
    }
}

CGUICurveOverTimeColorMap::CGUICurveOverTimeColorMap(System::ITimerProvider* timers, const IConstCaptureCurve* curve)
    : m_viewer(curve), m_drawer(m_viewer), m_timers(timers)
{
    SetMouseSensitive(false);
    AttachToContainer();
    SetTimerPeriod(50);
}

CGUICurveOverTimeColorMap::~CGUICurveOverTimeColorMap()
{
    DetachFromContainer();
    // The tick is bound to m_drawer, so it has to leave the timer provider before the members are
    // destroyed.
    if (m_timers && m_tick)
        m_timers->RemoveTimer(m_tick, true);
}

void CGUICurveOverTimeColorMap::SetTimerPeriod(int milliseconds)
{
    m_period = milliseconds;
    if (!m_timers)
        return;
    // The old tick is removed first, or two timers would drive the same drawer. Without a timer
    // provider only the period is stored and no tick exists.
    if (m_tick)
        m_timers->RemoveTimer(m_tick, true);
    m_tick = new CTick(m_drawer);
    m_timers->AddTimer(m_period, m_tick);
}

} // namespace Orrin::DataModel::GUIWidgets
