/*
 * Maps a bit depth to CoreGraphics parameters and wraps a context's pixels in an image without
 * copying them. The image creation uses the table to tell known depths from others and to get a
 * default colour space, then reads the real layout from the context. On every path past the null
 * check, the release callback runs exactly once, now or when the image lets go of the pixels.
 */
#include "graphics/bitmap_context_parameters.h"

namespace Orrin::Graphics {

void GetBitmapContextParameters(int bitsPerPixel, size_t width, CGBitmapInfo& bitmapInfo,
                                CGColorSpaceRef& colorSpace, size_t& bytesPerRow, size_t& bitsPerComponent)
{
    switch (bitsPerPixel)
    {
    case 1:
    case 8:
        bitmapInfo = kCGImageAlphaNone;
        colorSpace = CGColorSpaceCreateDeviceGray();
        // Width 5 gives 71 / 8 = 8, already a multiple of 4; width 4 gives 63 / 8 = 7, masked down
        // to 4.
        bytesPerRow = ((8 * width + 31) / 8) & ~size_t(3);
        bitsPerComponent = 8;
        return;
    case 16:
        bitmapInfo = kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder16Little;
        colorSpace = CGColorSpaceCreateDeviceRGB();
        // An odd width gains one pixel of padding: width 5 takes 12 bytes a row.
        bytesPerRow = 2 * (width + (width & 1));
        bitsPerComponent = 5;
        return;
    case 24:
    case 32:
        bitmapInfo = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;
        colorSpace = CGColorSpaceCreateDeviceRGB();
        bytesPerRow = 4 * width;
        bitsPerComponent = 8;
        return;
    // Zero bytes per row marks the depth as unsupported. A colour space is still created, so
    // callers release it the same way for every depth.
    default:
        bitmapInfo = 0;
        colorSpace = CGColorSpaceCreateDeviceRGB();
        bytesPerRow = 0;
        bitsPerComponent = 0;
        return;
    }
}

namespace {

void ReleaseContextData(void* info, const void*, size_t)
{
    CGContextRelease(static_cast<CGContextRef>(info));
}

} // namespace

CGImageRef CreateImageFromBitmapContext(CGContextRef context, CGColorSpaceRef colorSpace,
                                        CGDataProviderReleaseDataCallback release, void* releaseArgument)
{
    // Returns without calling release, so a caller that took a reference for the image must check
    // for null first.
    if (!context)
        return nullptr;
    const int bitsPerPixel = static_cast<int>(CGBitmapContextGetBitsPerPixel(context));
    const size_t width = CGBitmapContextGetWidth(context);
    const size_t height = CGBitmapContextGetHeight(context);
    CGBitmapInfo info = 0;
    CGColorSpaceRef depthSpace = nullptr;
    size_t bytesPerRow = 0, bitsPerComponent = 0;
    GetBitmapContextParameters(bitsPerPixel, width, info, depthSpace, bytesPerRow, bitsPerComponent);
    void* data = CGBitmapContextGetData(context);
    if (bytesPerRow == 0 || !data)
    {
        // A copy holds none of the context's memory: what the caller handed
        // over for the image goes back at once.
        CGColorSpaceRelease(depthSpace);
        if (release)
            release(releaseArgument, nullptr, 0);
        // The callback has already run, so the caller must hold the context by some other
        // reference for this call.
        return CGBitmapContextCreateImage(context);
    }
    // The context's own rows and info describe its memory, whatever the table says.
    bytesPerRow = CGBitmapContextGetBytesPerRow(context);
    info = CGBitmapContextGetBitmapInfo(context);
    bitsPerComponent = CGBitmapContextGetBitsPerComponent(context);

    if (!release)
    {
        // The provider only points at the pixels, so the context has to outlive the image;
        // ReleaseContextData undoes this retain.
        CGContextRetain(context);
        release = ReleaseContextData;
        releaseArgument = context;
    }
    CGDataProviderRef provider = CGDataProviderCreateWithData(releaseArgument, data, bytesPerRow * height, release);
    CGImageRef image = nullptr;
    if (provider)
    {
        image = CGImageCreate(width, height, bitsPerComponent, bitsPerPixel, bytesPerRow,
                              colorSpace ? colorSpace : depthSpace, info, provider, nullptr, true,
                              kCGRenderingIntentDefault);
        // Without an image the provider's last reference goes here and its
        // release runs, balancing what the caller or the retain above took.
        CGDataProviderRelease(provider);
    }
    else
    {
        // No provider exists to run the callback later, so it is called here to give the reference
        // back.
        release(releaseArgument, data, 0);
    }
    // The image keeps its own reference to the colour space it uses, so the table's goes here,
    // whether it was used or not.
    CGColorSpaceRelease(depthSpace);
    return image;
}

} // namespace Orrin::Graphics
