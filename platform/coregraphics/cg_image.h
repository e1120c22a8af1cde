// Stand-in for CGImage: an immutable description of pixels that a data
// provider holds, in one of the bitmap layouts of cg_bitmap_context.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/coregraphics/cg_color_space.h"
#include "platform/coregraphics/cg_data_provider.h"

typedef struct CGImage* CGImageRef;

typedef uint32_t CGBitmapInfo;
// Alpha information, the low five bits of a CGBitmapInfo.
inline constexpr CGBitmapInfo kCGImageAlphaNone = 0;
inline constexpr CGBitmapInfo kCGImageAlphaPremultipliedFirst = 2;
inline constexpr CGBitmapInfo kCGImageAlphaNoneSkipFirst = 6;
inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
// Byte orders.
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Little = 1 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2 << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;

typedef int32_t CGColorRenderingIntent;
inline constexpr CGColorRenderingIntent kCGRenderingIntentDefault = 0;

// An image over the provider's bytes, not copied: later changes to them show
// in the image. Null when the layout (bits per component and per pixel,
// bitmap info, colour model) is not one of the three supported ones, a size
// is 0, the rows are too short or the provider holds too few bytes. The decode
// array, interpolation and intent are accepted and ignored.
CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                         size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                         CGDataProviderRef provider, const CGFloat* decode, bool shouldInterpolate,
                         CGColorRenderingIntent intent);
// 0 for null.
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
size_t CGImageGetBitsPerComponent(CGImageRef image);
size_t CGImageGetBitsPerPixel(CGImageRef image);
size_t CGImageGetBytesPerRow(CGImageRef image);
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image);
// Not retained; null for null.
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image);
CGImageRef CGImageRetain(CGImageRef image);
// Null is ignored.
void CGImageRelease(CGImageRef image);
CFTypeID CGImageGetTypeID();
