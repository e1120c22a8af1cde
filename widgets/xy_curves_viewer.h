// XY_CURVES_GRAPH: a parametric figure of two curves sampled at the same t
// from 0 to 1, one giving the horizontal and one the vertical coordinate
// (a Lissajous figure, a transfer characteristic), as dots or as connected
// segments. Display only.
#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/command.h"
#include "core/events/event_provider.h"
#include "datamodel/objects/curve_viewer.h"
#include "graphics/2d_graphics_base.h"
#include "gui/light_widget.h"

namespace Orrin::DataModel::GUIWidgets {

class CXYCurvesGraphics : public Graphics::C2DGraphicsBase
{
public:
    // Most points one drawing takes: the count is the skin's.
    static constexpr int kMaxPositions = 65536;

    // Neither viewer is owned; both must outlive the graphics.
    CXYCurvesGraphics(Controls::ICurveViewer& xViewer, Controls::ICurveViewer& yViewer);
    ~CXYCurvesGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return true; }
    bool SetOpacity(double opacity) override
    {
        m_opacity = opacity;
        return true;
    }
    bool IsTransparent() override { return true; }

    void SetColor(const Core::CColor& color);
    void SetPenStyle(int style);
    // 1: connected segments; any other value: dots.
    void SetGraphStyle(int style);
    int GetGraphStyle() const { return m_graphStyle; }
    void SetPositionsCount(int count);
    int GetPositionsCount() const { return m_positionsCount; }
    void SetAntiAlias(bool antiAlias);
    bool GetAntiAlias() const { return m_antiAlias; }
    // 0 is ignored.
    void SetAntiAliasMode(int mode);
    void SetLineWidth(double width);

    // How far the zoomed figure exceeds the view, in pixels (scroll bars).
    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() { return m_extraPixelsChangedEvent; }

private:
    using CListener = Core::TCommandListener<Core::TCommand<CXYCurvesGraphics>>;

    void InvalidateAll();
    void NotifyExtraPixels() { m_extraPixelsChangedEvent.Notify(); }

    Controls::ICurveViewer& m_xViewer;
    Controls::ICurveViewer& m_yViewer;
    Core::CColor m_color{0, 0, 0};
    int m_penStyle = 0;
    int m_graphStyle = 0;
    bool m_clampPositions = false;
    bool m_antiAlias = false;
    int m_antiAliasMode = 6;
    int m_positionsCount = 1024;
    double m_opacity = 1.0;
    double m_lineWidth = 1.0;
    Core::CEventProvider m_extraPixelsChangedEvent;
    CListener m_extraPixelsListener{&CXYCurvesGraphics::NotifyExtraPixels, this};
    CListener m_redrawListener{&CXYCurvesGraphics::InvalidateAll, this};
};

class CXYCurvesViewer : public GUI::CLightWidget
{
public:
    // Either curve may be null; neither is owned.
    CXYCurvesViewer(const IConstCaptureCurve* xCurve, const IConstCaptureCurve* yCurve);
    ~CXYCurvesViewer() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    CXYCurvesGraphics& GetCurvesGraphics() { return m_graphics; }
    Controls::CCurveViewer& GetXCurveViewer() { return m_xViewer; }
    Controls::CCurveViewer& GetYCurveViewer() { return m_yViewer; }

private:
    Controls::CCurveViewer m_xViewer;
    Controls::CCurveViewer m_yViewer;
    CXYCurvesGraphics m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets
