#include "gui/layout/light_widget_layout_cell.h"

#include <algorithm>

#include "graphics/bitmap_conversions.h"

namespace Orrin::GUI {

using Graphics::RoundToPixels;

CLightWidgetLayoutCell::CLightWidgetLayoutCell(ILightWidget& widget, int hMargin, int vMargin, int spacing, int type)
    : CGroupLayoutCell(widget.GetSize(), hMargin, vMargin, spacing, type), m_widget(widget),
      m_widgetVisible(widget.IsVisible())
{
    // The size comes from the widget unless the skin makes a dimension
    // follow the children.
    m_fitWidth = false;
    m_fitHeight = false;
    // Layout starts enabled, so the widget is listened to from the start.
    m_sizeListener = new CSizeListener(&CLightWidgetLayoutCell::OnWidgetSizeChanged, this);
    m_widget.GetSizeChangedEventProvider().AddListener(m_sizeListener);
}

CLightWidgetLayoutCell::~CLightWidgetLayoutCell()
{
    if (m_sizeListener)
        m_widget.GetSizeChangedEventProvider().RemoveListener(m_sizeListener, true);
}

Core::C2DSize CLightWidgetLayoutCell::UnscaledWidgetSize() const
{
    const double scaling = GetGlobalScaling();
    if (!(scaling > 0))
        return Core::C2DSize();
    const Core::C2DSize size = m_widget.GetSize();
    return Core::C2DSize(RoundToPixels(size.width / scaling), RoundToPixels(size.height / scaling));
}

Core::C2DSize CLightWidgetLayoutCell::ScaledCellSize() const
{
    const double scaling = GetGlobalScaling();
    return Core::C2DSize(RoundToPixels(std::max(m_size.width, 0) * scaling),
                         RoundToPixels(std::max(m_size.height, 0) * scaling));
}

void CLightWidgetLayoutCell::ResizeWidget(const Core::C2DSize& size)
{
    const bool wasUpdating = m_updatingWidget;
    m_updatingWidget = true;
    m_widget.SetSize(size);
    m_updatingWidget = wasUpdating;
}

void CLightWidgetLayoutCell::ShowWidget(bool show)
{
    m_widget.SetVisible(show);
}

void CLightWidgetLayoutCell::Measure()
{
    if (!(m_ownWidthSet && m_ownHeightSet)) {
        const Core::C2DSize size = UnscaledWidgetSize();
        if (!m_ownWidthSet)
            m_ownSize.width = size.width;
        if (!m_ownHeightSet)
            m_ownSize.height = size.height;
    }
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

void CLightWidgetLayoutCell::EnableLayout(bool enable, bool update)
{
    if (enable && !m_sizeListener) {
        m_sizeListener = new CSizeListener(&CLightWidgetLayoutCell::OnWidgetSizeChanged, this);
        m_widget.GetSizeChangedEventProvider().AddListener(m_sizeListener);
    } else if (!enable && m_sizeListener) {
        m_widget.GetSizeChangedEventProvider().RemoveListener(m_sizeListener, true);
    }
    CGroupLayoutCell::EnableLayout(enable, update);
}

// The dimensions are marked before the group lays out again: its measure
// would otherwise take the widget's size back over the value just given.
void CLightWidgetLayoutCell::SetOwnSize(const Core::C2DSize& size)
{
    m_ownWidthSet = true;
    m_ownHeightSet = true;
    CGroupLayoutCell::SetOwnSize(size);
}

void CLightWidgetLayoutCell::SetOwnWidth(int width)
{
    m_ownWidthSet = true;
    CGroupLayoutCell::SetOwnWidth(width);
}

void CLightWidgetLayoutCell::SetOwnHeight(int height)
{
    m_ownHeightSet = true;
    CGroupLayoutCell::SetOwnHeight(height);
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
