// An indexed list of image elements: the pictures a widget chooses among
// (one per state, one film strip per state). Slots may be empty; an index
// outside the list never touches the storage and gets a neutral answer:
// size (0, 0), transparent, opacity accepted, no hit, nothing drawn.
#pragma once

#include "core/containers/dynamic_vector.h"
#include "core/geometry.h"
#include "graphics/image_element.h"

namespace Orrin::Graphics {

class IDrawSurface;
class ISharedImageResource;

class CImageCatalog
{
public:
    explicit CImageCatalog(int count = 0);
    CImageCatalog(const CImageCatalog&) = delete;
    CImageCatalog& operator=(const CImageCatalog&) = delete;
    virtual ~CImageCatalog();

    int GetImagesCount() const { return m_elements.GetCount(); }
    // Elements at and beyond the new count are deleted; new slots are empty.
    void SetImagesCount(int count);
    // Replaces the element at the index, taking over both resources; outside
    // the list nothing happens and the resources stay the caller's.
    void SetImage(int index, ISharedImageResource* image, ISharedImageResource* mask);
    // The index must hold an element.
    ISharedImageResource* GetImage(int index) const;
    CNormalImageElement* GetElement(int index) const;

    Core::C2DSize GetImageSize(int index) const;
    void DrawImage(int index, IDrawSurface& surface, const Core::C2DRectangle& source,
                   const Core::C2DPoint& destination) const;
    void DrawImage(int index, IDrawSurface& surface, const Geometry::Rectangle<double>& source,
                   const Geometry::Point& destination) const;
    // The point is in the drawer's coordinates, the image placed at the origin.
    bool HitTestImage(int index, const Core::C2DPoint& point, const Core::C2DPoint& origin) const;
    bool IsImageTransparent(int index) const;
    bool SetImageOpacity(int index, double opacity);
    // Both slots hold images over the same native image.
    bool IsSameImage(int a, int b) const;

private:
    // The element's image, or null (empty or out of range).
    ISharedImageResource* ImageAt(int index) const;

    Core::TDynamicVector<CNormalImageElement*, Core::CStepGrowthStrategy> m_elements{1};
};

// The catalog the drawers fill at run time; it keeps the same storage.
class CDynamicImageCatalog : public CImageCatalog
{
public:
    using CImageCatalog::CImageCatalog;
};

} // namespace Orrin::Graphics
