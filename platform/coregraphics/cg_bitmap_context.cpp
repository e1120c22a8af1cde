/*
 * Creates bitmap contexts over zeroed memory of their own and answers questions about them.
 * Creation works out the pixel size, has LayoutFor accept or refuse the format, checks the sizes
 * and records everything in a ContextObject. The getters read those records back through BitmapOf,
 * which turns a context of another type into null, so they answer 0 or null for it.
 */
#include "platform/coregraphics/cg_bitmap_context.h"

#include <cstdlib>
#include <limits>

#include "platform/coregraphics/cg_objects.h"

using StandIn::CoreGraphics::ContextObject;
using StandIn::CoreGraphics::PixelLayout;

namespace {

const ContextObject* BitmapOf(CGContextRef context)
{
    const ContextObject* object = StandIn::CoreGraphics::ContextOf(context);
    return object && object->type == kCGContextTypeBitmap ? object : nullptr;
}

} // namespace

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo)
{
    // Memory lent by the caller is not supported: no caller here lends any.
    if (data || width == 0 || height == 0)
        return nullptr;
    // Five-bit components pack into 16-bit words with one bit unused.
    const size_t components =
        CGColorSpaceGetNumberOfComponents(space) + ((bitmapInfo & kCGBitmapAlphaInfoMask) != kCGImageAlphaNone);
    // Any alpha setting other than none counts as a component, even one whose bits are skipped:
    // 8-bit RGB with alpha gives 8 × 4 = 32 bits. Five-bit formats take 16 whatever the count.
    const size_t bitsPerPixel = bitsPerComponent == 5 ? 16 : bitsPerComponent * components;
    PixelLayout layout;
    // Decides whether the combination of depth, color model and flags can be drawn at all, and
    // fills in the layout used from here on.
    if (!StandIn::CoreGraphics::LayoutFor(bitsPerComponent, bitsPerPixel, bitmapInfo, CGColorSpaceGetModel(space),
                                          &layout))
        return nullptr;
    const size_t pixelBytes = StandIn::CoreGraphics::BytesPerPixel(layout);
    // The order matters: the first test keeps width * pixelBytes from overflowing, and the second
    // makes bytesPerRow nonzero, so the third can divide by it. A width of 100 with 4-byte pixels
    // needs rows of at least 400 bytes; longer rows are accepted as padding.
    if (width > std::numeric_limits<size_t>::max() / pixelBytes || bytesPerRow < width * pixelBytes ||
        height > std::numeric_limits<size_t>::max() / bytesPerRow)
        return nullptr;
    // calloc clears the memory, so a new context starts with every byte zero, row padding
    // included.
    void* pixels = std::calloc(height, bytesPerRow);
    if (!pixels)
        return nullptr;
    auto* object = new ContextObject;
    object->type = kCGContextTypeBitmap;
    object->pixels = {static_cast<uint8_t*>(pixels), width, height, bytesPerRow, layout};
    // Records that the block allocated above belongs to this object and not to a caller.
    object->ownsPixels = true;
    object->bitsPerComponent = bitsPerComponent;
    object->bitsPerPixel = bitsPerPixel;
    object->info = bitmapInfo;
    // The context takes its own reference, so the caller may release the space after creation.
    object->space = CGColorSpaceRetain(space);
    return reinterpret_cast<CGContextRef>(CFRuntimeObject::Make(StandIn::CoreFoundation::CFTypeClass(), object));
}

void* CGBitmapContextGetData(CGContextRef context)
{
    const ContextObject* object = BitmapOf(context);
    // The memory stays the context's: callers must not free it or use it once the context is gone.
    return object ? object->pixels.data : nullptr;
}

size_t CGBitmapContextGetWidth(CGContextRef context)
{
    const ContextObject* object = BitmapOf(context);
    return object ? object->pixels.width : 0;
}

size_t CGBitmapContextGetHeight(CGContextRef context)
{
    const ContextObject* object = BitmapOf(context);
    return object ? object->pixels.height : 0;
}

size_t CGBitmapContextGetBitsPerComponent(CGContextRef context)
{
    const ContextObject* object = BitmapOf(context);
    return object ? object->bitsPerComponent : 0;
}

size_t CGBitmapContextGetBitsPerPixel(CGContextRef context)
{
    const ContextObject* object = BitmapOf(context);
    // The size worked out at creation, not a multiple of the component size in every case: 5 bits
    // per component answers 16.
    return object ? object->bitsPerPixel : 0;
}

size_t CGBitmapContextGetBytesPerRow(CGContextRef context)
{
    const ContextObject* object = BitmapOf(context);
    // The stride given at creation. Code walking the rows must step by this and not by width times
    // pixel size, since rows may be padded.
    return object ? object->pixels.bytesPerRow : 0;
}

CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef context)
{
    const ContextObject* object = BitmapOf(context);
    return object ? object->info : 0;
}

CGColorSpaceRef CGBitmapContextGetColorSpace(CGContextRef context)
{
    const ContextObject* object = BitmapOf(context);
    // Handed out without a retain, so a caller that keeps it beyond the context's life must retain
    // it.
    return object ? object->space : nullptr;
}

CGImageRef CGBitmapContextCreateImage(CGContextRef context)
{
    const ContextObject* object = BitmapOf(context);
    if (!object)
        return nullptr;
    // Passes on the format recorded at creation, so the image describes its pixels just as the
    // context does.
    return StandIn::CoreGraphics::CreateImageCopy(object->pixels, object->bitsPerComponent, object->bitsPerPixel,
                                                  object->info, object->space);
}
