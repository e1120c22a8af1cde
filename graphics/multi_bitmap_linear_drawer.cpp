/*
 * Draws a value between 0 and 1 as a bar made of matching pieces of two pictures, one for the lit
 * and one for the unlit part. FillLength turns the value into pixels, Draw lays four pieces end to
 * end (margin, filled track, rest of the track, margin), and GetValueArea derives its rectangle
 * from the same length. m_imageIndex selects the same slot in both catalogs, and the setters ask
 * for a redraw only when something changes.
 */
#include "graphics/multi_bitmap_linear_drawer.h"

#include <algorithm>
#include <cmath>

#include "graphics/multi_image_drawer.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// The product in single precision, as the value is a float, then rounded.
int ScaledLength(int length, float value)
{
    // Adding 0.5 and cutting rounds halves up: 50 * 0.25 = 12.5 gives 13.
    return int(std::trunc(double(float(length) * value) + 0.5));
}

// Source and destination are the same rectangle; empty parts draw nothing.
void DrawPart(Graphics::CImageCatalog& catalog, int index, Graphics::IDrawSurface& surface,
              const Core::C2DRectangle& part)
{
    if (part.size.width <= 0 || part.size.height <= 0)
        return;
    catalog.DrawImage(index, surface, part, part.origin);
}

} // namespace

int CMultiBitmapLinearDrawer::FillLength() const
{
    const Core::C2DSize size = GetSize();
    // The value runs over the track only: a width of 100 with margins 10 and 20 leaves 70, and at
    // 0.5 the fill is 35.
    const int track = (m_horizontal ? size.width : size.height) - m_marginBefore - m_marginAfter;
    return ScaledLength(track, m_value);
}

void CMultiBitmapLinearDrawer::Draw(Graphics::IDrawSurface& surface)
{
    const Core::C2DSize size = GetSize();
    const int w = size.width;
    const int h = size.height;
    const int m1 = m_marginBefore;
    const int m2 = m_marginAfter;
    const int i = m_imageIndex;
    Graphics::CImageCatalog& on = m_reversed ? m_offCatalog : m_onCatalog;
    Graphics::CImageCatalog& off = m_reversed ? m_onCatalog : m_offCatalog;
    const int e = FillLength();
    if (m_horizontal)
    {
        // The leading margin switches as soon as the value leaves 0, the trailing one only at
        // exactly 1. With width 100, margins 10 and 20 and a fill of 35 the pieces are 0 to 10, 10
        // to 45, 45 to 80 and 80 to 100.
        DrawPart(m_value != 0 ? on : off, i, surface, Core::C2DRectangle(0, 0, m1, h));
        if (e > 0 && h > 0)
        {
            // An "on" image wider than the drawer is aligned at its right end.
            const int shift = std::max(on.GetImageSize(i).width - w, 0);
            on.DrawImage(i, surface, Core::C2DRectangle(m1 + shift, 0, e, h), Core::C2DPoint(m1, 0));
        }
        DrawPart(off, i, surface, Core::C2DRectangle(m1 + e, 0, w - m1 - m2 - e, h));
        DrawPart(m_value == 1 ? on : off, i, surface, Core::C2DRectangle(w - m2, 0, m2, h));
    }
    else
    {
        // The vertical bar grows upwards, so the pieces come in reverse order: with the same
        // numbers and height 100, the trailing margin is 0 to 20, the rest 20 to 55, the fill 55
        // to 90 and the leading margin 90 to 100.
        DrawPart(m_value == 1 ? on : off, i, surface, Core::C2DRectangle(0, 0, w, m2));
        DrawPart(off, i, surface, Core::C2DRectangle(0, m2, w, h - m1 - m2 - e));
        DrawPart(on, i, surface, Core::C2DRectangle(0, h - m1 - e, w, e));
        DrawPart(m_value != 0 ? on : off, i, surface, Core::C2DRectangle(0, h - m1, w, m1));
    }
}

