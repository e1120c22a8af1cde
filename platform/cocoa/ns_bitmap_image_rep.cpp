/*
 * Backs an Objective-C bitmap object with a CoreGraphics bitmap context kept in the object's
 * hidden state. The class's alloc attaches an empty state and an initialiser then fills it through
 * MakePixels, while MakeBitmapRep does both steps for C++ callers. Pixel access, image snapshots
 * and graphics contexts all work on that one context, so what is drawn through one is seen by the
 * others. Until pixels have been made the context is null, and the methods that depend on it
 * answer zero, null or nil. The methods are registered when the library loads.
 */
#include "platform/cocoa/ns_bitmap_image_rep.h"

#include <algorithm>
#include <cstring>

#include "platform/cocoa/appkit_internal.h"
#include "platform/coregraphics/cg_bitmap_context.h"
#include "platform/coregraphics/cg_color_space.h"

namespace StandIn::Cocoa::Detail {

namespace {

class BitmapRepState final : public StandIn::ObjC::HiddenState
{
public:
    // Both release functions accept null, so a rep whose initialiser failed or never ran can be
    // destroyed too.
    ~BitmapRepState() override
    {
        CGImageRelease(image);
        CGContextRelease(context);
    }

    CGContextRef context = nullptr;
    // In points and independent of the pixel counts: setting it does not resize the context.
    NSSize size = {0, 0};
    // The last snapshot made by BitmapRepImage, owned by this state.
    CGImageRef image = nullptr;
};

BitmapRepState* RepOf(id rep)
{
    return StateOf<BitmapRepState>(rep);
}

bool MakePixels(BitmapRepState* state, size_t width, size_t height)
{
    if (width == 0 || height == 0)
        return false;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // With null data CoreGraphics allocates and owns the memory. A row of 100 pixels takes 400
    // bytes, and alpha first in little-endian 32-bit order lets a pixel be read through a uint32_t
    // as 0xAARRGGBB.
    state->context = CGBitmapContextCreate(nullptr, width, height, 8, width * 4, space,
                                           kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    // The context holds its own reference to the colour space, so ours is dropped whether or not
    // creation worked.
    CGColorSpaceRelease(space);
    state->size = NSMakeSize(static_cast<CGFloat>(width), static_cast<CGFloat>(height));
    return state->context != nullptr;
}

} // namespace

Class BitmapImageRepClass()
{
    static const Class imageRep = StandIn::ObjC::GetBuiltInClass("NSImageRep", objc_getClass("NSObject"));
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSBitmapImageRep", imageRep);
    return cls;
}

id MakeBitmapRep(size_t width, size_t height, NSSize size)
{
    id rep = class_createInstance(BitmapImageRepClass(), 0);
    auto* state = new BitmapRepState;
    // Attached before the pixels are made, so the failure path below has only the rep to release.
    StandIn::ObjC::SetHiddenState(rep, state);
    if (!MakePixels(state, width, height))
    {
        objc_release(rep);
        return nil;
    }
    // Replaces the pixel size MakePixels has just stored: 200 by 200 pixels with a size of 100 by
    // 100 gives two pixels per point.
    state->size = size;
    return rep;
}

// The three outputs are written only on success. Step between rows with bytesPerRow, as width * 4
// is merely what was requested.
uint32_t* BitmapRepPixels(id rep, size_t* width, size_t* height, size_t* bytesPerRow)
{
    BitmapRepState* state = RepOf(rep);
    if (!state || !state->context)
        return nullptr;
    *width = CGBitmapContextGetWidth(state->context);
    *height = CGBitmapContextGetHeight(state->context);
    *bytesPerRow = CGBitmapContextGetBytesPerRow(state->context);
    return static_cast<uint32_t*>(CGBitmapContextGetData(state->context));
}

CGImageRef BitmapRepImage(id rep)
{
    BitmapRepState* state = RepOf(rep);
    if (!state || !state->context)
        return nullptr;
    // Each call drops the previous snapshot, so a caller that needs one for longer has to retain
    // it.
    CGImageRelease(state->image);
    state->image = CGBitmapContextCreateImage(state->context);
    return state->image;
}

namespace {

id Alloc(id self, SEL)
{
    // Uses the receiver rather than BitmapImageRepClass, so a subclass gets instances of its own
    // class.
    id rep = class_createInstance(reinterpret_cast<Class>(self), 0);
    StandIn::ObjC::SetHiddenState(rep, new BitmapRepState);
    return rep;
}

// The unnamed arguments are ignored: three samples per pixel still give 32-bit pixels, and the row
// length is the context's, not the one asked for.
id InitWithPlanes(id self, SEL, unsigned char** planes, NSInteger width, NSInteger height, NSInteger bitsPerSample,
                  NSInteger samplesPerPixel, BOOL, BOOL planar, id, NSInteger, NSInteger)
{
    const bool ownPlanes = !planes || !planes[0];
    // MakePixels comes last, so the casts to size_t see only positive numbers and nothing is
    // allocated for a refused layout.
    if (!ownPlanes || bitsPerSample != 8 || (samplesPerPixel != 3 && samplesPerPixel != 4) || planar ||
        width <= 0 || height <= 0 || !MakePixels(RepOf(self), static_cast<size_t>(width), static_cast<size_t>(height)))
    {
        objc_release(self);
        return nil;
    }
    return self;
}

id InitWithCGImage(id self, SEL, CGImageRef image)
{
    BitmapRepState* state = RepOf(self);
    if (!image || !MakePixels(state, CGImageGetWidth(image), CGImageGetHeight(image)))
    {
        objc_release(self);
        return nil;
    }
    // MakePixels has just set the size to the pixel size, so the image is drawn one to one.
    CGContextDrawImage(state->context, CGRectMake(0, 0, state->size.width, state->size.height), image);
    return self;
}

NSInteger PixelsWide(id self, SEL)
{
    BitmapRepState* state = RepOf(self);
    return state->context ? static_cast<NSInteger>(CGBitmapContextGetWidth(state->context)) : 0;
}

NSInteger PixelsHigh(id self, SEL)
{
    BitmapRepState* state = RepOf(self);
    return state->context ? static_cast<NSInteger>(CGBitmapContextGetHeight(state->context)) : 0;
}

NSInteger BitsPerPixel(id, SEL)
{
    return 32;
}

NSInteger BytesPerRow(id self, SEL)
{
    BitmapRepState* state = RepOf(self);
    return state->context ? static_cast<NSInteger>(CGBitmapContextGetBytesPerRow(state->context)) : 0;
}

unsigned char* BitmapData(id self, SEL)
{
    BitmapRepState* state = RepOf(self);
    return state->context ? static_cast<unsigned char*>(CGBitmapContextGetData(state->context)) : nullptr;
}

NSSize Size(id self, SEL)
{
    return RepOf(self)->size;
}

void SetSize(id self, SEL, NSSize size)
{
    RepOf(self)->size = size;
}

CGImageRef GetCGImage(id self, SEL)
{
    return BitmapRepImage(self);
}

id ColorAt(id self, SEL, NSInteger x, NSInteger y)
{
    size_t width = 0, height = 0, stride = 0;
    const uint32_t* pixels = BitmapRepPixels(self, &width, &height, &stride);
    if (!pixels || x < 0 || y < 0 || static_cast<size_t>(x) >= width || static_cast<size_t>(y) >= height)
        return nil;
    // The stride is in bytes, hence the byte pointer: x = 3, y = 2 with a stride of 400 reads at
    // offset 812.
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(pixels) +
                                                              static_cast<size_t>(y) * stride + x * 4);
    const CGFloat a = (pixel >> 24) / 255.0;
    // Undoes the premultiplication. For 0x80400000 alpha is 128/255 and red 64/255, giving a red
    // of 0.5. Zero alpha yields 0 instead of a division by zero, and a channel larger than its
    // alpha is capped at 1.
    auto channel = [&](int shift) { return a > 0 ? std::min<CGFloat>(((pixel >> shift) & 0xFF) / 255.0 / a, 1) : 0; };
    return objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSColor")), Sel("colorWithDeviceRed:green:blue:alpha:"),
                            channel(16), channel(8), channel(0), a);
}

id GraphicsContextWithRep(id, SEL, id rep)
{
    BitmapRepState* state = RepOf(rep);
    if (!state || !state->context)
        return nil;
    return objc_autorelease(MakeGraphicsContext(state->context, false));
}

const InstallAtLoad g_install([] {
    Class rep = BitmapImageRepClass();
    AddClassMethod(rep, "alloc", Alloc, "@@:");
    AddMethod(rep,
              "initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:isPlanar:"
              "colorSpaceName:bytesPerRow:bitsPerPixel:",
              InitWithPlanes, "@@:^*qqqqcc@qq");
    AddMethod(rep, "initWithCGImage:", InitWithCGImage, "@@:^{CGImage=}");
    AddMethod(rep, "pixelsWide", PixelsWide, "q@:");
    AddMethod(rep, "pixelsHigh", PixelsHigh, "q@:");
    AddMethod(rep, "bitsPerPixel", BitsPerPixel, "q@:");
    AddMethod(rep, "bytesPerRow", BytesPerRow, "q@:");
    AddMethod(rep, "bitmapData", BitmapData, "*@:");
    AddMethod(rep, "size", Size, "{CGSize=dd}@:");
    AddMethod(rep, "setSize:", SetSize, "v@:{CGSize=dd}");
    AddMethod(rep, "CGImage", GetCGImage, "^{CGImage=}@:");
    AddMethod(rep, "colorAtX:y:", ColorAt, "@@:qq");
    AddClassMethod(GraphicsContextClass(), "graphicsContextWithBitmapImageRep:", GraphicsContextWithRep, "@@:@");
});

} // namespace

} // namespace StandIn::Cocoa::Detail
