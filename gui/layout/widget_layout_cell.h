// Places a native widget in a layout tree. The cell's own size comes from
// the widget (divided by the cell's global scaling); arranging moves and
// resizes the widget's view, scaled back up, and shows or hides it with the
// cell. Child cells are laid out inside the widget, in its coordinates. The
// cell listens to the widget's size so that a widget resized from outside
// is measured again, while its own resizing does not feed back.
#pragma once

#include "core/command.h"
#include "gui/layout/group_layout_cell.h"
#include "gui/widget.h"

namespace Orrin::GUI {

class CWidgetLayoutCell : public Layout::CGroupLayoutCell
{
public:
    explicit CWidgetLayoutCell(IWidget& widget);
    CWidgetLayoutCell(IWidget& widget, int hMargin, int vMargin, int spacing, int type);
    // Never deletes the widget.
    ~CWidgetLayoutCell() override;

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

    // Kept for the creating element; the cell does not use it.
    void SetOwner(void* owner) { m_owner = owner; }
    void* GetOwner() const { return m_owner; }
    // The widget's size becomes the cell's fixed size (skin "enable_resize").
    void SetSizeFollowsWidget(bool follows) { m_sizeFollowsWidget = follows; }
    bool GetSizeFollowsWidget() const { return m_sizeFollowsWidget; }
    void SetApplyPosition(bool apply) { m_applyPosition = apply; }
    void SetApplyVisibility(bool apply) { m_applyVisibility = apply; }
    IWidget& GetWidget() const { return m_widget; }

private:
    using CSizeListener = Core::TCommandListener<Core::TCommand<CWidgetLayoutCell>>;

    void OnWidgetSizeChanged();
    void ApplyVisibility();
    // The widget's size in the cell's units; (0, 0) without a positive scaling.
    Core::C2DSize UnscaledWidgetSize() const;
    Core::C2DSize ScaledCellSize() const;
    void ResizeWidget(const Core::C2DSize& size);

    bool m_sizeFollowsWidget = false;
    bool m_applyPosition = true;
    bool m_applyVisibility = true;
    Core::INotify* m_sizeListener = nullptr;
    IWidget& m_widget;
    void* m_owner = nullptr;
    bool m_ownWidthSet = false;
    bool m_ownHeightSet = false;
    bool m_widgetVisible;
    bool m_arranging = false;
};

} // namespace Orrin::GUI
