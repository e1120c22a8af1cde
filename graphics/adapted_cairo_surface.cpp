/*
 * Hands the lent context back once. The first release finishes with cairo before giving up the
 * pointer; later calls, the destructor's included, skip that step and return null, so an explicit
 * release followed by destruction does the work a single time.
 */
#include "graphics/adapted_cairo_surface.h"

#include "graphics/cairo_glue.h"

namespace Orrin::Graphics {

CAdaptedCairoSurface::~CAdaptedCairoSurface()
{
    ReleaseNativeContext();
}

CGContextRef CAdaptedCairoSurface::ReleaseNativeContext()
{
    if (!m_released)
    {
        m_released = true;
        BeginNativeDrawing();
        DropContext();
    }
    CGContextRef context = m_context;
    m_context = nullptr;
    return context;
}

IAdaptedDrawSurface* CreateAdaptedDrawSurface(CGContextRef context, double width, double height)
{
    if (!context)
        return nullptr;
    cairo_t* cr = CreateCairoContextForNativeContext(context, width, height);
    if (!cr)
        return nullptr;
    auto* surface = new CAdaptedCairoSurface(cr, context);
    cairo_destroy(cr);
    return surface;
}

} // namespace Orrin::Graphics
