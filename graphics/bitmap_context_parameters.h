// The CoreGraphics parameters of the bitmap contexts the framework makes, per
// depth, and platform images over a context's own pixels.
//   1, 8 bits:  device grey, no alpha (0), 8 bits per component, rows of the
//               width rounded up to a multiple of 4 bytes;
//   16 bits:    device RGB, no alpha, skip first, 16-bit little-endian
//               (4102), 5 bits per component, 2 × (width rounded up to even);
//   24, 32:     device RGB, premultiplied alpha first, 32-bit little-endian
//               (8194), 8 bits per component, 4 × width;
//   other:      device RGB, no bytes per row: no context can be made.
#pragma once

#include <cstddef>

#include "platform/coregraphics/cg_bitmap_context.h"
#include "platform/coregraphics/cg_color_space.h"
#include "platform/coregraphics/cg_data_provider.h"
#include "platform/coregraphics/cg_image.h"

namespace Orrin::Graphics {

// The caller releases the colour space.
void GetBitmapContextParameters(int bitsPerPixel, size_t width, CGBitmapInfo& bitmapInfo,
                                CGColorSpaceRef& colorSpace, size_t& bytesPerRow, size_t& bitsPerComponent);

// A new image over the context's pixels, not copied, for a depth with
// parameters (a copy for any other); null for null. When the image lets go
// of the pixels, `release` is called with `releaseArgument`; without one the
// context, retained here, is released. A copy calls `release` at once. `colorSpace` null takes the depth's.
CGImageRef CreateImageFromBitmapContext(CGContextRef context, CGColorSpaceRef colorSpace,
                                        CGDataProviderReleaseDataCallback release, void* releaseArgument);

} // namespace Orrin::Graphics
