// SVG images rendered into new 32-bit bitmap contexts at a chosen scale.
//
// The bitmap is the image's size times the scale, each side rounded half away
// from zero, and the image is stretched to fill it exactly. Sizes below one
// pixel, or beyond kMaxSVGBitmapSide on a side or kMaxSVGBitmapPixels in all
// (an SVG any skin ships could otherwise ask for 10^18 pixels), give null.
//
// When `hasTransparency` is not null it receives true when a pixel of the
// result has an alpha below 255, and on every failure.
#pragma once

#include <cstddef>

#include "platform/coregraphics/cg_context.h"

namespace Orrin::Graphics {

class IConstSVGImage;

// cairo draws into no image wider or taller than this.
inline constexpr size_t kMaxSVGBitmapSide = 32767;
// 256 MiB of pixels.
inline constexpr size_t kMaxSVGBitmapPixels = size_t(1) << 26;

// The caller releases the context; null on failure.
CGContextRef LoadSVGFileBitmap(const char* path, bool* hasTransparency, double scale);
CGContextRef RenderSVGImageBitmap(const IConstSVGImage& image, bool* hasTransparency, double scale);

} // namespace Orrin::Graphics
