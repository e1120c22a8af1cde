// Draws a text inside a rectangle, placed by the options' alignments and
// turned by their angle, with the surface's current source and font.
#pragma once

#include "core/geometry.h"
#include "graphics/draw_surface.h"
#include "graphics/text_options.h"

namespace Orrin::Graphics {

// `extent` is the text's typographic-line extent measured beforehand with the
// same font; null measures it here. Without the single-line flag the text is
// broken at line feeds, and with the word-break flag also between words
// where a line is wider than the rectangle (the extent is then not used).
// A positive angle turns the text counter-clockwise about the centre of the
// turned text's bounding box, which the alignments place.
void DrawTextInRect(IDrawSurface& surface, const char* text, const Core::C2DRectangle& rectangle,
                    const STextOptions& options, const Geometry::Rectangle<double>* extent);

} // namespace Orrin::Graphics
