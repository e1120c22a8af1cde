// Image files read into new platform bitmap contexts, whatever their format:
// PNG and SVG by our own readers, every other format through ImageIO.
#pragma once

#include <cstddef>

#include "graphics/png_bitmap.h"
#include "platform/coregraphics/cg_context.h"

namespace Orrin::Graphics {

// The caller releases the context; null for a null or empty path (the flag is
// then left alone) and for a file that cannot be read. The extension from the
// last "." chooses, in any letter case: ".png" the PNG reader, ".svg" the SVG
// renderer at scale 1, anything else (or no ".") the platform's reader.
CGContextRef LoadImageFile(const char* path, bool* hasTransparency);
// A 32-bit context with the first image of the file, or null. Images read
// this way are reported opaque: the flag, when given, is always set to false.
// A file of more than kMaxPlatformImageFileBytes is not read.
CGContextRef LoadPlatformImageFile(const char* path, bool* hasTransparency);
// The platform's reader takes a file whole into memory before it looks at
// it: a compressed picture of the most pixels allowed stays well below this.
inline constexpr size_t kMaxPlatformImageFileBytes = size_t(64) << 20;

// The most pixels a PNG, JPEG or SVG image file may have: its readers refuse more.
inline constexpr size_t kMaxImageFilePixels = kMaxPngBitmapPixels;
// The size a PNG or JPEG file states in its header, or an SVG file's
// document in whole pixels, read without decoding any pixel; false for other
// formats and for files that cannot be read.
bool ReadImageFileSize(const char* path, size_t& width, size_t& height);
// Whether the header states more than kMaxImageFilePixels pixels or a side
// beyond kMaxPngBitmapSide: such a file is never decoded.
bool IsImageFileTooLarge(size_t width, size_t height);

} // namespace Orrin::Graphics
