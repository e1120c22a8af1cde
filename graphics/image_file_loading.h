// Image files read into new platform bitmap contexts, whatever their format:
// PNG and SVG by our own readers, every other format through ImageIO.
#pragma once

#include "platform/coregraphics/cg_context.h"

namespace Orrin::Graphics {

// The caller releases the context; null for a null or empty path (the flag is
// then left alone) and for a file that cannot be read. The extension from the
// last "." chooses, in any letter case: ".png" the PNG reader, ".svg" the SVG
// renderer at scale 1, anything else (or no ".") the platform's reader.
CGContextRef LoadImageFile(const char* path, bool* hasTransparency);
// A 32-bit context with the first image of the file, or null. Images read
// this way are reported opaque: the flag, when given, is always set to false.
CGContextRef LoadPlatformImageFile(const char* path, bool* hasTransparency);

} // namespace Orrin::Graphics
