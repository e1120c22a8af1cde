/*
 * Keeps the clamped size of every graphics object and narrows the surface's clip for opaque ones,
 * so that transparent objects leave it untouched.
 */
#include "graphics/2d_graphics_base.h"

#include <algorithm>

#include "graphics/drawing_helpers.h"

namespace Orrin::Graphics {

void C2DGraphicsBase::SetSize(const Core::C2DSize& size)
{
    // Compared after clamping: a negative size set twice is one change.
    const Core::C2DSize stored(std::max(size.width, 0), std::max(size.height, 0));
    if (stored == m_size)
        return;
    // Stored before the event is raised, so a listener that calls GetSize already gets the new
    // size.
    m_size = stored;
    m_sizeChangedEvent.Notify();
}

void C2DGraphicsBase::ExcludeOpaqueArea(IDrawSurface& surface, const Core::C2DPoint& position,
                                        const Core::C2DRectangle& area)
{
    if (IsTransparent())
        return;
    const Core::C2DRectangle covered = Core::C2DRectangle(position, m_size).Intersect(area);
    if (covered.size.width > 0 && covered.size.height > 0)
        ClipToRectFlipped(surface, covered);
}

} // namespace Orrin::Graphics
