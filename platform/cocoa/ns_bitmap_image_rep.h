// Stand-in for NSBitmapImageRep: 32-bit pixels over a CoreGraphics bitmap
// context, in its one 32-bit layout (premultiplied 0xAARRGGBB words, rows top
// first), whatever layout the maker asks for. Installed when the library
// loads:
//   -initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:
//                           with no planes of the caller's, 8 bits per sample,
//                           3 or 4 samples, not planar; nil otherwise; the
//                           pixels start cleared
//   -initWithCGImage:       a copy of the image's pixels
//   -pixelsWide, -pixelsHigh, -bitsPerPixel, -bytesPerRow, -bitmapData,
//   -size, -setSize: (in points; the pixel size at first), -CGImage (of the
//   pixels as they are now, valid until the next call or the rep's end),
//   -colorAtX:y: (a device colour)
//   NSGraphicsContext +graphicsContextWithBitmapImageRep: an autoreleased
//   context drawing into the pixels, user (0, 0) at the bottom-left
#pragma once

#include "platform/objc/runtime.h"
