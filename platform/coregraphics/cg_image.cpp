/*
 * Builds image objects over the bytes of data providers and reports their properties.
 * CGImageCreate checks the layout and sizes before it allocates anything, so a rejected request
 * leaves no references behind. CreateImageCopy takes a snapshot of a pixel buffer and goes through
 * the same checks, with a provider that frees the copy when its last reference goes.
 */
#include "platform/coregraphics/cg_image.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/coregraphics/cg_objects.h"

using StandIn::CoreGraphics::DataProviderObject;
using StandIn::CoreGraphics::ImageObject;
using StandIn::CoreGraphics::PixelBuffer;
using StandIn::CoreGraphics::PixelLayout;

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                         size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                         CGDataProviderRef provider, const CGFloat*, bool, CGColorRenderingIntent)
{
    const DataProviderObject* data = CFStateOf<DataProviderObject>(provider);
    PixelLayout layout;
    if (!data || width == 0 || height == 0 ||
        !StandIn::CoreGraphics::LayoutFor(bitsPerComponent, bitsPerPixel, bitmapInfo, CGColorSpaceGetModel(space),
                                          &layout))
        return nullptr;
    const size_t rowBytes = StandIn::CoreGraphics::BytesPerPixel(layout);
    // The tests run in an order that keeps the arithmetic from overflowing: width * rowBytes is
    // proven to fit before it is used, and bytesPerRow is known to be at least that, hence not 0,
    // before it divides. The last row needs only its pixels, not its padding: 10 by 3 pixels of 4
    // bytes with rows of 48 bytes need 2 * 48 + 40 = 136 bytes.
    if (width > std::numeric_limits<size_t>::max() / rowBytes || bytesPerRow < width * rowBytes ||
        height - 1 > (std::numeric_limits<size_t>::max() - width * rowBytes) / bytesPerRow ||
        data->size < (height - 1) * bytesPerRow + width * rowBytes)
        return nullptr;
    auto* image = new ImageObject;
    image->width = width;
    image->height = height;
    image->bitsPerComponent = bitsPerComponent;
    image->bitsPerPixel = bitsPerPixel;
    image->bytesPerRow = bytesPerRow;
    image->info = bitmapInfo;
    image->layout = layout;
    // The image takes its own references, so the caller may release the space and the provider
    // straight after this call.
    image->space = CGColorSpaceRetain(space);
    image->provider = CGDataProviderRetain(provider);
    return reinterpret_cast<CGImageRef>(CFRuntimeObject::Make(StandIn::CoreFoundation::CFTypeClass(), image));
}

size_t CGImageGetWidth(CGImageRef image)
{
    const ImageObject* object = StandIn::CoreGraphics::ImageOf(image);
    return object ? object->width : 0;
}

size_t CGImageGetHeight(CGImageRef image)
{
    const ImageObject* object = StandIn::CoreGraphics::ImageOf(image);
    return object ? object->height : 0;
}

size_t CGImageGetBitsPerComponent(CGImageRef image)
{
    const ImageObject* object = StandIn::CoreGraphics::ImageOf(image);
    return object ? object->bitsPerComponent : 0;
}

size_t CGImageGetBitsPerPixel(CGImageRef image)
{
    const ImageObject* object = StandIn::CoreGraphics::ImageOf(image);
    return object ? object->bitsPerPixel : 0;
}

size_t CGImageGetBytesPerRow(CGImageRef image)
{
    const ImageObject* object = StandIn::CoreGraphics::ImageOf(image);
    return object ? object->bytesPerRow : 0;
}

CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image)
{
    const ImageObject* object = StandIn::CoreGraphics::ImageOf(image);
    return object ? object->info : 0;
}

CGColorSpaceRef CGImageGetColorSpace(CGImageRef image)
{
    const ImageObject* object = StandIn::CoreGraphics::ImageOf(image);
    return object ? object->space : nullptr;
}

CGImageRef CGImageRetain(CGImageRef image)
{
    if (image)
        CFRetain(image);
    return image;
}

void CGImageRelease(CGImageRef image)
{
    if (image)
        CFRelease(image);
}

CFTypeID CGImageGetTypeID()
{
    return CFRuntimeObject::kImageTypeID;
}

namespace StandIn::CoreGraphics {

namespace {

// Matches the malloc in CreateImageCopy; the provider holds its data as const, so the cast only
// restores the type that free takes.
void FreeCopy(void*, const void* data, size_t)
{
    std::free(const_cast<void*>(data));
}

} // namespace

CGImageRef CreateImageCopy(const PixelBuffer& pixels, size_t bitsPerComponent, size_t bitsPerPixel,
                           CGBitmapInfo info, CGColorSpaceRef space)
{
    const size_t size = pixels.bytesPerRow * pixels.height;
    // Asks for at least one byte because malloc(0) may return null, which would look like a failed
    // allocation.
    void* copy = std::malloc(size ? size : 1);
    if (!copy)
        return nullptr;
    std::memcpy(copy, pixels.data, size);
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, copy, size, FreeCopy);
    CGImageRef image = CGImageCreate(pixels.width, pixels.height, bitsPerComponent, bitsPerPixel,
                                     pixels.bytesPerRow, space, info, provider, nullptr, true,
                                     kCGRenderingIntentDefault);
    // Drops the local reference. A created image holds its own, so the copy lives on with it; if
    // creation failed, this was the last one and FreeCopy runs now.
    CGDataProviderRelease(provider);
    return image;
}

} // namespace StandIn::CoreGraphics
