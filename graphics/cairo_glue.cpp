/*
 * Connects cairo surfaces, bitmaps and Core Graphics contexts. On the way to cairo, a platform
 * context or bitmap is wrapped in a surface; on the way back, GetSurfaceNativeContext finds the
 * context behind a surface, and the colour space and bitmap lookups build on it. The two Apply
 * functions carry cairo's transform and clip over to a platform context. They must run in that
 * order, because the clip rectangles are given in cairo's user space.
 */
#include "graphics/cairo_glue.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/bitmap_adapter.h"
#include "graphics/cairo_bitmap.h"
#include "graphics/core_graphics_utilities.h"
#include "platform/coregraphics/cairo_quartz.h"
#include "platform/coregraphics/cg_bitmap_context.h"

namespace Orrin::Graphics {

namespace {

// cairo tells user data apart by the address of the key, so these must stay two separate objects;
// their contents do not matter.
const cairo_user_data_key_t kNativeContextKey{};
const cairo_user_data_key_t kColorSpaceKey{};

} // namespace

// Moves the scale from the platform context to the cairo surface. With a scale of 2 and a size of
// 100 x 50, the context is scaled by 1/2, the surface becomes 200 x 100 pixels, and its device
// scale of 2 lets the caller go on drawing in 100 x 50 units. The scaling stays in the platform
// context after the return, so a caller that needs the old matrix must save the state first.
cairo_t* CreateCairoContextForNativeContext(CGContextRef context, double width, double height)
{
    if (!context)
        return nullptr;
    const CGAffineTransform transform = CGContextGetUserSpaceToDeviceSpaceTransform(context);
    // Only the size of the scale is taken: a flipped context with d = -2 gives sy = 2 and keeps
    // its flip. A quarter turn makes a and d zero; dividing by them is impossible, so the scale is
    // then left alone here and on the surface.
    const double sx = std::fabs(transform.a);
    const double sy = std::fabs(transform.d);
    if (sx != 0 && sy != 0)
    {
        CGContextScaleCTM(context, 1 / sx, 1 / sy);
        if (width >= 0)
            width = std::trunc(width * sx + 0.5);
        if (height >= 0)
            height = std::trunc(height * sy + 0.5);
    }
    if (width < 0 || height < 0)
    {
        // Read after the scaling above, so the box is already in device pixels and needs no
        // factor. The edge is origin plus size: a clip from 20 with width 100 gives 120, which
        // keeps the surface's origin at the context's.
        const CGRect clip = CGContextGetClipBoundingBox(context);
        if (width < 0)
            width = std::trunc(clip.origin.x + clip.size.width);
        if (height < 0)
            height = std::trunc(clip.origin.y + clip.size.height);
    }
    cairo_surface_t* surface =
        cairo_quartz_surface_create_for_cg_context(context, unsigned(std::max(width, 0.0)), unsigned(std::max(height, 0.0)));
    if (!surface)
        return nullptr;
    cairo_t* cr = nullptr;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
    {
        cr = cairo_create(surface);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        {
            cairo_destroy(cr);
            cr = nullptr;
        }
        else if (sx != 0 && sy != 0)
        {
            cairo_surface_set_device_scale(surface, sx, sy);
        }
    }
    // The cairo context holds its own reference to the surface, so this drops only ours; when no
    // context was made, it frees the surface.
    cairo_surface_destroy(surface);
    return cr;
}

cairo_surface_t* CreateCairoSurfaceForBitmap(const IBitmap& bitmap, cairo_surface_t*)
{
    // No Quartz image surfaces here: the plain image surface serves whatever
    // the target.
    const int depth = bitmap.GetBitsPerPixel();
    // The image surface works on the bitmap's own memory without copying it, so the bitmap must
    // outlive the surface.
    void* data = const_cast<void*>(bitmap.GetConstData());
    if (data && (depth == 1 || depth == 8 || depth == 32))
    {
        const cairo_format_t format =
            depth == 1 ? CAIRO_FORMAT_A1 : depth == 8 ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32;
        const Core::C2DSize size = bitmap.GetSize();
        // The row length is cairo's, not asked of the bitmap, so the bitmap's rows must be padded
        // the same way: at 8 bits, a width of 5 takes 8 bytes.
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(static_cast<unsigned char*>(data), format, size.width, size.height,
                                                cairo_format_stride_for_width(format, size.width));
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
            return surface;
        // cairo reports a refusal through an error surface, not null; it is dropped before the
        // platform context is tried instead.
        cairo_surface_destroy(surface);
    }
    return CreateQuartzSurfaceForBitmap(bitmap);
}

cairo_surface_t* CreateQuartzSurfaceForBitmap(const IBitmap& bitmap)
{
    CGContextRef context = bitmap.GetNativeBitmap();
    if (!context)
        return nullptr;
    const Core::C2DSize size = bitmap.GetSize();
    cairo_surface_t* surface = cairo_quartz_surface_create_for_cg_context(context, unsigned(std::max(size.width, 0)),
                                                                         unsigned(std::max(size.height, 0)));
    if (surface && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

CGContextRef GetSurfaceNativeContext(cairo_surface_t* surface)
{
    if (!surface)
        return nullptr;
    // Gives null for a surface that is not a Quartz one, which leads on to the context attached as
    // user data. The result is not retained.
    if (CGContextRef context = cairo_quartz_surface_get_cg_context(surface))
        return context;
    return static_cast<CGContextRef>(cairo_surface_get_user_data(surface, &kNativeContextKey));
}

CGContextRef GetCairoNativeContext(cairo_t* cr)
{
    return cr ? GetSurfaceNativeContext(cairo_get_target(cr)) : nullptr;
}

CGColorSpaceRef GetSurfaceColorSpace(cairo_surface_t* surface)
{
    if (!surface)
        return nullptr;
    // A bitmap context's own colour space wins over one attached with SetSurfaceColorSpace, which
    // counts only when there is no such context.
    if (CGContextRef context = GetNativeBitmapContext(GetSurfaceNativeContext(surface)))
        return CGBitmapContextGetColorSpace(context);
    return static_cast<CGColorSpaceRef>(cairo_surface_get_user_data(surface, &kColorSpaceKey));
}

void SetSurfaceColorSpace(cairo_surface_t* surface, CGColorSpaceRef space)
{
    // Without a destroy function cairo never releases the space; passing null as the space removes
    // the entry.
    if (surface)
        cairo_surface_set_user_data(surface, &kColorSpaceKey, space, nullptr);
}

IBitmap* GetTargetBitmap(cairo_t* cr)
{
    return cr ? MakeBitmapForSurface(cairo_get_target(cr)) : nullptr;
}

IBitmap* MakeBitmapForSurface(cairo_surface_t* surface)
{
    if (!surface)
        return nullptr;
    switch (cairo_surface_get_type(surface))
    {
    case CAIRO_SURFACE_TYPE_IMAGE:
    case CAIRO_SURFACE_TYPE_QUARTZ:
    case CAIRO_SURFACE_TYPE_QUARTZ_IMAGE:
    case CAIRO_SURFACE_TYPE_WIN32:
    case CAIRO_SURFACE_TYPE_WIN32_PRINTING:
        break;
    default:
        return nullptr;
    }
    if (CGContextRef context = GetNativeBitmapContext(GetSurfaceNativeContext(surface)))
    {
        // The context belongs to the surface, which outlives the bitmap.
        auto* adapter = new CBitmapAdapter(context);
        adapter->DisownNativeBitmap();
        return adapter;
    }
    // Reached when there is no platform context with readable pixels, as for a plain image
    // surface.
    return new CCairoBitmap(surface);
}

bool SaveBitmapAsPNG(const IBitmap& bitmap, const char* path)
{
    cairo_surface_t* surface = CreateCairoSurfaceForBitmap(bitmap, nullptr);
    if (!surface)
        return false;
    const bool written = path && cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

void ApplyCairoTransformToNativeContext(cairo_t* cr, CGContextRef context)
{
    if (!cr || !context)
        return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (cairo_surface_t* target = cairo_get_target(cr))
    {
        double sx = 1, sy = 1, ox = 0, oy = 0;
        cairo_surface_get_device_scale(target, &sx, &sy);
        cairo_surface_get_device_offset(target, &ox, &oy);
        // Multiplying applies the user matrix first and the device scale and offset after it. With
        // a translation of 10, a scale of 2 and an offset of 3, user x = 0 lands at 10 * 2 + 3 =
        // 23.
        const cairo_matrix_t device{sx, 0, 0, sy, ox, oy};
        cairo_matrix_t result;
        cairo_matrix_multiply(&result, &m, &device);
        m = result;
    }
    // This adds to the context's matrix and does not replace it, so a second call would apply the
    // transform twice; save and restore the state around it.
    CGContextConcatCTM(context, CGAffineTransform{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0});
}

void ApplyCairoClipToNativeContext(cairo_t* cr, CGContextRef context)
{
    if (!cr || !context)
        return;
    std::vector<CGRect> rects;
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    if (list && list->status == CAIRO_STATUS_SUCCESS)
    {
        for (int i = 0; i < list->num_rectangles; ++i)
        {
            const cairo_rectangle_t& r = list->rectangles[i];
            rects.push_back(CGRectMake(r.x, r.y, r.width, r.height));
        }
    }
    else
    {
        // cairo cannot list a clip that is not made of whole rectangles, such as a round one. Its
        // bounding box stands in, which may let through more than the clip itself.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        if (x2 - x1 == 0 || y2 - y1 == 0)
        {
            cairo_rectangle_list_destroy(list);
            return;
        }
        rects.push_back(CGRectMake(x1, y1, x2 - x1, y2 - y1));
    }
    cairo_rectangle_list_destroy(list);
    // Clips to the union of the rectangles, within the clip the context already has.
    if (!rects.empty())
        CGContextClipToRects(context, rects.data(), rects.size());
}

bool NativeContextFollowsCairoTransform(cairo_t*, CGContextRef)
{
    return true;
}

} // namespace Orrin::Graphics
