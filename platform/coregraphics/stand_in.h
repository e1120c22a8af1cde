// Controls of the CoreGraphics and CoreText stand-ins for the Cocoa stand-in
// and for tests: contexts over windows' backing surfaces, the depth of a
// context's saved states, and the fonts the process sees.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "platform/coregraphics/cg_context.h"

namespace StandIn::CoreGraphics {

// A context of type kCGContextTypeWindow over the region (x, y, width,
// height), in pixels from the top-left, of a cairo image surface in ARGB32 or
// RGB24, which it keeps a reference to. The base transform maps one user unit
// to `scale` pixels, with user (0, 0) at the region's bottom-left corner, or
// at its top-left with y downwards when `flipped`. Null for another kind of
// surface or format, a scale of 0 or less, or a region that is empty or not
// inside the surface.
CGContextRef CreateContextForCairoSurface(cairo_surface_t* surface, int x, int y, int width, int height,
                                          CGFloat scale, bool flipped);

// How many graphics states are saved and not yet restored; 0 for null.
size_t GetSavedStateCount(CGContextRef context);

} // namespace StandIn::CoreGraphics

namespace StandIn::CoreText {

// The font files the process sees besides the registered ones (full paths),
// in place of the DejaVu core set; fonts made before keep their faces.
void SetFontFiles(const std::vector<std::string>& files);
// Back to the six files of the DejaVu core set.
void ResetFontFiles();
// The family of CTFontCreateUIFontForLanguage; null or "" for "DejaVu Sans".
void SetUIFontFamily(const char* family);

} // namespace StandIn::CoreText
