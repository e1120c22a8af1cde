// A light widget that shows one image through its own image graphics, which
// the owner fills (image, mode, snap edges) through GetImageGraphics.
#pragma once

#include "graphics/image_graphics.h"
#include "gui/light_widget.h"

namespace Orrin::GUI::LightWidgets {

class CBitmapLightWidget : public CLightWidget
{
public:
    CBitmapLightWidget();
    ~CBitmapLightWidget() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    Graphics::CImageGraphics& GetImageGraphics() { return m_graphics; }

private:
    Graphics::CImageGraphics m_graphics;
};

} // namespace Orrin::GUI::LightWidgets
