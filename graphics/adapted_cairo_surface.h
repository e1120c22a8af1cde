// A cairo draw surface over a platform context that the native paint handler
// lends for one paint. It must be released (ReleaseNativeContext or
// destruction) before the handler returns, so that every drawing reaches the
// lent context.
#pragma once

#include "graphics/cairo_draw_surface.h"

namespace Orrin::Graphics {

class CAdaptedCairoSurface : public IAdaptedDrawSurface, public CairoDrawSurface
{
public:
    CAdaptedCairoSurface(cairo_t* cr, CGContextRef context) : CairoDrawSurface(cr), m_context(context) {}
    ~CAdaptedCairoSurface() override;

    CGContextRef ReleaseNativeContext() override;

private:
    CGContextRef m_context;
    bool m_released = false;
};

// Null for a null context or when cairo cannot draw into it; the caller owns
// the surface. Width and height are in the context's user units.
IAdaptedDrawSurface* CreateAdaptedDrawSurface(CGContextRef context, double width, double height);

} // namespace Orrin::Graphics
