// Places a light widget in a layout tree. The cell's own size comes from the
// widget (divided by the cell's global scaling); arranging moves the widget
// to the cell's origin plus its offset, sizes it, scaled back up, and shows
// or hides it with the cell. Child cells are arranged in the widget's own
// coordinates, so their widgets are children of this cell's widget. A widget
// that changes its own size is followed by the cell, while the sizes the cell
// gives the widget do not feed back.
#pragma once

#include "gui/layout/widget_cell_base.h"
#include "gui/light_widget.h"

namespace Orrin::GUI {

class CLightWidgetLayoutCell : public TWidgetCellBase<ILightWidget>
{
public:
    CLightWidgetLayoutCell(ILightWidget& widget, int hMargin, int vMargin, int spacing, int type);

    void Measure() override;
    void UpdateVisibility() override;
    void ArrangeAt(const Geometry::Point& origin, const Core::C2DPoint& position) override;

    virtual void SetWidgetVisible(bool visible);

    // The widget's own size changes become the cell's fixed size (skin
    // "enable_resize"), also over explicitly given dimensions.
    void SetResizeEnabled(bool enabled) { m_resizeEnabled = enabled; }
    bool IsResizeEnabled() const { return m_resizeEnabled; }

private:
    void OnWidgetSizeChanged() override;
    void ShowWidget(bool show);

    bool m_resizeEnabled = false;
};

} // namespace Orrin::GUI
