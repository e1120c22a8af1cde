// The light widget that shows a text: it owns the text as a model value and
// draws it with a text drawer. Owners set the text through `text` and the
// look through `drawer`.
#pragma once

#include "datamodel/objects/capture_text.h"
#include "graphics/text_drawer.h"
#include "gui/light_widget.h"

namespace Orrin::GUI::LightWidgets {

class CTextLightWidget : public CLightWidget
{
public:
    // Not transparent: the control background colour fills the widget
    // behind its text.
    CTextLightWidget(bool transparent, bool automaticSize);
    ~CTextLightWidget() override;

    Graphics::I2DGraphics* GetGraphics() override { return &drawer; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &drawer; }

    DataModel::CCaptureText text;
    Graphics::CTextDrawer drawer;
};

} // namespace Orrin::GUI::LightWidgets
