// The glue between cairo surfaces, bitmaps and platform contexts.
//
// Bitmaps become plain cairo image surfaces over their memory where their
// layout is cairo's (8 bits as A8, so an 8-bit bitmap used as a source acts
// as a mask; 32 bits as ARGB32); others are drawn through a surface over
// their platform context.
//
// Nothing here resets cairo's static data at exit: that is allowed only once
// no cairo object is alive, yet the scratch surface, the default fonts and
// the caches live to the end, and the cairo library is shared with the host
// and other plug-ins in the process.
#pragma once

#include <cairo.h>

#include "platform/coregraphics/cg_color_space.h"
#include "platform/coregraphics/cg_context.h"

namespace Orrin::Graphics {

class IBitmap;

// A cairo context over the platform context, in its device pixels with the
// surface's device scale keeping user units those of the caller. A negative
// width or height reaches the right or bottom edge of the context's clip.
// Null on failure; the caller owns the result.
cairo_t* CreateCairoContextForNativeContext(CGContextRef context, double width, double height);
// Owned by the caller; null when the bitmap cannot be shown to cairo. The
// target (or null) is the surface the result will be drawn onto.
cairo_surface_t* CreateCairoSurfaceForBitmap(const IBitmap& bitmap, cairo_surface_t* target);
// A surface drawing into the bitmap's platform context; null without one.
cairo_surface_t* CreateQuartzSurfaceForBitmap(const IBitmap& bitmap);
CGContextRef GetSurfaceNativeContext(cairo_surface_t* surface);
CGContextRef GetCairoNativeContext(cairo_t* cr);
// Not retained.
CGColorSpaceRef GetSurfaceColorSpace(cairo_surface_t* surface);
// The caller keeps the colour space alive while the surface is used.
void SetSurfaceColorSpace(cairo_surface_t* surface, CGColorSpaceRef space);
// New bitmaps owned by the caller; null for other kinds of target.
IBitmap* GetTargetBitmap(cairo_t* cr);
IBitmap* MakeBitmapForSurface(cairo_surface_t* surface);
bool SaveBitmapAsPNG(const IBitmap& bitmap, const char* path);
// Brings the platform context to cairo's user space and clip, for drawing
// with platform calls inside a draw call.
void ApplyCairoTransformToNativeContext(cairo_t* cr, CGContextRef context);
void ApplyCairoClipToNativeContext(cairo_t* cr, CGContextRef context);
bool NativeContextFollowsCairoTransform(cairo_t* cr, CGContextRef context);

} // namespace Orrin::Graphics
