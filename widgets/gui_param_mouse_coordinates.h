// An invisible pad whose x and y parameters follow the mouse while it moves
// over it, without any click: the left column is x 0, the right column 1,
// the bottom row y 0, the top row 1. No edit gesture is opened; a pad one
// pixel wide (or high) leaves that axis alone.
#pragma once

#include "datamodel/values/param_control.h"
#include "graphics/2d_empty_graphics.h"
#include "gui/light_widget.h"
#include "gui/mouse_target.h"

namespace Orrin::DataModel::GUIWidgets {

class CMouseCoordinatesMouseControl : public GUI::CMouseTarget
{
public:
    // Nothing is owned; the graphics' size is the pad.
    CMouseCoordinatesMouseControl(GUI::IMouseTarget* wrapped, Graphics::I2DGraphics& graphics,
                                  Controls::IParamControl& x, Controls::IParamControl& y);

    void OnMouseMove(const GUI::IMouseEvent& event) override;

protected:
    // Sets x and y from a point inside the pad; outside nothing.
    void Follow(const GUI::IMouseEvent& event);
    Graphics::I2DGraphics& GetPadGraphics() { return m_graphics; }
    Controls::IParamControl& GetXControl() { return m_x; }
    Controls::IParamControl& GetYControl() { return m_y; }

private:
    Graphics::I2DGraphics& m_graphics;
    Controls::IParamControl& m_x;
    Controls::IParamControl& m_y;
};

class CGUIParamMouseCoordinates : public GUI::CLightWidget
{
public:
    CGUIParamMouseCoordinates(ICaptureParam* x, ICaptureParam* y);
    ~CGUIParamMouseCoordinates() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseControl; }
    Controls::CParamControl& GetXControl() { return m_x; }
    Controls::CParamControl& GetYControl() { return m_y; }

private:
    Controls::CParamControl m_x;
    Controls::CParamControl m_y;
    Graphics::C2DEmptyGraphics m_graphics{true, true};
    CMouseCoordinatesMouseControl m_mouseControl;
};

} // namespace Orrin::DataModel::GUIWidgets
