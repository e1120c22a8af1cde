#include "gui/layout/light_widget_layout_cell.h"

#include "graphics/bitmap_conversions.h"

namespace Orrin::GUI {

using Graphics::RoundToPixels;

CLightWidgetLayoutCell::CLightWidgetLayoutCell(ILightWidget& widget, int hMargin, int vMargin, int spacing, int type)
    : TWidgetCellBase(widget, hMargin, vMargin, spacing, type)
{
}

void CLightWidgetLayoutCell::ShowWidget(bool show)
{
    m_widget.SetVisible(show);
}

void CLightWidgetLayoutCell::Measure()
{
    TakeWidgetSize();
    CGroupLayoutCell::Measure();
}

void CLightWidgetLayoutCell::UpdateVisibility()
{
    ShowWidget(m_widgetVisible && IsDisplayedInTree());
    CGroupLayoutCell::UpdateVisibility();
}

void CLightWidgetLayoutCell::SetWidgetVisible(bool visible)
{
    m_widgetVisible = visible;
    ShowWidget(visible && IsDisplayedInTree());
}

void CLightWidgetLayoutCell::ArrangeAt(const Geometry::Point& origin, const Core::C2DPoint& position)
{
    if (!IsDisplayedInTree()) {
        ShowWidget(false);
        // The group places every child at (0, 0) and keeps its own origin.
        CGroupLayoutCell::ArrangeAt(origin, position);
        return;
    }
    ShowWidget(m_widgetVisible);
    SetPosition(position, true);
    const double own = GetScaling();
    const double ratio = own == 0 ? 1.0 : GetGlobalScaling() / own;
    const Geometry::Point shift(m_offset.x * ratio, m_offset.y * ratio);
    m_widget.SetPosition(Core::C2DPoint(RoundToPixels(origin.x + shift.x), RoundToPixels(origin.y + shift.y)));
    ResizeWidget(ScaledCellSize());
    // The widget already moved by the offset, which the group adds to its
    // children's origins again: taking it off here leaves them relative to
    // the widget.
    CGroupLayoutCell::ArrangeAt(Geometry::Point(-shift.x, -shift.y), position);
    m_origin = origin;
}

void CLightWidgetLayoutCell::OnWidgetSizeChanged()
{
    if (m_ownWidthSet && m_ownHeightSet && !m_resizeEnabled)
        return;
    if (m_resizeEnabled) {
        if (m_updatingWidget)
            return;
        SetFixedSize(UnscaledWidgetSize());
        // The cell's limits bind the widget too.
        const Core::C2DSize bound = ScaledCellSize();
        if (bound != m_widget.GetSize())
            ResizeWidget(bound);
        return;
    }
    Core::C2DSize size = UnscaledWidgetSize();
    if (m_ownWidthSet)
        size.width = m_ownSize.width;
    if (m_ownHeightSet)
        size.height = m_ownSize.height;
    if (m_updatingWidget) {
        m_ownSize = size;
        return;
    }
    // The group's setter: the widget keeps setting these dimensions.
    CGroupLayoutCell::SetOwnSize(size);
    if ((!m_options || m_options->GetFlex() == 0) && m_sizeDirty.IsDirty())
        Measure();
    const Core::C2DSize bound = ScaledCellSize();
    if (bound != m_widget.GetSize())
        ResizeWidget(bound);
}

} // namespace Orrin::GUI
