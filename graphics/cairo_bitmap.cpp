/*
 * Presents a cairo surface through the bitmap interface: size, depth, raw pixels, pixel access and
 * a surface to draw on. IsImage decides whether there is memory to show; without it the size,
 * depth and data getters answer with zero or null. Drawing needs only a surface, not an image.
 * Clear and the pixel accesses flush cairo's pending drawing first, since they reach the memory
 * without going through cairo.
 */
#include "graphics/cairo_bitmap.h"

#include <cstring>

#include "graphics/cairo_draw_surface.h"
#include "platform/coregraphics/cairo_quartz.h"

namespace Orrin::Graphics {

CCairoBitmap::CCairoBitmap(cairo_surface_t* surface) : m_surface(cairo_surface_reference(surface)) {}

CCairoBitmap::~CCairoBitmap()
{
    cairo_surface_destroy(m_surface);
}

// Asks the Quartz glue too, so that a surface with a Core Graphics context is not taken for plain
// memory; a null surface is no image either.
bool CCairoBitmap::IsImage() const
{
    return m_surface && cairo_surface_get_type(m_surface) == CAIRO_SURFACE_TYPE_IMAGE &&
           !cairo_quartz_surface_get_cg_context(m_surface);
}

Core::C2DSize CCairoBitmap::GetSize() const
{
    if (!IsImage())
        return {};
    return Core::C2DSize(cairo_image_surface_get_width(m_surface), cairo_image_surface_get_height(m_surface));
}

int CCairoBitmap::GetBitsPerPixel() const
{
    if (!IsImage())
        return 0;
    switch (cairo_image_surface_get_format(m_surface))
    {
    case CAIRO_FORMAT_ARGB32:
        return 32;
    case CAIRO_FORMAT_RGB24:
        return 24;
    case CAIRO_FORMAT_A8:
        return 8;
    case CAIRO_FORMAT_A1:
        return 1;
    case CAIRO_FORMAT_RGB16_565:
        return 16;
    case CAIRO_FORMAT_RGB30:
        // RGB30 keeps each pixel in a 32-bit word, so this figure, like the one for RGB24, must
        // not be used to step through a row.
        return 24;
    default:
        return 0;
    }
}

const void* CCairoBitmap::GetConstData() const
{
    return IsImage() ? cairo_image_surface_get_data(m_surface) : nullptr;
}

void* CCairoBitmap::GetData()
{
    return IsImage() ? cairo_image_surface_get_data(m_surface) : nullptr;
}

IDrawSurface* CCairoBitmap::CreateDrawSurface()
{
    if (!m_surface)
        return nullptr;
    cairo_t* cr = cairo_create(m_surface);
    IDrawSurface* surface = nullptr;
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS)
        surface = new CairoDrawSurface(cr);
    // The draw surface holds its own reference to the context, so the local one is released on
    // both paths; for a context in error the result stays null.
    cairo_destroy(cr);
    return surface;
}

IDrawSurface* CCairoBitmap::CreateConstDrawSurface() const
{
    return const_cast<CCairoBitmap*>(this)->CreateDrawSurface();
}

void CCairoBitmap::Clear()
{
    if (void* data = GetData())
    {
        // cairo's own rows: an RGB24 surface has four bytes a pixel, which
        // the 24-bit count of a bitmap context would leave partly uncleared.
        cairo_surface_flush(m_surface);
        std::memset(data, 0,
                    size_t(cairo_image_surface_get_stride(m_surface)) * size_t(cairo_image_surface_get_height(m_surface)));
        // Tells cairo that the pixels changed without it, so that it does not go on using anything
        // cached from before.
        cairo_surface_mark_dirty(m_surface);
    }
}

int CCairoBitmap::GetAccessDepth() const
{
    // Only the layouts whose rows and pixels are those of a bitmap context:
    // RGB24 keeps 32-bit words, 5-6-5 and the others have no access.
    if (!IsImage())
        return 0;
    switch (cairo_image_surface_get_format(m_surface))
    {
    case CAIRO_FORMAT_ARGB32:
    case CAIRO_FORMAT_RGB24:
        return 32;
    case CAIRO_FORMAT_A8:
        return 8;
    default:
        return 0;
    }
}

IRGBPixelAccess* CCairoBitmap::CreatePixelAccess()
{
    if (m_surface)
        cairo_surface_flush(m_surface);
    return CreatePixelAccessFor(GetData(), GetSize(), GetAccessDepth());
}

const IRGBPixelAccess* CCairoBitmap::CreateConstPixelAccess() const
{
    if (m_surface)
        cairo_surface_flush(m_surface);
    return CreatePixelAccessFor(const_cast<void*>(GetConstData()), GetSize(), GetAccessDepth());
}

} // namespace Orrin::Graphics
