/*
 * Holds a single unowned pointer and hands back the old one on each swap, so nested users can
 * restore it.
 */
#include "graphics/current_draw_surface.h"

namespace Orrin::Graphics {

namespace {
IDrawSurface* s_currentDrawSurface = nullptr;
}

IDrawSurface* SetCurrentDrawSurface(IDrawSurface* surface)
{
    IDrawSurface* previous = s_currentDrawSurface;
    s_currentDrawSurface = surface;
    return previous;
}

IDrawSurface* GetCurrentDrawSurface()
{
    return s_currentDrawSurface;
}

} // namespace Orrin::Graphics
