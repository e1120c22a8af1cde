// Places a light widget in a layout tree. The cell's own size comes from the
// widget (divided by the cell's global scaling); arranging moves the widget
// to the cell's origin plus its offset, sizes it, scaled back up, and shows
// or hides it with the cell. Child cells are arranged in the widget's own
// coordinates, so their widgets are children of this cell's widget. A widget
// that changes its own size is followed by the cell, while the sizes the cell
// gives the widget do not feed back.
#pragma once

#include "core/command.h"
#include "gui/layout/group_layout_cell.h"
#include "gui/light_widget.h"

namespace Orrin::GUI {

class CLightWidgetLayoutCell : public Layout::CGroupLayoutCell
{
public:
    CLightWidgetLayoutCell(ILightWidget& widget, int hMargin, int vMargin, int spacing, int type);
    // Never deletes the widget.
    ~CLightWidgetLayoutCell() override;
    CLightWidgetLayoutCell(const CLightWidgetLayoutCell&) = delete;
    CLightWidgetLayoutCell& operator=(const CLightWidgetLayoutCell&) = delete;

    void Measure() override;
    void UpdateVisibility() override;
    void ArrangeAt(const Geometry::Point& origin, const Core::C2DPoint& position) override;
    void EnableLayout(bool enable, bool update) override;
    // Also mark the dimensions as given, so the widget no longer sets them.
    void SetOwnSize(const Core::C2DSize& size) override;
    void SetOwnWidth(int width) override;
    void SetOwnHeight(int height) override;

    virtual void SetWidgetVisible(bool visible);
    virtual bool IsWidgetVisible() const { return m_widgetVisible; }

    // The widget's own size changes become the cell's fixed size (skin
    // "enable_resize"), also over explicitly given dimensions.
    void SetResizeEnabled(bool enabled) { m_resizeEnabled = enabled; }
    bool IsResizeEnabled() const { return m_resizeEnabled; }
    ILightWidget& GetWidget() const { return m_widget; }

private:
    using CSizeListener = Core::TCommandListener<Core::TCommand<CLightWidgetLayoutCell>>;

    void OnWidgetSizeChanged();
    void ShowWidget(bool show);
    // The widget's size in the cell's units; (0, 0) without a positive scaling.
    Core::C2DSize UnscaledWidgetSize() const;
    Core::C2DSize ScaledCellSize() const;
    void ResizeWidget(const Core::C2DSize& size);

    bool m_resizeEnabled = false;
    Core::INotify* m_sizeListener = nullptr;
    ILightWidget& m_widget;
    bool m_ownWidthSet = false;
    bool m_ownHeightSet = false;
    bool m_widgetVisible;
    bool m_updatingWidget = false;
};

} // namespace Orrin::GUI
