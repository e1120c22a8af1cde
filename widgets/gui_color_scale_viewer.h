// COLOR_SCALE: a bar showing, along its length, the colour a colour map gives
// to each value of a parameter axis, from a low to a high colour through
// hue, saturation and value. Follows the axis's positions, response curve,
// scale and zoom, so that it can lie beside a colour map of the same axis.
// Display only.
#pragma once

#include "core/color.h"
#include "core/command.h"
#include "datamodel/values/param_viewer_config.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/dib_bitmap.h"
#include "graphics/hsv_color_range.h"
#include "gui/light_widget.h"

namespace Orrin::DataModel::GUIWidgets {

class CColorScaleGraphics : public Graphics::C2DGraphicsBase
{
public:
    // The longest ramp: the drawing layer takes no longer bitmap side.
    static constexpr int kMaxRampLength = 32767;

    // The axis is not owned and must outlive the graphics.
    explicit CColorScaleGraphics(Controls::IParamViewerConfig& axis);
    ~CColorScaleGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return true; }
    bool SetOpacity(double opacity) override
    {
        m_opacity = opacity;
        return true;
    }
    // Opaque only when it paints its whole area without translucency.
    bool IsTransparent() override;

    // Both redraw even when the colour is the one already set.
    void SetLowColor(const Core::CColor& color);
    void SetHighColor(const Core::CColor& color);
    // 1: low at the bottom, high at the top; else low at the left.
    void SetVertical(int vertical);
    int GetVertical() const { return m_vertical; }

private:
    using CListener = Core::TCommandListener<Core::TCommand<CColorScaleGraphics>>;

    void InvalidateAll();
    // Ramp pixels of the next drawing: one per position of a stepped axis,
    // one per pixel of a continuous one; 0 when nothing is drawn.
    int RampLength() const;

    Controls::IParamViewerConfig& m_axis;
    int m_vertical = 0;
    Graphics::CHSVColorRange m_colorRange;
    Graphics::CDIBBitmap m_ramp{Core::C2DSize(0, 0), 32};
    double m_opacity = 1.0;
    CListener m_updateListener{&CColorScaleGraphics::InvalidateAll, this};
};

class CGUIColorScaleViewer : public GUI::CLightWidget
{
public:
    CGUIColorScaleViewer();
    ~CGUIColorScaleViewer() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    CColorScaleGraphics& GetScaleGraphics() { return m_graphics; }
    Controls::CParamViewerConfig& GetAxisConfig() { return m_axis; }

private:
    Controls::CParamViewerConfig m_axis;
    CColorScaleGraphics m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets
