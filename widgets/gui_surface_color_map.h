// SURFACE_COLORMAP_2DPLOT: a surface z = f(x, y) as a colour map. The plane
// of the two inputs fills the widget; each sample's output picks a colour
// between a low and a high colour (interpolated in hue, saturation and
// value). The samples are computed into a bitmap at a resolution of their
// own and drawn stretched over the widget. Display only.
#pragma once

#include "core/color.h"
#include "core/command.h"
#include "core/events/event_provider.h"
#include "datamodel/values/surface_viewer.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/dib_bitmap.h"
#include "graphics/hsv_color_range.h"
#include "gui/light_widget.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUISurfaceColorMapDrawer : public Graphics::C2DGraphicsBase
{
public:
    // Most samples along one axis: a skin's count or sample rate would
    // otherwise size the bitmap and the evaluations without bound.
    static constexpr int kMaxSamples = 4096;

    // The viewer is not owned and must outlive the drawer.
    explicit CGUISurfaceColorMapDrawer(Controls::ISurfaceViewer& viewer);
    ~CGUISurfaceColorMapDrawer() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return true; }
    bool SetOpacity(double opacity) override
    {
        m_opacity = opacity;
        return true;
    }
    // A count of 0 draws nothing, and an opacity below 1 lets through.
    bool IsTransparent() override { return true; }

    void SetLowColor(const Core::CColor& color);
    const Core::CColor& GetLowColor() const { return m_lowColor; }
    void SetHighColor(const Core::CColor& color);
    const Core::CColor& GetHighColor() const { return m_highColor; }
    // Samples per pixel where an axis has no positions count.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return m_sampleRate; }
    // Stored and announced only.
    void SetAntiAlias(bool antiAlias);
    bool GetAntiAlias() const { return m_antiAlias; }
    // 1: the surface's x runs upward and y across.
    void SetTransposed(int transposed);
    int GetTransposed() const { return m_transposed; }

    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() { return m_extraPixelsChangedEvent; }
    Core::IEventProvider& GetSettingsChangedEvent() { return m_settingsChangedEvent; }

private:
    using CListener = Core::TCommandListener<Core::TCommand<CGUISurfaceColorMapDrawer>>;

    void InvalidateAll();
    void NotifyExtraPixels() { m_extraPixelsChangedEvent.Notify(); }
    int SampleCount(const Controls::IParamViewerConfig& axis, int pixels) const;

    Controls::ISurfaceViewer& m_viewer;
    Core::CColor m_lowColor{0, 0, 0};
    Core::CColor m_highColor{255, 255, 255};
    Graphics::CHSVColorRange m_colorRange;
    float m_sampleRate = 1.0f;
    bool m_antiAlias = false;
    int m_transposed = 0;
    double m_opacity = 1.0;
    Graphics::CDIBBitmap m_bitmap{Core::C2DSize(0, 0), 32};
    Core::CEventProvider m_settingsChangedEvent;
    Core::CEventProvider m_extraPixelsChangedEvent;
    CListener m_extraPixelsListener{&CGUISurfaceColorMapDrawer::NotifyExtraPixels, this};
    CListener m_redrawListener{&CGUISurfaceColorMapDrawer::InvalidateAll, this};
};

class CGUISurfaceColorMap : public GUI::CLightWidget
{
public:
    // The surface may be null (the skin connects one later); not owned.
    explicit CGUISurfaceColorMap(const IConstCaptureSurface* surface = nullptr);
    ~CGUISurfaceColorMap() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_drawer; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_drawer; }
    CGUISurfaceColorMapDrawer& GetDrawer() { return m_drawer; }
    Controls::CSurfaceViewer& GetViewer() { return m_viewer; }

private:
    Controls::CSurfaceViewer m_viewer;
    CGUISurfaceColorMapDrawer m_drawer;
};

} // namespace Orrin::DataModel::GUIWidgets
