// CURVE_GRAPH and CURVE_GRID: a curve of the model, f(x), drawn as a line, as
// bars or as a filled area within the ranges, scales and zoom of its two
// axes, horizontally or turned by a quarter; and a grid over the same axes.
// Display only.
#pragma once

#include "core/color.h"
#include "core/command.h"
#include "core/events/event_provider.h"
#include "datamodel/objects/curve_viewer.h"
#include "graphics/2d_graphics_base.h"
#include "gui/light_widget.h"
#include "widgets/gui_grid.h"

namespace Orrin::DataModel::GUIWidgets {

class CCurveGraphics : public Graphics::C2DGraphicsBase
{
public:
    // Most samples one drawing evaluates: the axes' counts are the skin's.
    static constexpr int kMaxSamples = 65536;

    // The viewer is not owned and must outlive the graphics.
    explicit CCurveGraphics(Controls::ICurveViewer& viewer);
    ~CCurveGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override
    {
        m_opacity = opacity;
        return true;
    }
    bool IsTransparent() override { return true; }

    void SetColor(const Core::CColor& color);
    const Core::CColor& GetColor() const { return m_color; }
    // Kept; lines stay plain.
    void SetPenStyle(int style);
    int GetPenStyle() const { return m_penStyle; }
    // 0 curve, 1 bars, 2 filled down (up) to the y axis's default; any other
    // value draws nothing.
    void SetGraphStyle(int style);
    int GetGraphStyle() const { return m_graphStyle; }
    // Samples per pixel of a continuous x axis.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return m_sampleRate; }
    void SetAntiAlias(bool antiAlias);
    bool IsAntiAlias() const { return m_antiAlias; }
    // The drawing layer's value while anti-alias is on: 6 best, 4 fast.
    void SetAntiAliasMode(int mode);
    int GetAntiAliasMode() const { return m_antiAliasMode; }
    void SetLineWidth(double width);
    double GetLineWidth() const { return m_lineWidth; }

    // (axis zoom - 1) × width (height), whatever the orientation.
    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() { return m_extraPixelsChangedEvent; }

private:
    class CSampler;
    using CListener = Core::TCommandListener<Core::TCommand<CCurveGraphics>>;

    void InvalidateAll();
    void NotifyExtraPixels() { m_extraPixelsChangedEvent.Notify(); }
    template <typename T>
    void Store(T& field, const T& value);
    // The samples between x - step and x + width + step of the clip, along
    // the x axis; at most kMaxSamples.
    void DrawCurve(Graphics::IDrawSurface& surface, const CSampler& sampler, double x, double width, bool filled);
    void DrawBars(Graphics::IDrawSurface& surface, const CSampler& sampler, double x, double width);

    Controls::ICurveViewer& m_viewer;
    Core::CColor m_color{0, 0, 0};
    int m_penStyle = 0;
    int m_graphStyle = 0;
    Core::CEventProvider m_extraPixelsChangedEvent;
    float m_sampleRate = 1.0f;
    double m_opacity = 1.0;
    bool m_antiAlias = false;
    int m_antiAliasMode = 6;
    double m_lineWidth = 1.0;
    CListener m_updateListener{&CCurveGraphics::InvalidateAll, this};
    CListener m_relayListener{&CCurveGraphics::NotifyExtraPixels, this};
};

class CGUICurveViewer : public GUI::CLightWidget
{
public:
    CGUICurveViewer();
    ~CGUICurveViewer() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    CCurveGraphics& GetCurveGraphics() { return m_graphics; }
    Controls::CCurveViewer& GetViewer() { return m_viewer; }

private:
    Controls::CCurveViewer m_viewer;
    CCurveGraphics m_graphics;
};

// The grid of a curve's axes; always drawn with x across, whatever the
// viewer's orientation.
class CGUICurveGridViewer : public GUI::CLightWidget
{
public:
    CGUICurveGridViewer();
    ~CGUICurveGridViewer() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    CGridGraphics& GetGridGraphics() { return m_graphics; }
    Controls::CCurveViewer& GetViewer() { return m_viewer; }

private:
    Controls::CCurveViewer m_viewer;
    CGridGraphics m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets
