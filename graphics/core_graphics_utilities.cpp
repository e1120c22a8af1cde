/*
 * Wraps the Core Graphics and Core Text calls used for bitmaps, images and fonts. Bitmap contexts
 * are created here, optionally with y running downwards, and contexts of unknown kind are tested
 * for pixels before being treated as bitmaps. Fonts are translated to and from IFontDescription,
 * in whole points. What a Create function returns belongs to the caller.
 */
#include "graphics/core_graphics_utilities.h"

#include <dlfcn.h>

#include <cmath>
#include <vector>

#include "graphics/bitmap_context_parameters.h"
#include "graphics/font_description.h"
#include "platform/corefoundation/cf_string.h"

namespace Orrin::Graphics {

CGContextRef CreateNativeBitmapContext(const Core::C2DSize& size, int bitsPerPixel)
{
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    CGBitmapInfo info = 0;
    CGColorSpaceRef space = nullptr;
    size_t bytesPerRow = 0, bitsPerComponent = 0;
    GetBitmapContextParameters(bitsPerPixel, size_t(size.width), info, space, bytesPerRow, bitsPerComponent);
    CGContextRef context = nullptr;
    // A zero row length means no usable layout for this depth, and the result is null. Given no
    // buffer, Core Graphics allocates and frees the pixels itself.
    if (bytesPerRow * size_t(size.height) != 0)
        context = CGBitmapContextCreate(nullptr, size_t(size.width), size_t(size.height), bitsPerComponent,
                                        bytesPerRow, space, info);
    // The context keeps its own reference to the colour space, so ours is dropped whether or not
    // creation worked.
    CGColorSpaceRelease(space);
    return context;
}

CGContextRef CreateFlippedBitmapContext(const Core::C2DSize& size, int bitsPerPixel)
{
    CGContextRef context = CreateNativeBitmapContext(size, bitsPerPixel);
    if (context)
    {
        // The text matrix is mirrored as well, so that glyphs stay upright under the flip below.
        CGContextSetTextMatrix(context, CGAffineTransform{1, 0, 0, -1, 0, 0});
        // The order matters: the scale, added last, acts on a point first. At height 100, y = 10
        // becomes -10 and then 90, so y = 0 is the top edge.
        CGContextTranslateCTM(context, 0, size.height);
        CGContextScaleCTM(context, 1, -1);
    }
    return context;
}

Core::C2DSize GetNativeBitmapSize(CGContextRef context)
{
    if (!context)
        return {};
    return Core::C2DSize(int(CGBitmapContextGetWidth(context)), int(CGBitmapContextGetHeight(context)));
}

int GetNativeBitmapBitsPerPixel(CGContextRef context)
{
    return context ? int(CGBitmapContextGetBitsPerPixel(context)) : 0;
}

namespace {

using ContextTypeFunction = CGContextType (*)(CGContextRef);

ContextTypeFunction ContextTypeLookup()
{
    // Looked up at run time, once, because the system may lack this function; the pointer is then
    // null.
    static const ContextTypeFunction function =
        reinterpret_cast<ContextTypeFunction>(dlsym(RTLD_DEFAULT, "CGContextGetType"));
    return function;
}

} // namespace

void* GetNativeBitmapData(CGContextRef context)
{
    if (!context)
        return nullptr;
    const ContextTypeFunction getType = ContextTypeLookup();
    // A context of another type has no pixels to offer. Where the type cannot be asked,
    // CGBitmapContextGetData decides, as it gives null for such contexts.
    if (getType && getType(context) != kCGContextTypeBitmap)
        return nullptr;
    return CGBitmapContextGetData(context);
}

CGContextRef GetNativeBitmapContext(CGContextRef context)
{
    // The same context, not retained, or null when it has no pixel memory.
    return GetNativeBitmapData(context) ? context : nullptr;
}

CGImageRef CreateNativeImageFromBitmap(CGContextRef context)
{
    if (!context)
        return nullptr;
    CGImageRef image = CreateImageFromBitmapContext(context, nullptr, nullptr, nullptr);
    // Success uses up the caller's reference to the context; on failure the caller still owns it.
    if (image)
        CGContextRelease(context);
    return image;
}

Core::C2DSize GetNativeImageSize(CGImageRef image)
{
    if (!image)
        return {};
    return Core::C2DSize(int(double(CGImageGetWidth(image)) + 0.5), int(double(CGImageGetHeight(image)) + 0.5));
}

int GetNativeImageBitsPerPixel(CGImageRef image)
{
    return image ? int(CGImageGetBitsPerPixel(image)) : 0;
}

void ReleaseNativeImage(CGImageRef image)
{
    if (image)
        CGImageRelease(image);
}

void SaveNativeContextState(CGContextRef context)
{
    if (context)
        CGContextSaveGState(context);
}

void RestoreNativeContextState(CGContextRef context)
{
    if (context)
        CGContextRestoreGState(context);
}

void GetFontDescriptionFromNativeFont(CTFontRef font, IFontDescription& description)
{
    description.SetUnderline(false);
    description.SetStyleFlag(false);
    description.SetQuality(kFontQualityClearType);

    // Set first, so the name stays empty when the font has no family name or the name is not plain
    // ASCII.
    description.SetFaceName("");
    if (CFStringRef family = CTFontCopyFamilyName(font))
    {
        // This shortcut may give null even for an ASCII name, so the copy below is needed. One
        // byte per character plus the terminator is enough there, as ASCII has no longer
        // characters.
        if (const char* direct = CFStringGetCStringPtr(family, kCFStringEncodingASCII))
        {
            description.SetFaceName(direct);
        }
        else
        {
            std::vector<char> buffer(size_t(CFStringGetLength(family)) + 1);
            if (CFStringGetCString(family, buffer.data(), CFIndex(buffer.size()), kCFStringEncodingASCII))
                description.SetFaceName(buffer.data());
        }
        CFRelease(family);
    }
    // Rounds to whole points: 12.5 becomes 13.
    description.SetSize(int(CTFontGetSize(font) + 0.5), kFontSizePoints);
    const CTFontSymbolicTraits traits = CTFontGetSymbolicTraits(font);
    description.SetItalic((traits & kCTFontTraitItalic) != 0);
    description.SetWeight((traits & kCTFontTraitBold) != 0 ? kFontWeightBoldValue : kFontWeightNormalValue);
}

CTFontRef CreateNativeFontFromDescription(const IFontDescription& description)
{
    CFStringRef name = CFStringCreateWithCString(nullptr, description.GetFaceName(), kCFStringEncodingUTF8);
    if (!name)
        return nullptr;
    int size = description.GetSize();
    if (size != 0 && description.GetSizeUnit() == kFontSizeCellPixels)
        size = PixelsToPoints(size);
    // A size of 0 makes Core Text choose its default size.
    CTFontRef font = CTFontCreateWithName(name, size, nullptr);
    const bool bold = description.GetWeight() == kFontWeightBoldValue;
    if (font && (description.IsItalic() || description.IsUnderline() || bold))
    {
        const CTFontSymbolicTraits traits =
            (description.IsItalic() ? kCTFontTraitItalic : 0) | (bold ? kCTFontTraitBold : 0);
        // Passing the traits as both value and mask only switches traits on and leaves the others
        // as they are; size 0 keeps the font's size. When the family has no such face the result
        // is null, and the plain font is kept.
        if (CTFontRef copy = CTFontCreateCopyWithSymbolicTraits(font, 0, nullptr, traits, traits))
        {
            CFRelease(font);
            font = copy;
        }
    }
    CFRelease(name);
    return font;
}

double GetNativeFontSize(CTFontRef font, CGContextRef)
{
    return font ? CTFontGetSize(font) : 0;
}

void ReleaseNativeFont(CTFontRef font)
{
    // CFRelease must not be given null, hence the check.
    if (font)
        CFRelease(font);
}

int PixelsToPoints(int pixels)
{
    // Rounds up, so 13 pixels give 9.75 and then 10 points, and 1 pixel gives 1. A positive size
    // thus never becomes 0, which Core Text would take as a request for its default.
    return int(std::ceil(pixels * 0.75));
}

} // namespace Orrin::Graphics
