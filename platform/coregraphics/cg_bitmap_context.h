// Stand-in for CoreGraphics bitmap contexts. Exactly three layouts exist:
//   8-bit grey:   8 bits per component, device grey, bitmap info 0;
//   16-bit RGB:   5 bits per component, RGB, no alpha, skip first, 16-bit
//                 little-endian words (bitmap info 4102): red in bits 10-14,
//                 green 5-9, blue 0-4;
//   32-bit BGRA:  8 bits per component, RGB, premultiplied alpha first,
//                 32-bit little-endian words 0xAARRGGBB (bitmap info 8194),
//                 which is cairo's ARGB32.
// Rows are stored top first; the initial transform puts user (0, 0) on the
// bottom-left pixel.
#pragma once

#include "platform/coregraphics/cg_context.h"

// The context allocates its pixels itself, zeroed: `data` must be null. Null
// for any other layout, a colour space of another model, a size of 0, rows
// shorter than width pixels, or memory that cannot be had.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo);
// The getters answer null or 0 for null and for contexts that are not bitmap
// contexts.
void* CGBitmapContextGetData(CGContextRef context);
size_t CGBitmapContextGetWidth(CGContextRef context);
size_t CGBitmapContextGetHeight(CGContextRef context);
size_t CGBitmapContextGetBitsPerComponent(CGContextRef context);
size_t CGBitmapContextGetBitsPerPixel(CGContextRef context);
size_t CGBitmapContextGetBytesPerRow(CGContextRef context);
CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef context);
// Not retained.
CGColorSpaceRef CGBitmapContextGetColorSpace(CGContextRef context);
// An image of a copy of the pixels as they are now.
CGImageRef CGBitmapContextCreateImage(CGContextRef context);
