/*
 * Holds the given graphics, as owner only when `ownership` is exactly 1, and attaches and detaches
 * the widget over its lifetime.
 */
#include "graphics/widgets/graphics_light_widget.h"

namespace Orrin::GUI::LightWidgets {

CGraphicsLightWidget::CGraphicsLightWidget(Graphics::I2DGraphics* graphics, int ownership)
    : m_graphics(graphics, ownership == 1)
{
    AttachToContainer();
}

CGraphicsLightWidget::~CGraphicsLightWidget()
{
    DetachFromContainer();
}

} // namespace Orrin::GUI::LightWidgets
