/*
 * Reads image files in two ways: the size alone, from the header, and the whole picture into a
 * bitmap context. ReadImageFileSize recognises SVG by the extension and PNG and JPEG by their
 * first bytes, while LoadImageFile goes by the extension alone; IsImageFileTooLarge judges a size
 * so read. The platform path creates a string, a URL, an image source and an image in turn, each
 * step depending on the one before, and releases what it got whether or not a context came of it.
 */
#include "graphics/image_file_loading.h"

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include <sys/stat.h>

// Uses FILE without declaring it.
#include <jpeglib.h>

#include "core/files/file_path.h"
#include "graphics/core_graphics_utilities.h"
#include "graphics/png_bitmap.h"
#include "graphics/svg_bitmap.h"
#include "graphics/svg_image.h"
#include "platform/corefoundation/cf_boolean.h"
#include "platform/corefoundation/cf_dictionary.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/corefoundation/cf_url.h"
#include "platform/coregraphics/cg_geometry.h"
#include "platform/coregraphics/cg_image_source.h"
#include "platform/coregraphics/jpeg_error_jump.h"

namespace Orrin::Graphics {

// SVG documents are refused past the same caps as image files.
static_assert(kMaxSVGBitmapPixels == kMaxImageFilePixels && kMaxSVGBitmapSide == kMaxPngBitmapSide);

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
    // Equal only when both strings end together: ".pn" against ".png" stops with a terminator
    // facing 'g' and fails.
    return *extension == *lowerCase;
}

size_t BigEndian16(const unsigned char* bytes)
{
    // The high byte is widened before the shift; 0x01, 0x2C gives 256 + 44 = 300.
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

// The size the decoder will see: the library's own header reader, which
// skips what the decoder skips (stray bytes, restart markers, comments), and
// reads the file only up to its first scan. A file that stops after its frame
// header still states its size.
bool ReadJpegSize(const char* path, size_t& width, size_t& height)
{
    FILE* const file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    jpeg_decompress_struct info;
    StandIn::CoreGraphics::JpegErrorJump error;
    // The error handler has to be in place before jpeg_create_decompress, which may already report
    // an error through it.
    error.Install(info);
    if (setjmp(error.jump) == 0)
    {
        // Zeroes the sizes, which only the frame header sets.
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
    }
    // Reached both after a normal header read and after a jump out of it, so the sizes decide, not
    // the way here. Without them the caller's width and height stay untouched.
    const bool read = info.image_width > 0 && info.image_height > 0;
    if (read)
    {
        width = info.image_width;
        height = info.image_height;
    }
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return read;
}

} // namespace

bool ReadImageFileSize(const char* path, size_t& width, size_t& height)
{
    if (!path || !*path)
        return false;
    const std::unique_ptr<char[]> extension(System::CFilePath(path).GetExtension());
    if (extension && IsExtension(extension.get(), ".svg"))
    {
        // Drawn at whole pixels, rounded up.
        double svgWidth = 0.0, svgHeight = 0.0;
        if (!ReadSVGFileSize(path, svgWidth, svgHeight))
            return false;
        const double most = double(SIZE_MAX);
        // 99.2 becomes 100. A value too large for size_t, or not a number, fails the comparison
        // and becomes SIZE_MAX, as converting it would be undefined.
        width = svgWidth < most ? size_t(std::ceil(svgWidth)) : SIZE_MAX;
        height = svgHeight < most ? size_t(std::ceil(svgHeight)) : SIZE_MAX;
        return true;
    }
    std::ifstream file(path, std::ios::binary);
    unsigned char start[24];
    // Two bytes settle whether it is a JPEG, so a JPEG is not turned away for lacking the 24 bytes
    // a PNG needs: 8 of signature, then 4 each of chunk length, type, width and height.
    if (!file || !ReadBytes(file, start, 2))
        return false;
    if (start[0] == 0xFF && start[1] == 0xD8)
        return ReadJpegSize(path, width, height);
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
    // Dividing avoids an overflow in width * height and is exact for whole numbers: with a cap of
    // 100 and a height of 30 the quotient is 3, so width 3 (90 pixels) passes and width 4 (120)
    // does not.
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
    struct stat status {};
    // Directories, pipes and devices are refused before anything opens them.
    if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<uint64_t>(status.st_size) > kMaxPlatformImageFileBytes)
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
            // Drawn before the flip, in the context's native bottom-up space. The calls after it
            // turn y into height - y, so in a context 100 high a later y of 10 lies at 90 in
            // native terms.
            CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(width), CGFloat(height)), image);
            // The set-up every flipped bitmap context has.
            CGContextSetTextMatrix(context, CGAffineTransform{1, 0, 0, -1, 0, 0});
            CGContextTranslateCTM(context, 0, CGFloat(height));
            CGContextScaleCTM(context, 1, -1);
        }
        CGImageRelease(image);
    }
    // CFRelease must not be given null, hence the tests.
    if (source)
        CFRelease(source);
    if (url)
        CFRelease(url);
    CFRelease(string);
    return context;
}

} // namespace Orrin::Graphics
