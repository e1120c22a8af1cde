// Stand-in for cairo's Quartz glue, under cairo's names: cairo surfaces over
// CoreGraphics contexts, and cairo font faces for CoreGraphics fonts.
#pragma once

#include <cairo.h>

#include "platform/coregraphics/cg_context.h"
#include "platform/coregraphics/ct_font.h"

extern "C" {

// An image surface over the context's pixels from the device point of user
// (0, 0), at most width × height device pixels (less where the device area
// ends). The context's transform must be upright and top-down (y growing
// downwards, as every context the graphics layer draws into is set up); its
// scale is not applied: the surface's units are device pixels. Any other
// transform, or no context, gives a surface in error. The context's clip does
// not reach what is drawn through the surface: callers clip with cairo.
//
// The surface retains the context, saves its graphics state when made and
// restores it when the surface goes. 32-bit pixels are shared; 8- and 16-bit
// pixels are drawn through an ARGB32 shadow that is converted back when the
// surface goes, so they reach the context only then.
cairo_surface_t* cairo_quartz_surface_create_for_cg_context(CGContextRef cgContext, unsigned int width,
                                                            unsigned int height);
// The context of a surface made above; null for any other surface.
CGContextRef cairo_quartz_surface_get_cg_context(cairo_surface_t* surface);
// A new reference to the font's cairo face (FreeType, unhinted); null for null.
cairo_font_face_t* cairo_quartz_font_face_create_for_cgfont(CGFontRef font);

} // extern "C"
