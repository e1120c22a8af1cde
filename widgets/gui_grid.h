// GRID and CURVE_GRID: the grid lines of one or two axes. Main lines at
// every position step, counted outwards from the position of the default
// value (the origin), subdivision lines between them, and one origin line
// per axis in a style of its own. Display only.
#pragma once

#include "core/color.h"
#include "core/command.h"
#include "core/events/event_provider.h"
#include "datamodel/values/param_viewer_config.h"
#include "graphics/2d_graphics_base.h"
#include "gui/light_widget.h"

namespace Orrin::DataModel::GUIWidgets {

class CGridGraphics : public Graphics::C2DGraphicsBase
{
public:
    // Neither axis is owned; both must outlive the graphics.
    CGridGraphics(Controls::IParamViewerConfig& xAxis, Controls::IParamViewerConfig& yAxis);
    ~CGridGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return true; }
    bool SetOpacity(double opacity) override
    {
        m_opacity = opacity;
        return true;
    }
    bool IsTransparent() override { return true; }

    // The vertical lines (and the vertical origin line) follow the x axis.
    void SetShowXLines(bool show);
    bool GetShowXLines() const { return m_showXLines; }
    void SetShowYLines(bool show);
    bool GetShowYLines() const { return m_showYLines; }
    void SetColor(const Core::CColor& color);
    void SetOriginColor(const Core::CColor& color);
    void SetSubdivColor(const Core::CColor& color);
    // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot; lines stay plain.
    void SetPenStyle(int style);
    void SetOriginPenStyle(int style);
    void SetSubdivPenStyle(int style);
    int GetPenStyle() const { return m_main.penStyle; }
    int GetOriginPenStyle() const { return m_origin.penStyle; }
    int GetSubdivPenStyle() const { return m_subdiv.penStyle; }
    void SetLineWidth(double width);
    void SetOriginLineWidth(double width);
    void SetSubdivLineWidth(double width);
    double GetLineWidth() const { return m_main.width; }
    double GetOriginLineWidth() const { return m_origin.width; }
    double GetSubdivLineWidth() const { return m_subdiv.width; }
    const Core::CColor& GetColor() const { return m_main.color; }
    const Core::CColor& GetOriginColor() const { return m_origin.color; }
    const Core::CColor& GetSubdivColor() const { return m_subdiv.color; }
    // Lines between two main lines; negative counts draw none.
    void SetXSubdivCount(int count);
    int GetXSubdivCount() const { return m_xSubdivCount; }
    void SetYSubdivCount(int count);
    int GetYSubdivCount() const { return m_ySubdivCount; }

    // How far the zoomed grid exceeds the view, in pixels (scroll bars).
    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() { return m_extraPixelsChangedEvent; }

private:
    struct SStyle
    {
        Core::CColor color{0, 0, 0};
        int penStyle = 0;
        double width = 1.0;
    };
    enum EFamily
    {
        kMain,
        kSubdiv,
        kOrigin
    };
    class CLines;
    using CListener = Core::TCommandListener<Core::TCommand<CGridGraphics>>;

    void InvalidateAll();
    void NotifyExtraPixels() { m_extraPixelsChangedEvent.Notify(); }
    template <typename T>
    void Store(T& field, const T& value);

    Controls::IParamViewerConfig& m_xAxis;
    Controls::IParamViewerConfig& m_yAxis;
    bool m_showXLines = true;
    bool m_showYLines = true;
    SStyle m_main;
    SStyle m_origin;
    SStyle m_subdiv;
    int m_xSubdivCount = 0;
    int m_ySubdivCount = 0;
    double m_opacity = 1.0;
    Core::CEventProvider m_extraPixelsChangedEvent;
    CListener m_updateListener{&CGridGraphics::InvalidateAll, this};
    CListener m_relayListener{&CGridGraphics::NotifyExtraPixels, this};
};

class CGUIGrid : public GUI::CLightWidget
{
public:
    CGUIGrid();
    ~CGUIGrid() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    CGridGraphics& GetGridGraphics() { return m_graphics; }
    Controls::CParamViewerConfig& GetXAxisConfig() { return m_xAxis; }
    Controls::CParamViewerConfig& GetYAxisConfig() { return m_yAxis; }

private:
    Controls::CParamViewerConfig m_xAxis;
    Controls::CParamViewerConfig m_yAxis;
    CGridGraphics m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets
