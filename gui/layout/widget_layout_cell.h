// Places a native widget in a layout tree. The cell's own size comes from
// the widget (divided by the cell's global scaling); arranging moves and
// resizes the widget's view, scaled back up, and shows or hides it with the
// cell. Child cells are laid out inside the widget, in its coordinates. The
// cell listens to the widget's size so that a widget resized from outside
// is measured again, while its own resizing does not feed back.
#pragma once

#include "gui/layout/widget_cell_base.h"
#include "gui/widget.h"

namespace Orrin::GUI {

class ILightWidget;

class CWidgetLayoutCell : public TWidgetCellBase<IWidget>
{
public:
    explicit CWidgetLayoutCell(IWidget& widget);
    CWidgetLayoutCell(IWidget& widget, int hMargin, int vMargin, int spacing, int type);

    void Measure() override;
    void UpdateVisibility() override;
    void ArrangeAt(const Geometry::Point& origin, const Core::C2DPoint& position) override;

    virtual void SetWidgetVisible(bool visible);

    // Kept for the creating element; the cell does not use it.
    void SetOwner(void* owner) { m_owner = owner; }
    void* GetOwner() const { return m_owner; }
    // The widget's size becomes the cell's fixed size (skin "enable_resize").
    void SetSizeFollowsWidget(bool follows) { m_sizeFollowsWidget = follows; }
    bool GetSizeFollowsWidget() const { return m_sizeFollowsWidget; }
    // The light widget that held the element when the widget was placed, and
    // the flag its placement handed in; kept for the layout, not used here.
    void SetLightParent(ILightWidget* parent) { m_lightParent = parent; }
    ILightWidget* GetLightParent() const { return m_lightParent; }
    void SetCellFlag(bool flag) { m_cellFlag = flag; }
    bool GetCellFlag() const { return m_cellFlag; }
    void SetApplyPosition(bool apply) { m_applyPosition = apply; }
    void SetApplyVisibility(bool apply) { m_applyVisibility = apply; }

private:
    void OnWidgetSizeChanged() override;
    void ApplyVisibility();

    bool m_sizeFollowsWidget = false;
    bool m_applyPosition = true;
    bool m_applyVisibility = true;
    void* m_owner = nullptr;
    ILightWidget* m_lightParent = nullptr;
    bool m_cellFlag = false;
};

} // namespace Orrin::GUI
