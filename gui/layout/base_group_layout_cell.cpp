/*
 * Turns content measurements into the size of a group cell, and converts sizes and positions
 * between a cell's own units and those around it. Measure asks the derived class for the content
 * size and then picks, per dimension, that or the own size. The setters compare first and call
 * UpdateLayout only on a real change, so repeating a value costs no layout. The free functions at
 * the end serve the placing of children.
 */
#include "gui/layout/base_group_layout_cell.h"

#include <algorithm>

#include "graphics/bitmap_conversions.h"

namespace Orrin::Layout {

using Graphics::RoundToPixels;

CBaseGroupLayoutCell::CBaseGroupLayoutCell(const Core::C2DSize& ownSize, int hMargin, int vMargin)
    : m_updateCommand(&CBaseGroupLayoutCell::OnOptionsChanged, this), m_hMargin(hMargin), m_vMargin(vMargin),
      m_ownSize(ownSize)
{
}

void CBaseGroupLayoutCell::Measure()
{
    if (!m_sizeDirty.IsDirty())
        return;
    // The content is measured even when neither dimension follows it, because arranging compares
    // m_contentSize with the final size.
    MeasureContent(true);
    Core::C2DSize size = m_contentSize;
    if (!m_fitWidth)
        size.width = m_ownSize.width;
    if (!m_fitHeight)
        size.height = m_ownSize.height;
    SetSize(size);
    m_sizeDirty.ClearDirty();
}

Core::C2DSize CBaseGroupLayoutCell::MeasureChild(CLayoutElement& element, bool measure)
{
    ILayoutCell* cell = element.cell;
    if (measure)
        cell->Measure();
    Core::C2DSize size = cell->GetSize();
    if (measure) {
        // A relative size is worked out later from the group's size, so counting the current one
        // would feed the group's last size back into its measurement. Width 100 with a minimum of
        // 30 and scaling 1.5 counts as 45.
        const Core::C2DSize minimum = cell->GetMinSize();
        if (element.options.GetRelativeWidth() >= 0)
            size.width = std::max(minimum.width, 0);
        if (element.options.GetRelativeHeight() >= 0)
            size.height = std::max(minimum.height, 0);
    }
    const double scaling = cell->GetScaling();
    return Core::C2DSize(RoundToPixels(size.width * scaling), RoundToPixels(size.height * scaling));
}

void CBaseGroupLayoutCell::SetInternalAlignment(const std::pair<int32_t, int32_t>& alignment)
{
    // Both values are compared and stored together, so changing both costs one layout update.
    if (alignment.first == m_internalHAlign && alignment.second == m_internalVAlign)
        return;
    m_internalHAlign = alignment.first;
    m_internalVAlign = alignment.second;
    UpdateLayout();
}

void CBaseGroupLayoutCell::SetInternalHAlign(int align)
{
    if (align == m_internalHAlign)
        return;
    m_internalHAlign = align;
    UpdateLayout();
}

void CBaseGroupLayoutCell::SetInternalVAlign(int align)
{
    if (align == m_internalVAlign)
        return;
    m_internalVAlign = align;
    UpdateLayout();
}

void CBaseGroupLayoutCell::SetFitWidth(bool fit)
{
    if (fit == m_fitWidth)
        return;
    m_fitWidth = fit;
    UpdateLayout();
}

void CBaseGroupLayoutCell::SetFit(bool fit)
{
    if (fit == m_fitWidth && fit == m_fitHeight)
        return;
    m_fitWidth = fit;
    m_fitHeight = fit;
    UpdateLayout();
}

void CBaseGroupLayoutCell::SetFitHeight(bool fit)
{
    if (fit == m_fitHeight)
        return;
    m_fitHeight = fit;
    UpdateLayout();
}

void CBaseGroupLayoutCell::SetOwnSize(const Core::C2DSize& size)
{
    if (size == m_ownSize)
        return;
    m_ownSize = size;
    UpdateLayout();
}

void CBaseGroupLayoutCell::SetOwnWidth(int width)
{
    if (width == m_ownSize.width)
        return;
    m_ownSize.width = width;
    UpdateLayout();
}

void CBaseGroupLayoutCell::SetOwnHeight(int height)
{
    if (height == m_ownSize.height)
        return;
    m_ownSize.height = height;
    UpdateLayout();
}

void CBaseGroupLayoutCell::SetHMargin(int margin)
{
    if (margin == m_hMargin)
        return;
    m_hMargin = margin;
    UpdateLayout();
}

void CBaseGroupLayoutCell::SetVMargin(int margin)
{
    if (margin == m_vMargin)
        return;
    m_vMargin = margin;
    UpdateLayout();
}

Core::C2DSize GetScaledSize(const ILayoutCell* cell)
{
    if (!cell)
        return Core::C2DSize();
    const Core::C2DSize size = cell->GetSize();
    const double scaling = cell->GetScaling();
    return Core::C2DSize(RoundToPixels(size.width * scaling), RoundToPixels(size.height * scaling));
}

void SetScaledSize(ILayoutCell* cell, const Core::C2DSize& size)
{
    if (!cell)
        return;
    const double scaling = cell->GetScaling();
    Core::C2DSize unscaled;
    // Rounding means a size may not survive the round trip: 25 wanted at scaling 2 is stored as 12
    // or 13 and reads back as 24 or 26.
    if (scaling > 0)
        unscaled = Core::C2DSize(RoundToPixels(size.width / scaling), RoundToPixels(size.height / scaling));
    cell->SetSize(unscaled);
}

Geometry::Point GetChildOrigin(const CBaseGroupLayoutCell& group, const Geometry::Point& origin,
                               const Core::C2DPoint& position, double scale)
{
    const double own = group.GetScaling();
    // The ratio takes the group's own scaling out of the offset. With origin 100, margin 10,
    // position 5, offset 3 and both scalings 2, x becomes 100 + 15 * 2 + 3 = 133. An own scaling
    // of 0 would divide by zero, so the offset is then taken as it is.
    const double ratio = own == 0 ? 1.0 : scale / own;
    const Core::C2DVector offset = group.GetOffset();
    return Geometry::Point(origin.x + (group.GetHMargin() + position.x) * scale + offset.x * ratio,
                           origin.y + (group.GetVMargin() + position.y) * scale + offset.y * ratio);
}

} // namespace Orrin::Layout
