// One entry of an image catalog: an image resource and an optional mask
// resource that decides mouse hits, both owned. Elements draw the whole
// image at a point or a part of it at a point.
#pragma once

#include "core/geometry.h"

namespace Orrin::Graphics {

class IDrawSurface;
class ISharedImageResource;

class CImageElement
{
public:
    virtual ~CImageElement() = default;
    virtual void DrawAt(IDrawSurface& surface, const Core::C2DPoint& point) = 0;
    // The source rectangle, in image coordinates, lands at the destination.
    virtual void DrawPart(IDrawSurface& surface, const Core::C2DRectangle& source,
                          const Core::C2DPoint& destination) = 0;
    virtual void DrawPart(IDrawSurface& surface, const Geometry::Rectangle<double>& source,
                          const Geometry::Point& destination) = 0;
};

class CNormalImageElement : public CImageElement
{
public:
    // Takes over both resources; either may be null.
    CNormalImageElement(ISharedImageResource* image, ISharedImageResource* mask);
    CNormalImageElement(const CNormalImageElement&) = delete;
    CNormalImageElement& operator=(const CNormalImageElement&) = delete;
    ~CNormalImageElement() override;

    void DrawAt(IDrawSurface& surface, const Core::C2DPoint& point) override;
    void DrawPart(IDrawSurface& surface, const Core::C2DRectangle& source,
                  const Core::C2DPoint& destination) override;
    void DrawPart(IDrawSurface& surface, const Geometry::Rectangle<double>& source,
                  const Geometry::Point& destination) override;

    ISharedImageResource* GetImage() const { return m_image; }
    ISharedImageResource* GetMask() const { return m_mask; }

private:
    ISharedImageResource* m_image;
    ISharedImageResource* m_mask;
};

} // namespace Orrin::Graphics
