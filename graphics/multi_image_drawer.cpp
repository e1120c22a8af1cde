/*
 * Passes drawing, hit tests and opacity to the catalog entry at the current index, so a change of
 * opacity goes to that entry alone. An index change announces the whole area for redrawing unless
 * both indexes share an image. The drawer's size does not follow the index.
 */
#include "graphics/multi_image_drawer.h"

#include <algorithm>

namespace Orrin::Graphics {

Core::C2DSize GetMaxImageSize(const CImageCatalog& catalog)
{
    Core::C2DSize largest;
    for (int i = 0; i < catalog.GetImagesCount(); ++i)
    {
        // Width and height may come from different images: 30 x 10 and 20 x 40 give 30 x 40.
        const Core::C2DSize size = catalog.GetImageSize(i);
        largest.width = std::max(largest.width, size.width);
        largest.height = std::max(largest.height, size.height);
    }
    return largest;
}

void CMultiImageDrawer::Draw(IDrawSurface& surface)
{
    const Core::C2DSize size = GetSize();
    m_catalog.DrawImage(m_imageIndex, surface, Core::C2DRectangle(0, 0, size.width, size.height),
                        Core::C2DPoint(0, 0));
}

bool CMultiImageDrawer::HitTest(const Core::C2DPoint& point)
{
    return m_catalog.HitTestImage(m_imageIndex, point, Core::C2DPoint(0, 0));
}

bool CMultiImageDrawer::SetOpacity(double opacity)
{
    return m_catalog.SetImageOpacity(m_imageIndex, opacity);
}

bool CMultiImageDrawer::IsTransparent()
{
    return m_catalog.IsImageTransparent(m_imageIndex);
}

void CMultiImageDrawer::SetImageIndex(int index)
{
    if (index == m_imageIndex)
        return;
    // Two states may share one cached image: changing between them shows
    // nothing new, so nothing is redrawn.
    const bool same = m_catalog.IsSameImage(m_imageIndex, index);
    // Set before the notice, so that a listener drawing at once gets the new image.
    m_imageIndex = index;
    if (same)
        return;
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

Core::C2DSize CMultiImageDrawer::GetMaxImageSize() const
{
    return Graphics::GetMaxImageSize(m_catalog);
}

} // namespace Orrin::Graphics
