/*
 * Builds a window-type graphics context whose pixels are a region of a cairo image surface's own
 * memory, and reports how many states a context has saved. All checks come before the context
 * object is allocated, so a refused call leaves nothing to free. The object takes its own
 * reference to the surface, as its pixel pointer is good only while the surface lives.
 */
#include "platform/coregraphics/stand_in.h"

#include "platform/coregraphics/cg_objects.h"

namespace StandIn::CoreGraphics {

CGContextRef CreateContextForCairoSurface(cairo_surface_t* surface, int x, int y, int width, int height,
                                          CGFloat scale, bool flipped)
{
    // Written as !(scale > 0) so that NaN is refused too.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE || !(scale > 0) || x < 0 || y < 0 ||
        width <= 0 || height <= 0)
        return nullptr;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    // Subtracting the offset cannot overflow as x + width could.
    if ((format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) ||
        width > cairo_image_surface_get_width(surface) - x || height > cairo_image_surface_get_height(surface) - y)
        return nullptr;
    // Cairo wants pending drawing flushed before its pixels are touched directly.
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    if (!data)
        return nullptr;
    auto* object = new ContextObject;
    object->type = kCGContextTypeWindow;
    // Both formats take 4 bytes a pixel: with stride 400, region (10, 2) starts at 2 * 400 + 10 *
    // 4 = 840.
    object->pixels = {data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4,
                      static_cast<size_t>(width), static_cast<size_t>(height), stride,
                      format == CAIRO_FORMAT_RGB24 ? PixelLayout::kBGRX32 : PixelLayout::kPremultipliedBGRA32};
    object->lent = cairo_surface_reference(surface);
    // With scale 2 and height 100, flipped sends user y 10 to 100 - 20 = 80.
    object->state.ctm = flipped ? CGAffineTransformMake(scale, 0, 0, -scale, 0, height)
                                : CGAffineTransformMakeScale(scale, scale);
    return reinterpret_cast<CGContextRef>(CFRuntimeObject::Make(StandIn::CoreFoundation::CFTypeClass(), object));
}

size_t GetSavedStateCount(CGContextRef context)
{
    const ContextObject* object = ContextOf(context);
    return object ? object->saved.size() : 0;
}

} // namespace StandIn::CoreGraphics
