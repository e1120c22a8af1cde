/*
 * Draws one owned image by moving the surface's origin, changing the transform and clip only
 * between SaveState and RestoreState, so that the caller gets both back.
 */
#include "graphics/image_element.h"

#include "graphics/draw_surface.h"
#include "graphics/shared_image_resource.h"

namespace Orrin::Graphics {

CNormalImageElement::CNormalImageElement(ISharedImageResource* image, ISharedImageResource* mask)
    : m_image(image), m_mask(mask)
{
}

CNormalImageElement::~CNormalImageElement()
{
    // Two separate deletes: image and mask must be distinct objects, though either may be null.
    delete m_image;
    delete m_mask;
}

void CNormalImageElement::DrawAt(IDrawSurface& surface, const Core::C2DPoint& point)
{
    if (!m_image)
        return;
    surface.SaveState();
    surface.GetTransform().Translate(point.x, point.y);
    m_image->Draw(surface);
    surface.RestoreState();
}

void CNormalImageElement::DrawPart(IDrawSurface& surface, const Core::C2DRectangle& source,
                                   const Core::C2DPoint& destination)
{
    DrawPart(surface, Geometry::Rectangle<double>(source.origin.x, source.origin.y, source.size.width,
                                                  source.size.height),
             Geometry::Point(destination.x, destination.y));
}

void CNormalImageElement::DrawPart(IDrawSurface& surface, const Geometry::Rectangle<double>& source,
                                   const Geometry::Point& destination)
{
    if (!m_image)
        return;
    surface.SaveState();
    IDrawTransform& transform = surface.GetTransform();
    // The two moves add up to destination minus source: with source (10, 0) and destination (50,
    // 5) the image shifts by (40, 5), so its point (10, 0) lands at (50, 5). The clip that follows
    // is therefore given in image coordinates.
    transform.Translate(destination.x, destination.y);
    transform.Translate(-source.x, -source.y);
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(source.x, source.y, source.width, source.height);
    surface.ClipWithPath();
    path.Clear();
    m_image->Draw(surface);
    surface.RestoreState();
}

} // namespace Orrin::Graphics
