// Text measurement for text drawers, without a surface per measurement:
// callers without a surface share one scratch surface under one lock.
#pragma once

#include "core/geometry.h"
#include "graphics/draw_surface.h"
#include "graphics/text_options.h"

namespace Orrin::Graphics {

// The typographic-line extents of the text at the scale, with the font when
// one is given; on the scratch surface when no surface is given.
Geometry::Rectangle<double> MeasureText(const char* text, const IFont* font, IDrawSurface* surface, double scale);
// A surface over a 2 × 2, 32-bit bitmap, made again whenever it no longer
// reaches a platform context. Used under the measuring lock.
IDrawSurface* GetScratchDrawSurface();
// The integer size a rotated text needs: (width + 3, height + 3) turned by
// the options' angle.
Core::C2DSize ComputeRotatedTextSize(const double extent[2], const STextOptions& options);

} // namespace Orrin::Graphics