bool CMultiBitmapLinearDrawer::HitTest(const Core::C2DPoint& point)
{
    const Core::C2DSize offSize = m_offCatalog.GetImageSize(m_imageIndex);
    const bool inFilled = m_horizontal ? point.x < ScaledLength(offSize.width, m_value)
                                       : point.y >= ScaledLength(offSize.height, m_value);
    const Graphics::CImageCatalog& catalog = inFilled ? m_onCatalog : m_offCatalog;
    return catalog.HitTestImage(m_imageIndex, point, Core::C2DPoint(0, 0));
}

bool CMultiBitmapLinearDrawer::SetOpacity(double opacity)
{
    // Both calls are made before the results are joined, since && on the calls themselves would
    // skip the second catalog after a refusal.
    const bool off = m_offCatalog.SetImageOpacity(m_imageIndex, opacity);
    const bool on = m_onCatalog.SetImageOpacity(m_imageIndex, opacity);
    return off && on;
}

bool CMultiBitmapLinearDrawer::IsTransparent()
{
    return m_offCatalog.IsImageTransparent(m_imageIndex) || m_onCatalog.IsImageTransparent(m_imageIndex);
}

void CMultiBitmapLinearDrawer::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

void CMultiBitmapLinearDrawer::SetOrientation(bool horizontal)
{
    if (horizontal == m_horizontal)
        return;
    m_horizontal = horizontal;
    InvalidateAll();
}

void CMultiBitmapLinearDrawer::SetMarginBefore(int margin)
{
    if (margin == m_marginBefore)
        return;
    m_marginBefore = margin;
    InvalidateAll();
}

void CMultiBitmapLinearDrawer::SetMarginAfter(int margin)
{
    if (margin == m_marginAfter)
        return;
    m_marginAfter = margin;
    InvalidateAll();
}

void CMultiBitmapLinearDrawer::SetValue(float value)
{
    if (value == m_value)
        return;
    // Draw compares the value with 0 and 1 exactly, so the ends of the range have to be set as
    // exactly those numbers.
    m_value = value;
    InvalidateAll();
}

void CMultiBitmapLinearDrawer::SetImageIndex(int index)
{
    if (index == m_imageIndex)
        return;
    m_imageIndex = index;
    InvalidateAll();
}

void CMultiBitmapLinearDrawer::SetReversed(bool reversed)
{
    if (reversed == m_reversed)
        return;
    m_reversed = reversed;
    InvalidateAll();
}

Core::C2DSize CMultiBitmapLinearDrawer::GetMaxImageSize() const
{
    const Core::C2DSize off = Graphics::GetMaxImageSize(m_offCatalog);
    const Core::C2DSize on = Graphics::GetMaxImageSize(m_onCatalog);
    return Core::C2DSize(std::max(off.width, on.width), std::max(off.height, on.height));
}

Core::C2DRectangle CMultiBitmapLinearDrawer::GetValueArea() const
{
    const Core::C2DSize size = GetSize();
    int extent = FillLength();
    // Unreversed, the margins are added under the conditions by which Draw lights them: with
    // margins 10 and 20 and a track of 70, 35 + 10 = 45 at value 0.5, and 70 + 10 + 20 = 100 at 1.
    if (!m_reversed)
        extent += (m_value != 0 ? m_marginBefore : 0) + (m_value == 1 ? m_marginAfter : 0);
    else
        extent += (m_value != 1 ? m_marginBefore : 0) + (m_value == 0 ? m_marginAfter : 0);
    if (m_horizontal)
        return m_reversed ? Core::C2DRectangle(extent, 0, size.width - extent, size.height)
                          : Core::C2DRectangle(0, 0, extent, size.height);
    return m_reversed ? Core::C2DRectangle(0, 0, size.width, size.height - extent)
                      : Core::C2DRectangle(0, size.height - extent, size.width, extent);
}

} // namespace Orrin::DataModel::GUIWidgets
