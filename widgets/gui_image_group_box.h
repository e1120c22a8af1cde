// The widget of IMAGE_GROUP_BOX: a nine-piece image frame around the widgets
// it contains. The frame itself never takes the mouse.
#pragma once

#include "gui/light_widget.h"
#include "widgets/image_group_box_graphics.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUIImageGroupBox : public GUI::CLightWidget
{
public:
    CGUIImageGroupBox();
    ~CGUIImageGroupBox() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    CImageGroupBoxGraphics& GetGroupBoxGraphics() { return m_graphics; }

private:
    CImageGroupBoxGraphics m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets
