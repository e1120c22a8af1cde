// Bitmaps derived from other bitmaps, as the graphic resources cache keeps
// them: a resampled copy, an 8-bit mask from the alpha channel, an image whose
// opacity comes from the brightness of a mask image; and the pixel probe
// behind image hit tests.
#pragma once

#include "core/color.h"
#include "core/geometry.h"

namespace Orrin::Graphics {

class IBitmap;
class ISharedBitmap;

// A pixel size from a double: rounded half away from zero. A value that is not
// a number or lies beyond the int range gives 0, so that no bitmap is asked for.
int RoundToPixels(double value);

// The source resampled (bilinear) to its size × factor, same depth; owned by
// the caller. A side of 0 gives a bitmap without a platform context.
ISharedBitmap* CreateScaledBitmap(const IBitmap& source, double factor);
// Paints the source at the origin of the target, at its own size. A colour
// source painted into an 8-bit target becomes grey levels; where the source is
// transparent the target keeps its pixels.
void PaintBitmapInto(const IBitmap& source, IBitmap& target);
// An 8-bit bitmap of the source's size whose levels are the source's alpha.
ISharedBitmap* CreateAlphaMaskBitmap(const IBitmap& source);
// A 32-bit bitmap of the image's size: the image's colours with, as alpha, the
// mask's brightness (b + 2g + r) / 4 at the same pixel (0 where the mask is
// smaller). The image's own alpha is not used.
ISharedBitmap* CreateMaskedBitmap(const IBitmap& image, const IBitmap& mask);
// The pixel's colour bytes as stored (premultiplied); black outside the bitmap
// or without pixel memory.
Core::CColor GetBitmapPixelColor(const IBitmap& bitmap, const Core::C2DPoint& point);

} // namespace Orrin::Graphics
