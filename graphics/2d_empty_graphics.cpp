/*
 * Treats the right and bottom edges as outside, so an empty size contains no point.
 */
#include "graphics/2d_empty_graphics.h"

namespace Orrin::Graphics {

bool C2DEmptyGraphics::HitTest(const Core::C2DPoint& point)
{
    if (!m_hitTestable)
        return false;
    const Core::C2DSize size = GetSize();
    return point.x >= 0 && point.y >= 0 && point.x < size.width && point.y < size.height;
}

} // namespace Orrin::Graphics
