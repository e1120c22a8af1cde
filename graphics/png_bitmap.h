// PNG files read into new 32-bit bitmap contexts: words 0xAARRGGBB with
// premultiplied alpha, rows of 4 × width bytes, flipped so that user (0, 0)
// is the top-left pixel. Every colour type and depth is read: palettes, grey
// levels and transparency chunks are expanded, 16-bit channels keep their high
// byte, interlaced files are deinterlaced.
//
// Sizes come from files that skins ship, so they are not trusted: a file wider
// or taller than kMaxPngBitmapSide, or of more than kMaxPngBitmapPixels pixels,
// is refused before any pixel memory is asked for.
#pragma once

#include <cstddef>

#include "platform/coregraphics/cg_context.h"

namespace Orrin::Graphics {

// cairo draws into no image wider or taller than this.
inline constexpr size_t kMaxPngBitmapSide = 32767;
// 256 MiB of pixels.
inline constexpr size_t kMaxPngBitmapPixels = size_t(1) << 26;

// The caller releases the context; null when the file cannot be opened, is
// not a complete PNG image or is too large. When `hasTransparency` is not null
// it receives true when a pixel has an alpha below 255, false otherwise and on
// every failure.
CGContextRef LoadPngBitmap(const char* path, bool* hasTransparency);

} // namespace Orrin::Graphics
