// A light widget that only shows a graphics object it is given, owned or
// only referenced.
#pragma once

#include "core/ownership.h"
#include "core/graphics_2d.h"
#include "gui/light_widget.h"

namespace Orrin::GUI::LightWidgets {

class CGraphicsLightWidget : public CLightWidget
{
public:
    // With ownership 1 the widget deletes the graphics; with 0 it only
    // shows it, and the graphics must outlive the widget.
    CGraphicsLightWidget(Graphics::I2DGraphics* graphics, int ownership);
    ~CGraphicsLightWidget() override;

    Graphics::I2DGraphics* GetGraphics() override { return m_graphics.Get(); }
    const Graphics::I2DGraphics* GetGraphics() const override { return m_graphics.Get(); }

private:
    Core::TOwnership<Graphics::I2DGraphics> m_graphics;
};

} // namespace Orrin::GUI::LightWidgets
