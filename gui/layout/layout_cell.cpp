/*
 * Holds one cell's size, position, display and scaling state and decides how far a change travels.
 * Changes to display, scaling, limits or offset mark the size or the position dirty; with the
 * layout switched off the mark stays until RunPendingUpdate picks it up. Unless a cell above holds
 * the layout, UpdateLayout measures first, then either passes the work to the parent, when the
 * cell's place there may change, or calls ArrangeAt with the origin and position it already has.
 * Size and position events are held back during that pass and compared with saved values at its
 * end.
 */
#include "gui/layout/layout_cell.h"

#include <climits>
#include <cmath>

namespace Orrin::Layout {

int TruncateToPixels(double value)
{
    const double truncated = std::trunc(value);
    // Written as a negated range test so that NaN, which fails both comparisons, also ends at 0.
    // Truncating first turns 2.9 into 2 and -2.9 into -2.
    if (!(truncated >= double(INT_MIN) && truncated <= double(INT_MAX)))
        return 0;
    return int(truncated);
}

CLayoutCell::CLayoutCell()
{
    // Starts dirty so that the first pending update is a full layout, even if nothing was changed
    // before it.
    m_sizeDirty.SetDirty();
}

int CLayoutCell::ClampWidth(int width) const
{
    // The minimum is applied last and wins over a smaller maximum: with maximum 50 and minimum 80,
    // a width of 60 becomes 50 and then 80. A limit of 0 is a real limit.
    if (m_maxSize.width >= 0 && width > m_maxSize.width)
        width = m_maxSize.width;
    if (m_minSize.width >= 0 && width < m_minSize.width)
        width = m_minSize.width;
    return width;
}

int CLayoutCell::ClampHeight(int height) const
{
    if (m_maxSize.height >= 0 && height > m_maxSize.height)
        height = m_maxSize.height;
    if (m_minSize.height >= 0 && height < m_minSize.height)
        height = m_minSize.height;
    return height;
}

Core::C2DSize CLayoutCell::Clamp(const Core::C2DSize& size) const
{
    return Core::C2DSize(ClampWidth(size.width), ClampHeight(size.height));
}

void CLayoutCell::SetSize(const Core::C2DSize& size)
{
    Core::C2DSize next = m_size;
    if (!m_fixedWidth)
        next.width = size.width;
    if (!m_fixedHeight)
        next.height = size.height;
    // Clamps the fixed dimensions too, so a limit set after a size was fixed still binds it here.
    next = Clamp(next);
    if (next == m_size)
        return;
    m_size = next;
    m_sizeDirty.SetDirty();
    m_sizeEvent.Notify();
}

void CLayoutCell::Arrange(const Geometry::Point& origin)
{
    Measure();
    ArrangeAt(origin, Core::C2DPoint(0, 0));
}

void CLayoutCell::Relayout()
{
    Arrange(m_origin);
}

ILayoutCell* CLayoutCell::GetParent() const
{
    return m_parent;
}

void CLayoutCell::SetParent(IGroupLayoutCell* parent, ILayoutOptions* options)
{
    m_parent = parent;
    m_options = options;
}

void CLayoutCell::RemoveFromParent()
{
    if (!m_parent)
        return;
    // The options live inside the parent's element, which goes away in RemoveCell, so the pointer
    // is dropped first. Passing false keeps this cell alive through the call.
    m_options = nullptr;
    IGroupLayoutCell* parent = m_parent;
    parent->RemoveCell(this, false);
    m_parent = nullptr;
}

void CLayoutCell::SetDisplay(bool display)
{
    if (display == m_display)
        return;
    m_display = display;
    // Hiding or showing need not change the size, so the flag is what makes UpdateLayout go to the
    // parent.
    m_displayChanged = true;
    UpdateLayout();
}

bool CLayoutCell::IsDisplayedInTree() const
{
    if (!m_display)
        return false;
    return m_parent ? m_parent->IsDisplayedInTree() : true;
}

void CLayoutCell::SetScaling(double scaling)
{
    if (scaling == m_scaling)
        return;
    m_scaling = scaling;
    m_scalingChanged = true;
    UpdateLayout();
}

double CLayoutCell::GetGlobalScaling() const
{
    return m_parent ? m_scaling * m_parent->GetGlobalScaling() : m_scaling;
}

bool CLayoutCell::IsLayoutHeldAbove() const
{
    for (const ILayoutCell* cell = m_parent; cell != nullptr; cell = cell->GetParent())
        if (!cell->IsLayoutEnabled())
            return true;
    return false;
}

void CLayoutCell::RunPendingUpdate()
{
    // A layout pass also arranges, so a dirty size covers a dirty position as well.
    if (m_sizeDirty.IsDirty())
        UpdateLayout();
    else if (m_positionDirty.IsDirty())
        UpdatePosition();
}

void CLayoutCell::EnableLayout(bool enable, bool update)
{
    m_layoutEnabled = enable;
    if (enable && update)
        RunPendingUpdate();
}

void CLayoutCell::UpdateLayout()
{
    // Marked before the switch is tested: a change made while the layout is off is then found when
    // it is turned on again.
    m_sizeDirty.SetDirty();
    if (!m_layoutEnabled)
        return;
    if (IsLayoutHeldAbove()) {
        // The cell whose layout is off measures and places this one when its
        // layout is on again: laying out here would repeat the whole cell for
        // every child added while a skin is built, and for every change made
        // while a layout is held.
        m_parent->UpdateLayout();
        m_displayChanged = false;
        m_scalingChanged = false;
        m_forceParentUpdate = false;
        return;
    }
    const bool eventsWereEnabled = EnableEvents(false);
    const Core::C2DSize oldSize = m_size;
    Measure();
    if (m_options && m_options->GetFlex() == 0) {
        // The parent sets the relative dimensions when it arranges.
        Core::C2DSize next = m_size;
        // Measuring may have replaced a dimension the parent had set. Putting the old one back
        // keeps the cell from looking resized: at relative width with 100 given by the parent and
        // 60 measured, the width returns to 100.
        const bool relativeWidth = m_options->GetRelativeWidth() >= 0;
        const bool relativeHeight = m_options->GetRelativeHeight() >= 0;
        if (relativeWidth)
            next.width = oldSize.width;
        if (relativeHeight)
            next.height = oldSize.height;
        SetSize(next);
        if (relativeWidth && relativeHeight)
            m_scalingChanged = false;
    }
    // Size and scaling concern the parent only while the cell is displayed; a display change or a
    // forced update reaches it in either state.
    const bool parentMustUpdate =
        m_parent && (m_forceParentUpdate || (m_display && m_size != oldSize) || (m_display && m_scalingChanged) ||
                     m_displayChanged);
    if (parentMustUpdate)
        m_parent->UpdateLayout();
    else
        ArrangeAt(m_origin, m_position);
    m_displayChanged = false;
    m_scalingChanged = false;
    m_forceParentUpdate = false;
    // Left off when the caller had already suspended them, so an outer suspension is not ended
    // early.
    if (eventsWereEnabled)
        EnableEvents(true);
}

bool CLayoutCell::EnableEvents(bool enable)
{
    const bool previous = m_eventsEnabled;
    if (enable == previous)
        return previous;
    m_eventsEnabled = enable;
    m_sizeEvent.EnableNotifications(enable);
    m_positionEvent.EnableNotifications(enable);
    if (enable) {
        // Only the end values count: a width going from 100 to 120 and back to 100 raises nothing.
        if (m_size != m_savedSize)
            m_sizeEvent.Notify();
        if (m_position != m_savedPosition)
            m_positionEvent.Notify();
    } else {
        m_savedPosition = m_position;
        m_savedSize = m_size;
    }
    return previous;
}

void CLayoutCell::BeginLayoutChange()
{
    // Only the outermost call saves the switch; a nested one would save the false written here,
    // and the layout would stay off.
    if (m_lockCount++ == 0) {
        m_savedLayoutEnabled = m_layoutEnabled;
        m_layoutEnabled = false;
    }
}

void CLayoutCell::EndLayoutChange()
{
    if (m_lockCount <= 0)
        return;
    if (--m_lockCount > 0 || !m_savedLayoutEnabled)
        return;
    m_layoutEnabled = true;
    RunPendingUpdate();
}

void CLayoutCell::SetFixedSize(const Core::C2DSize& size)
{
    // The flags are set before the early returns, since a size that is already right must still
    // resist later SetSize calls. The size is written directly below because SetSize skips fixed
    // dimensions.
    m_fixedWidth = true;
    m_fixedHeight = true;
    if (size == m_size)
        return;
    const Core::C2DSize clamped = Clamp(size);
    if (clamped == m_size)
        return;
    m_size = clamped;
    OnSizeChanged();
}

void CLayoutCell::SetFixedWidth(const Core::C2DSize& size)
{
    m_fixedWidth = true;
    if (size.width == m_size.width)
        return;
    const int width = ClampWidth(size.width);
    if (width == m_size.width)
        return;
    m_size.width = width;
    OnSizeChanged();
}

void CLayoutCell::SetFixedHeight(const Core::C2DSize& size)
{
    m_fixedHeight = true;
    if (size.height == m_size.height)
        return;
    const int height = ClampHeight(size.height);
    if (height == m_size.height)
        return;
    m_size.height = height;
    OnSizeChanged();
}

void CLayoutCell::SetMaxSize(const Core::C2DSize& size)
{
    if (size == m_maxSize)
        return;
    m_maxSize = size;
    UpdateLayout();
}

void CLayoutCell::SetMinSize(const Core::C2DSize& size)
{
    if (size == m_minSize)
        return;
    m_minSize = size;
    UpdateLayout();
}

void CLayoutCell::SetOffset(const Core::C2DVector& offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    UpdatePosition();
}

void CLayoutCell::OnSizeChanged()
{
    m_sizeDirty.SetDirty();
    // While the layout is off, the new size is already stored, so a later UpdateLayout would see
    // no difference; this flag still sends it to the parent.
    m_forceParentUpdate = true;
    m_sizeEvent.Notify();
    if (!m_layoutEnabled)
        return;
    m_forceParentUpdate = false;
    if (m_parent) {
        m_parent->UpdateLayout();
        return;
    }
    Measure();
    ArrangeAt(m_origin, m_position);
}

void CLayoutCell::UpdatePosition()
{
    m_positionDirty.SetDirty();
    if (m_layoutEnabled)
        ArrangeAt(m_origin, m_position);
}

void CLayoutCell::SetPosition(const Core::C2DPoint& position, bool clear)
{
    if (clear)
        m_positionDirty.ClearDirty();
    if (position == m_position)
        return;
    m_position = position;
    m_positionEvent.Notify();
}

} // namespace Orrin::Layout
