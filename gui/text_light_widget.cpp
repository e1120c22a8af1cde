/*
 * Sets up the drawer over the widget's own text, then joins the container.
 */
#include "gui/text_light_widget.h"

#include "gui/native_conversions.h"

namespace Orrin::GUI::LightWidgets {

CTextLightWidget::CTextLightWidget(bool transparent, bool automaticSize) : text(""), drawer(&text, automaticSize)
{
    drawer.SetSingleLine(transparent);
    drawer.SetBackgroundColor(ColorFromRGB(GetSystemColor(3)));
    drawer.SetTextColor(ColorFromRGB(GetSystemColor(0)));
    AttachToContainer();
}

CTextLightWidget::~CTextLightWidget()
{
    // Detaches while text and drawer still exist; members are destroyed after this body.
    DetachFromContainer();
}

} // namespace Orrin::GUI::LightWidgets
