/*
 * Turns a frame index into an offset along a strip and shows the part of the image found there,
 * cut to the drawer's size. Drawing and hit testing each make this shift, while opacity and
 * transparency concern the whole strip at the current image index. The drawer's size stands for
 * the size of a frame, so the catalog, frame count and direction must be set before the size is
 * taken from the images.
 */
#include "graphics/multi_film_strip_drawer.h"

#include "graphics/multi_image_drawer.h"

namespace Orrin::Graphics {

void CMultiFilmStripDrawer::Draw(IDrawSurface& surface)
{
    const Core::C2DSize size = GetSize();
    const Core::C2DSize strip = m_catalog.GetImageSize(m_imageIndex);
    const double length = m_vertical ? strip.height : strip.width;
    // Drawn from the exact fractional offset, so that a strip whose length is
    // not a multiple of the frames still shows each frame where it starts.
    const double offset = double(m_frameIndex) * length / Frames();
    // A 100 pixel strip of 3 frames has frame 1 at 33.33.
    const Geometry::Rectangle<double> source = m_vertical
                                                   ? Geometry::Rectangle<double>(0, offset, size.width, size.height)
                                                   : Geometry::Rectangle<double>(offset, 0, size.width, size.height);
    m_catalog.DrawImage(m_imageIndex, surface, source, Geometry::Point(0, 0));
}

bool CMultiFilmStripDrawer::HitTest(const Core::C2DPoint& point)
{
    const Core::C2DSize size = GetSize();
    // Tested before the shift: a point outside the drawer would otherwise land in a neighbouring
    // frame and could count as a hit there.
    if (point.x < 0 || point.y < 0 || point.x >= size.width || point.y >= size.height)
        return false;
    const Core::C2DSize strip = m_catalog.GetImageSize(m_imageIndex);
    Core::C2DPoint shifted = point;
    // The product is formed in 64 bits and the division drops the fraction: 100 pixels, 3 frames
    // and frame 1 shift by 33.
    if (m_vertical)
        shifted.y += int(static_cast<long long>(strip.height) * m_frameIndex / Frames());
    else
        shifted.x += int(static_cast<long long>(strip.width) * m_frameIndex / Frames());
    return m_catalog.HitTestImage(m_imageIndex, shifted, Core::C2DPoint(0, 0));
}

bool CMultiFilmStripDrawer::SetOpacity(double opacity)
{
    return m_catalog.SetImageOpacity(m_imageIndex, opacity);
}

bool CMultiFilmStripDrawer::IsTransparent()
{
    return m_catalog.IsImageTransparent(m_imageIndex);
}

void CMultiFilmStripDrawer::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

void CMultiFilmStripDrawer::SetImageIndex(int index)
{
    if (index == m_imageIndex)
        return;
    // Compared while the old index is still held.
    const bool same = m_catalog.IsSameImage(m_imageIndex, index);
    m_imageIndex = index;
    if (!same)
        InvalidateAll();
}

void CMultiFilmStripDrawer::SetFrameIndex(int index)
{
    if (index == m_frameIndex)
        return;
    m_frameIndex = index;
    InvalidateAll();
}

void CMultiFilmStripDrawer::UpdateSizeFromImages()
{
    Core::C2DSize size = GetMaxImageSize(m_catalog);
    // Rounds down: 100 pixels in 3 frames give 33.
    if (m_vertical)
        size.height /= Frames();
    else
        size.width /= Frames();
    SetSize(size);
}

int CMultiFilmStripDrawer::FindUnevenStrip() const
{
    for (int index = 0; index < m_catalog.GetImagesCount(); ++index)
    {
        const Core::C2DSize strip = m_catalog.GetImageSize(index);
        if ((m_vertical ? strip.height : strip.width) % Frames() != 0)
            return index;
    }
    return -1;
}

} // namespace Orrin::Graphics
