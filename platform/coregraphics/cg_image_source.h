// Stand-in for ImageIO's image sources over files. The format is told by the
// content, never by the name: PNG (libpng) and JPEG (libjpeg-turbo); any
// other content gives no image. Images are decoded into the 32-bit
// premultiplied layout (bitmap info 8194, device RGB).
#pragma once

#include "platform/corefoundation/cf_dictionary.h"
#include "platform/corefoundation/cf_url.h"
#include "platform/coregraphics/cg_image.h"

typedef struct CGImageSource* CGImageSourceRef;

// Option keys, taken and ignored: images are always decoded at once into
// 32-bit pixels.
#define kCGImageSourceShouldCache CFSTR("kCGImageSourceShouldCache")
#define kCGImageSourceShouldPreferRGB32 CFSTR("kCGImageSourceShouldPreferRGB32")

// Images of more pixels than this are refused (256 MB of 32-bit pixels).
inline constexpr size_t kCGImageSourceMaxPixels = size_t{1} << 26;

// Reads the file's bytes; null when it cannot be read.
CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef options);
// Null for an index other than 0, content that is not a PNG or JPEG image,
// a damaged image, or one of more than kCGImageSourceMaxPixels pixels.
CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef source, size_t index, CFDictionaryRef options);
CFTypeID CGImageSourceGetTypeID();
