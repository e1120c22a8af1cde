#include "gui/text_light_widget.h"

#include "gui/native_conversions.h"

namespace Orrin::GUI::LightWidgets {

namespace {

Core::CColor ToColor(uint32_t rgb)
{
    return Core::CColor(uint8_t(rgb & 0xFF), uint8_t((rgb >> 8) & 0xFF), uint8_t((rgb >> 16) & 0xFF));
}

} // namespace

CTextLightWidget::CTextLightWidget(bool transparent, bool automaticSize) : text(""), drawer(&text, automaticSize)
{
    drawer.SetSingleLine(transparent);
    drawer.SetBackgroundColor(ToColor(GetSystemColor(3)));
    drawer.SetTextColor(ToColor(GetSystemColor(0)));
    AttachToContainer();
}

CTextLightWidget::~CTextLightWidget()
{
    DetachFromContainer();
}

} // namespace Orrin::GUI::LightWidgets
