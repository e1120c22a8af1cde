/*
 * Attaches the widget to its container on construction and detaches it on destruction.
 */
#include "graphics/widgets/bitmap_light_widget.h"

namespace Orrin::GUI::LightWidgets {

CBitmapLightWidget::CBitmapLightWidget()
{
    AttachToContainer();
}

CBitmapLightWidget::~CBitmapLightWidget()
{
    DetachFromContainer();
}

} // namespace Orrin::GUI::LightWidgets
