#include "gui/layout/widget_layout_cell.h"

#include "graphics/bitmap_conversions.h"

namespace Orrin::GUI {

using Graphics::RoundToPixels;

CWidgetLayoutCell::CWidgetLayoutCell(IWidget& widget) : CWidgetLayoutCell(widget, 0, 0, 0, Layout::kVertical) {}

CWidgetLayoutCell::CWidgetLayoutCell(IWidget& widget, int hMargin, int vMargin, int spacing, int type)
    : TWidgetCellBase(widget, hMargin, vMargin, spacing, type)
{
}

void CWidgetLayoutCell::Measure()
{
    TakeWidgetSize();
    if (!m_sizeDirty.IsDirty())
        return;
    MeasureContent(true);
    Core::C2DSize size = m_contentSize;
    // A dimension that fits the children also needs the widget's frame
    // around its content area.
    const Core::C2DSize frame(m_widget.GetSize().width - m_widget.GetClientSize().width,
                              m_widget.GetSize().height - m_widget.GetClientSize().height);
    const double scaling = GetGlobalScaling();
    if (m_fitWidth && scaling > 0)
        size.width += RoundToPixels(frame.width / scaling);
    else if (!m_fitWidth)
        size.width = m_ownSize.width;
    if (m_fitHeight && scaling > 0)
        size.height += RoundToPixels(frame.height / scaling);
    else if (!m_fitHeight)
        size.height = m_ownSize.height;
    SetSize(size);
    m_sizeDirty.ClearDirty();
}

void CWidgetLayoutCell::ApplyVisibility()
{
    if (m_applyVisibility)
        m_widget.SetVisible(m_widgetVisible && IsDisplayedInTree());
}

void CWidgetLayoutCell::UpdateVisibility()
{
    ApplyVisibility();
    CGroupLayoutCell::UpdateVisibility();
}

void CWidgetLayoutCell::SetWidgetVisible(bool visible)
{
    m_widgetVisible = visible;
    ApplyVisibility();
}

void CWidgetLayoutCell::ArrangeAt(const Geometry::Point& origin, const Core::C2DPoint& position)
{
    ApplyVisibility();
    if (!IsDisplayedInTree()) {
        CGroupLayoutCell::ArrangeAt(origin, position);
        return;
    }
    SetPosition(position, false);
    // The origin a group hands its child already holds the child's position
    // (scaled by the group): it is where the widget goes, in the coordinates
    // of the view the tree is laid out in.
    if (m_applyPosition)
        m_widget.SetPosition(Core::C2DPoint(RoundToPixels(origin.x), RoundToPixels(origin.y)));
    ResizeWidget(ScaledCellSize());
    // The children are placed in the widget's own coordinates.
    CGroupLayoutCell::ArrangeAt(Geometry::Point(0.0, 0.0), position);
    m_origin = origin;
}

void CWidgetLayoutCell::OnWidgetSizeChanged()
{
    if (m_ownWidthSet && m_ownHeightSet && !m_sizeFollowsWidget)
        return;
    Core::C2DSize size = UnscaledWidgetSize();
    if (m_sizeFollowsWidget) {
        if (m_updatingWidget)
            return;
        SetFixedSize(size);
        // The cell's limits bind the widget too.
        const Core::C2DSize bound = ScaledCellSize();
        if (bound != m_widget.GetSize())
            ResizeWidget(bound);
        return;
    }
    if (m_ownWidthSet)
        size.width = m_ownSize.width;
    if (m_ownHeightSet)
        size.height = m_ownSize.height;
    if (m_updatingWidget) {
        m_ownSize.width = size.width;
        return;
    }
    CGroupLayoutCell::SetOwnSize(size);
    if ((!m_options || m_options->GetFlex() == 0) && m_sizeDirty.IsDirty())
        Measure();
}

} // namespace Orrin::GUI
