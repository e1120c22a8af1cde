#include "graphics/image_file_loading.h"

#include <cstdint>
#include <cstring>
#include <fstream>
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

size_t BigEndian16(const unsigned char* bytes)
{
    return size_t{bytes[0]} << 8 | bytes[1];
}

size_t BigEndian32(const unsigned char* bytes)
{
    return BigEndian16(bytes) << 16 | BigEndian16(bytes + 2);
}

bool ReadBytes(std::ifstream& file, unsigned char* bytes, std::streamsize count)
{
    return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes), count));
}

// The first frame header's size: the markers before it are skipped by their
// lengths, so only the header part of the file is read.
bool ReadJpegSize(std::ifstream& file, size_t& width, size_t& height)
{
    unsigned char marker[4];
    while (ReadBytes(file, marker, 2))
    {
        if (marker[0] != 0xFF)
            return false;
        // Fill bytes before a marker.
        if (marker[1] == 0xFF)
        {
            file.seekg(-1, std::ios::cur);
            continue;
        }
        if (!ReadBytes(file, marker + 2, 2))
            return false;
        const size_t length = BigEndian16(marker + 2);
        if (length < 2)
            return false;
        const unsigned char type = marker[1];
        const bool frame = type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC;
        if (frame)
        {
            unsigned char header[5];
            if (length < 2 + sizeof header || !ReadBytes(file, header, sizeof header))
                return false;
            height = BigEndian16(header + 1);
            width = BigEndian16(header + 3);
            return true;
        }
        file.seekg(static_cast<std::streamoff>(length - 2), std::ios::cur);
    }
    return false;
}

} // namespace

bool ReadImageFileSize(const char* path, size_t& width, size_t& height)
{
    if (!path || !*path)
        return false;
    std::ifstream file(path, std::ios::binary);
    unsigned char start[24];
    if (!file || !ReadBytes(file, start, 2))
        return false;
    if (start[0] == 0xFF && start[1] == 0xD8)
        return ReadJpegSize(file, width, height);
    // The signature, then the IHDR chunk: its length, its type, the width
    // and the height.
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!ReadBytes(file, start + 2, sizeof start - 2) || std::memcmp(start, kPngSignature, sizeof kPngSignature) != 0 ||
        std::memcmp(start + 12, "IHDR", 4) != 0)
        return false;
    width = BigEndian32(start + 16);
    height = BigEndian32(start + 20);
    return true;
}

bool IsImageFileTooLarge(size_t width, size_t height)
{
    return width > kMaxPngBitmapSide || height > kMaxPngBitmapSide ||
           (height != 0 && width > kMaxImageFilePixels / height);
}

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
