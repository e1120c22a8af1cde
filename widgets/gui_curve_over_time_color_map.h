// CURVE_OVER_TIME_COLOR_MAP: how a curve changes over time, like a
// spectrogram. Every timer tick samples the curve across its x range and
// turns each sample into a colour; the samples form columns (rows) of a
// history image used as a ring, the newest at the right (bottom) edge, older
// ones falling off after the duration. Columns due between ticks are filled
// by interpolation between the previous and the newest samples. Main thread
// only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/color.h"
#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/system/precise_cpu_watch.h"
#include "core/system/timer_provider.h"
#include "datamodel/objects/curve_viewer.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/dib_bitmap.h"
#include "graphics/hsv_color_range.h"
#include "gui/light_widget.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUICurveOverTimeColorMapDrawer : public Graphics::C2DGraphicsBase
{
public:
    // Most history columns and most rows: the size, the sample rate and the
    // x axis's positions would otherwise size the bitmap without bound.
    static constexpr int kMaxSamples = 4096;

    // The viewer is not owned and must outlive the drawer.
    explicit CGUICurveOverTimeColorMapDrawer(Controls::ICurveViewer& viewer);
    ~CGUICurveOverTimeColorMapDrawer() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return true; }
    bool SetOpacity(double opacity) override
    {
        m_opacity = opacity;
        return true;
    }
    // Columns not yet written are transparent: what lies beneath must be
    // painted.
    bool IsTransparent() override { return true; }

    // The history keeps its colours.
    void SetLowColor(const Core::CColor& color);
    void SetHighColor(const Core::CColor& color);
    // History pixels per widget pixel.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return m_sampleRate; }
    // Stored and announced only.
    void SetAntiAlias(bool antiAlias);
    bool GetAntiAlias() const { return m_antiAlias; }
    // 0: time runs along x; 1: along y. Starts a new history.
    void SetOrientation(int orientation);
    int GetOrientation() const { return m_orientation; }
    // Milliseconds the whole history covers. Starts a new history.
    void SetDuration(int milliseconds);
    int GetDuration() const { return m_duration; }
    // Resuming starts a new history.
    void SetPaused(bool paused);
    bool IsPaused() const { return !m_running; }

    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() { return m_extraPixelsChangedEvent; }
    Core::IEventProvider& GetAppearanceChangedEvent() { return m_appearanceChangedEvent; }

    // One tick of the history's clock.
    void OnTimer();

    // The history in use (time along the orientation, then samples) and the
    // ring index of the newest column (row), -1 while empty.
    Core::C2DSize GetHistorySize() const { return m_historySize; }
    int GetWritePosition() const { return m_position; }
    // ARGB of a history pixel at (column, row) of the bitmap; 0 outside.
    uint32_t GetHistoryPixel(int column, int row) const;

private:
    using CListener = Core::TCommandListener<Core::TCommand<CGUICurveOverTimeColorMapDrawer>>;

    void InvalidateAll();
    void NotifyExtraPixels() { m_extraPixelsChangedEvent.Notify(); }
    void ResetHistory();
    void UpdateHistorySize();
    void AddSamples();
    bool IsVertical() const { return m_orientation == 1; }
    // Time count and samples in use, whatever the orientation.
    int TimeCount() const { return IsVertical() ? m_historySize.height : m_historySize.width; }
    int SampleCount() const { return IsVertical() ? m_historySize.width : m_historySize.height; }
    void SetPixel(int time, int sample, double value);
    int ToHistoryCount(int pixels) const;

    Controls::ICurveViewer& m_viewer;
    Core::CColor m_lowColor{0, 0, 0};
    Core::CColor m_highColor{255, 255, 255};
    Core::CEventProvider m_appearanceChangedEvent;
    Core::CEventProvider m_extraPixelsChangedEvent;
    float m_sampleRate = 1.0f;
    bool m_antiAlias = false;
    double m_opacity = 1.0;
    CListener m_extraPixelsListener{&CGUICurveOverTimeColorMapDrawer::NotifyExtraPixels, this};
    Graphics::CHSVColorRange m_colorRange;
    int m_orientation = 0;
    int m_duration = 5000;
    bool m_running = true;
    System::CPreciseCPUWatch m_watch;
    double m_consumed = 0.0;
    int m_position = -1;
    std::unique_ptr<Graphics::CDIBBitmap> m_bitmap;
    Core::C2DSize m_historySize;
    int m_toggle = 0;
    // Per sample position: the newest and the previous normalised values,
    // slot m_toggle holding the newest.
    std::vector<std::array<double, 2>> m_samples;
};

class CGUICurveOverTimeColorMap : public GUI::CLightWidget
{
public:
    // The timer provider is not owned; the curve may be null (the skin binds
    // one later).
    CGUICurveOverTimeColorMap(System::ITimerProvider* timers, const IConstCaptureCurve* curve = nullptr);
    ~CGUICurveOverTimeColorMap() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_drawer; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_drawer; }
    CGUICurveOverTimeColorMapDrawer& GetDrawer() { return m_drawer; }
    Controls::CCurveViewer& GetViewer() { return m_viewer; }

private:
    class CTick : public Core::ICommand
    {
    public:
        explicit CTick(CGUICurveOverTimeColorMapDrawer& drawer) : m_drawer(drawer) {}
        void Execute() override { m_drawer.OnTimer(); }

    private:
        CGUICurveOverTimeColorMapDrawer& m_drawer;
    };

    void SetTimerPeriod(int milliseconds);

    Controls::CCurveViewer m_viewer;
    CGUICurveOverTimeColorMapDrawer m_drawer;
    System::ITimerProvider* m_timers; // not owned
    Core::ICommand* m_tick = nullptr; // the provider deletes it
    int m_period = 0;
};

} // namespace Orrin::DataModel::GUIWidgets
