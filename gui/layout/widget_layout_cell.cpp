#include "gui/layout/widget_layout_cell.h"

#include <algorithm>

#include "graphics/bitmap_conversions.h"

namespace Orrin::GUI {

using Graphics::RoundToPixels;

CWidgetLayoutCell::CWidgetLayoutCell(IWidget& widget) : CWidgetLayoutCell(widget, 0, 0, 0, Layout::kVertical) {}

CWidgetLayoutCell::CWidgetLayoutCell(IWidget& widget, int hMargin, int vMargin, int spacing, int type)
    : CGroupLayoutCell(widget.GetSize(), hMargin, vMargin, spacing, type), m_widget(widget),
      m_widgetVisible(widget.IsVisible())
{
    // The size comes from the widget unless the skin makes a dimension
    // follow the children.
    m_fitWidth = false;
    m_fitHeight = false;
    // Layout starts enabled, so the widget is listened to from the start.
    m_sizeListener = new CSizeListener(&CWidgetLayoutCell::OnWidgetSizeChanged, this);
    m_widget.GetSizeChangedEventProvider().AddListener(m_sizeListener);
}

CWidgetLayoutCell::~CWidgetLayoutCell()
{
    if (m_sizeListener)
        m_widget.GetSizeChangedEventProvider().RemoveListener(m_sizeListener, true);
}

Core::C2DSize CWidgetLayoutCell::UnscaledWidgetSize() const
{
    const double scaling = GetGlobalScaling();
    if (!(scaling > 0))
        return Core::C2DSize();
    const Core::C2DSize size = m_widget.GetSize();
    return Core::C2DSize(RoundToPixels(size.width / scaling), RoundToPixels(size.height / scaling));
}

Core::C2DSize CWidgetLayoutCell::ScaledCellSize() const
{
    const double scaling = GetGlobalScaling();
    return Core::C2DSize(RoundToPixels(std::max(m_size.width, 0) * scaling),
                         RoundToPixels(std::max(m_size.height, 0) * scaling));
}

void CWidgetLayoutCell::ResizeWidget(const Core::C2DSize& size)
{
    const bool wasArranging = m_arranging;
    m_arranging = true;
    m_widget.SetSize(size);
    m_arranging = wasArranging;
}

void CWidgetLayoutCell::Measure()
{
    if (!(m_ownWidthSet && m_ownHeightSet)) {
        const Core::C2DSize size = UnscaledWidgetSize();
        if (!m_ownWidthSet)
            m_ownSize.width = size.width;
        if (!m_ownHeightSet)
            m_ownSize.height = size.height;
    }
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

void CWidgetLayoutCell::EnableLayout(bool enable, bool update)
{
    if (enable && !m_sizeListener) {
        m_sizeListener = new CSizeListener(&CWidgetLayoutCell::OnWidgetSizeChanged, this);
        m_widget.GetSizeChangedEventProvider().AddListener(m_sizeListener);
    } else if (!enable && m_sizeListener) {
        m_widget.GetSizeChangedEventProvider().RemoveListener(m_sizeListener, true);
    }
    CGroupLayoutCell::EnableLayout(enable, update);
}

// The dimensions are marked before the group lays out again: its measure
// would otherwise take the widget's size back over the value just given.
void CWidgetLayoutCell::SetOwnSize(const Core::C2DSize& size)
{
    m_ownWidthSet = true;
    m_ownHeightSet = true;
    CGroupLayoutCell::SetOwnSize(size);
}

void CWidgetLayoutCell::SetOwnWidth(int width)
{
    m_ownWidthSet = true;
    CGroupLayoutCell::SetOwnWidth(width);
}

void CWidgetLayoutCell::SetOwnHeight(int height)
{
    m_ownHeightSet = true;
    CGroupLayoutCell::SetOwnHeight(height);
}

void CWidgetLayoutCell::OnWidgetSizeChanged()
{
    if (m_ownWidthSet && m_ownHeightSet && !m_sizeFollowsWidget)
        return;
    Core::C2DSize size = UnscaledWidgetSize();
    if (m_sizeFollowsWidget) {
        if (m_arranging)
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
    if (m_arranging) {
        m_ownSize.width = size.width;
        return;
    }
    CGroupLayoutCell::SetOwnSize(size);
    if ((!m_options || m_options->GetFlex() == 0) && m_sizeDirty.IsDirty())
        Measure();
}

} // namespace Orrin::GUI
