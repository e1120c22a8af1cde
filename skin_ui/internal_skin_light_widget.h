// The root light widget of a skin widget: it shows the skin's background
// through a wrapper that each load gives a new background, and turns right
// clicks anywhere on the skin into the skin's right-click command.
#pragma once

#include "gui/light_widget.h"
#include "skin_ui/graphics_wrapper.h"
#include "skin_ui/skin_widget_mouse_target.h"

namespace Orrin::AppEngine {

class CInternalSkinLightWidget : public GUI::CLightWidget
{
public:
    CInternalSkinLightWidget();
    ~CInternalSkinLightWidget() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseTarget; }

    GraphicsWrapper& GetGraphicsWrapper() { return m_graphics; }
    CSkinWidgetMouseTarget& GetSkinMouseTarget() { return m_mouseTarget; }

private:
    GraphicsWrapper m_graphics;
    CSkinWidgetMouseTarget m_mouseTarget;
};

} // namespace Orrin::AppEngine
