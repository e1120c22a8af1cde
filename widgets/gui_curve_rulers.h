// The value scales of a curve graph: the labels of the curve's input (x)
// axis along a horizontal line, or of its output (y) axis along a vertical
// one, drawn by the ruler graphics over that axis's configuration.
#pragma once

#include "datamodel/objects/curve_viewer.h"
#include "gui/light_widget.h"
#include "widgets/gui_ruler.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUICurveRulerBase : public GUI::CLightWidget
{
public:
    ~CGUICurveRulerBase() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    CGUIRulerGraphics& GetRulerGraphics() { return m_graphics; }
    Controls::CCurveViewer& GetViewer() { return m_viewer; }

protected:
    // `vertical`: the y axis, labelled upward; else the x axis.
    explicit CGUICurveRulerBase(bool vertical);

private:
    Controls::CCurveViewer m_viewer;
    CGUIRulerGraphics m_graphics;
};

class CGUIXCurveRuler : public CGUICurveRulerBase
{
public:
    CGUIXCurveRuler() : CGUICurveRulerBase(false) {}
};

class CGUIYCurveRuler : public CGUICurveRulerBase
{
public:
    CGUIYCurveRuler() : CGUICurveRulerBase(true) {}
};

} // namespace Orrin::DataModel::GUIWidgets
