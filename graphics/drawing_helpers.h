// Small drawing helpers that widgets call to fill, stroke, clip and draw
// bitmap rectangles on a draw surface. Integer rectangles cover whole pixels:
// lines and outlines are drawn through pixel centres.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "graphics/draw_surface.h"

namespace Orrin::Graphics {

// SetRGB at an opacity of 1 or more, else SetRGBA with the opacity as alpha.
void SetColorFromRGBBytes(IDrawSurface& surface, const uint8_t rgb[3], double opacity);
// The pen-style hook of every stroke: lines stay solid whatever the style
// (0 solid, then dash, dot, dash-dot, dash-dot-dot), so a skin's style never
// changes what a stroke covers.
void SetPenStyle(IDrawSurface& surface, int penStyle);
// Through pixel centres; a horizontal line starts at the left edge of its
// first pixel.
void DrawLine(IDrawSurface& surface, const Core::C2DPoint& p1, const Core::C2DPoint& p2);
void DrawLine(IDrawSurface& surface, const Geometry::Point& p1, const Geometry::Point& p2);
void FillRect(IDrawSurface& surface, const Core::C2DRectangle& r);
// Nothing when the width or height is below 1.
void StrokeRect(IDrawSurface& surface, const Core::C2DRectangle& r);
void DrawBitmapRect(IDrawSurface& surface, const IBitmap& bitmap, const Core::C2DPoint& source,
                    const Core::C2DPoint& destination, const Core::C2DSize& size);
// Scales the source rectangle onto the destination; nothing for an empty source.
void DrawImageRect(IDrawSurface& surface, const IBitmap& bitmap, const Core::C2DRectangle& source,
                   const Core::C2DRectangle& destination, PatternFilter filter, double opacity);
void ClipToRect(IDrawSurface& surface, const Core::C2DRectangle& r);
// Removes the rectangle from the clip; leaves the fill rule at winding.
void ClipToRectFlipped(IDrawSurface& surface, const Core::C2DRectangle& r);
bool IsClipEmpty(IDrawSurface& surface);

} // namespace Orrin::Graphics
