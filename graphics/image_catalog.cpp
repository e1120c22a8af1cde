/*
 * Keeps an indexed list of image elements, each pairing an image with an optional mask, and draws,
 * measures and hit-tests them by index. The catalog owns its elements, and a slot stays null until
 * an image is set. Lookups go through GetElement, which checks the range, so a bad index behaves
 * like an empty slot.
 */
#include "graphics/image_catalog.h"

#include "graphics/shared_image_resource.h"

namespace Orrin::Graphics {

CImageCatalog::CImageCatalog(int count)
{
    SetImagesCount(count);
}

CImageCatalog::~CImageCatalog()
{
    SetImagesCount(0);
}

// Going from 5 to 3 deletes elements 3 and 4 before the array shrinks, since their pointers would
// be lost afterwards; going from 3 to 5 sets the new slots 3 and 4 to null, which later deletes
// and lookups rely on. A negative count empties the catalog.
void CImageCatalog::SetImagesCount(int count)
{
    if (count < 0)
        count = 0;
    const int oldCount = m_elements.GetCount();
    for (int i = count; i < oldCount; ++i)
    {
        delete m_elements[i];
        m_elements[i] = nullptr;
    }
    m_elements.SetSize(count, false);
    for (int i = oldCount; i < count; ++i)
        m_elements[i] = nullptr;
}

void CImageCatalog::SetImage(int index, ISharedImageResource* image, ISharedImageResource* mask)
{
    if (index < 0 || index >= m_elements.GetCount())
        return;
    delete m_elements[index];
    m_elements[index] = new CNormalImageElement(image, mask);
}

CNormalImageElement* CImageCatalog::GetElement(int index) const
{
    if (index < 0 || index >= m_elements.GetCount())
        return nullptr;
    return m_elements[index];
}

ISharedImageResource* CImageCatalog::GetImage(int index) const
{
    return ImageAt(index);
}

// Null for a bad index, for an empty slot and for an element that was set without an image.
ISharedImageResource* CImageCatalog::ImageAt(int index) const
{
    const CNormalImageElement* element = GetElement(index);
    return element ? element->GetImage() : nullptr;
}

Core::C2DSize CImageCatalog::GetImageSize(int index) const
{
    const ISharedImageResource* image = ImageAt(index);
    return image ? image->GetSize() : Core::C2DSize();
}

void CImageCatalog::DrawImage(int index, IDrawSurface& surface, const Core::C2DRectangle& source,
                              const Core::C2DPoint& destination) const
{
    if (CNormalImageElement* element = GetElement(index))
        element->DrawPart(surface, source, destination);
}

void CImageCatalog::DrawImage(int index, IDrawSurface& surface, const Geometry::Rectangle<double>& source,
                              const Geometry::Point& destination) const
{
    if (CNormalImageElement* element = GetElement(index))
        element->DrawPart(surface, source, destination);
}

bool CImageCatalog::HitTestImage(int index, const Core::C2DPoint& point, const Core::C2DPoint& origin) const
{
    const CNormalImageElement* element = GetElement(index);
    if (!element)
        return false;
    // A mask alone decides the hit; without one the image's rectangle does, with its right and
    // bottom edges excluded. For point (15, 12) and origin (10, 10) the local point is (5, 2), a
    // hit in a 16 by 16 image.
    const Core::C2DPoint local(point.x - origin.x, point.y - origin.y);
    if (ISharedImageResource* mask = element->GetMask())
        return mask->HitTest(local);
    if (!element->GetImage())
        return false;
    const Core::C2DSize size = element->GetImage()->GetSize();
    return local.x >= 0 && local.x < size.width && local.y >= 0 && local.y < size.height;
}

bool CImageCatalog::IsImageTransparent(int index) const
{
    ISharedImageResource* image = ImageAt(index);
    // A missing image counts as transparent.
    return image ? image->HasTransparency() : true;
}

bool CImageCatalog::SetImageOpacity(int index, double opacity)
{
    ISharedImageResource* image = ImageAt(index);
    return image ? image->SetOpacity(opacity) : true;
}

// Compares native images, not resources, so two resources sharing one native image match. An index
// without an image matches nothing, not even itself.
bool CImageCatalog::IsSameImage(int a, int b) const
{
    const ISharedImageResource* first = ImageAt(a);
    const ISharedImageResource* second = ImageAt(b);
    return first && second && first->GetNativeImage() == second->GetNativeImage();
}

} // namespace Orrin::Graphics
