#include "graphics/image_file_loading.h"

#include <memory>

#include "core/files/file_path.h"
#include "graphics/core_graphics_utilities.h"
#include "graphics/png_bitmap.h"
#include "graphics/svg_bitmap.h"
#include "platform/corefoundation/cf_boolean.h"
#include "platform/corefoundation/cf_dictionary.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/corefoundation/cf_url.h"
#include "platform/coregraphics/cg_geometry.h"
#include "platform/coregraphics/cg_image_source.h"

namespace Orrin::Graphics {

namespace {

// ASCII letters only, so that no locale (a Turkish "I") changes the answer.
bool IsExtension(const char* extension, const char* lowerCase)
{
    for (; *extension && *lowerCase; ++extension, ++lowerCase)
    {
        const char c = (*extension >= 'A' && *extension <= 'Z') ? char(*extension - 'A' + 'a') : *extension;
        if (c != *lowerCase)
            return false;
    }
    return *extension == *lowerCase;
}

} // namespace

CGContextRef LoadImageFile(const char* path, bool* hasTransparency)
{
    if (!path || !*path)
        return nullptr;
    const std::unique_ptr<char[]> extension(System::CFilePath(path).GetExtension());
    if (extension && IsExtension(extension.get(), ".png"))
        return LoadPngBitmap(path, hasTransparency);
    if (extension && IsExtension(extension.get(), ".svg"))
        return LoadSVGFileBitmap(path, hasTransparency, 1.0);
    return LoadPlatformImageFile(path, hasTransparency);
}

CGContextRef LoadPlatformImageFile(const char* path, bool* hasTransparency)
{
    if (hasTransparency)
        *hasTransparency = false;
    if (!path || !*path)
        return nullptr;
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingUTF8);
    if (!string)
        return nullptr;
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, string, kCFURLPOSIXPathStyle, false);
    CGImageSourceRef source = url ? CGImageSourceCreateWithURL(url, nullptr) : nullptr;
    CGImageRef image = nullptr;
    if (source)
    {
        CFMutableDictionaryRef options = CFDictionaryCreateMutable(
            kCFAllocatorDefault, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(options, kCGImageSourceShouldCache, kCFBooleanTrue);
        CFDictionarySetValue(options, kCGImageSourceShouldPreferRGB32, kCFBooleanTrue);
        image = CGImageSourceCreateImageAtIndex(source, 0, options);
        CFRelease(options);
    }
    CGContextRef context = nullptr;
    if (image)
    {
        const size_t width = CGImageGetWidth(image), height = CGImageGetHeight(image);
        context = CreateNativeBitmapContext(Core::C2DSize(int(width), int(height)), 32);
        if (context)
        {
            CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(width), CGFloat(height)), image);
            // The set-up every flipped bitmap context has.
            CGContextSetTextMatrix(context, CGAffineTransform{1, 0, 0, -1, 0, 0});
            CGContextTranslateCTM(context, 0, CGFloat(height));
            CGContextScaleCTM(context, 1, -1);
        }
        CGImageRelease(image);
    }
    if (source)
        CFRelease(source);
    if (url)
        CFRelease(url);
    CFRelease(string);
    return context;
}

} // namespace Orrin::Graphics
