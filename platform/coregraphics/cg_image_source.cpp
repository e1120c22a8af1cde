#include "platform/coregraphics/cg_image_source.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "platform/coregraphics/cg_objects.h"
#include "platform/coregraphics/jpeg_error_jump.h"

namespace {

struct ImageSourceObject final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kImageSourceTypeID;

    CFTypeID GetTypeID() const override { return kTypeID; }

    std::vector<uint8_t> bytes;
};

// Decoded pixels in the 32-bit premultiplied layout, malloc'ed.
struct Decoded
{
    uint8_t* pixels = nullptr;
    size_t width = 0;
    size_t height = 0;
};

bool WithinCap(size_t width, size_t height)
{
    return width > 0 && height > 0 && width <= kCGImageSourceMaxPixels / height;
}

Decoded DecodePNG(const std::vector<uint8_t>& bytes)
{
    Decoded result;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return result;
    if (!WithinCap(image.width, image.height))
    {
        png_image_free(&image);
        return result;
    }
    image.format = PNG_FORMAT_BGRA;
    const size_t size = size_t{image.width} * image.height * 4;
    auto* pixels = static_cast<uint8_t*>(std::malloc(size));
    if (!pixels || !png_image_finish_read(&image, nullptr, pixels, 0, nullptr))
    {
        std::free(pixels);
        png_image_free(&image);
        return result;
    }
    for (size_t i = 0; i < size; i += 4)
    {
        const unsigned alpha = pixels[i + 3];
        for (size_t c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<uint8_t>((pixels[i + c] * alpha + 127) / 255);
    }
    result = {pixels, image.width, image.height};
    return result;
}

// Scans one progressive image may have. An encoder's script has a few per
// component (the library's own progression writes ten for a colour image,
// and a hand-made script a few dozen);
// a file that repeats a scan thousands of times makes the decoder go over
// every coefficient of the image again for each.
constexpr int kMaxJpegScans = 100;

struct JpegProgress
{
    jpeg_progress_mgr manager{};
};

// The library calls it as it reads each scan: past the bound the decode
// stops through the error handler, as for a damaged file.
void JpegScanLimit(j_common_ptr common)
{
    if (!common->is_decompressor)
        return;
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > kMaxJpegScans)
        common->err->error_exit(common);
}

// Only plain C objects live across the jumps.
Decoded DecodeJPEG(const std::vector<uint8_t>& bytes)
{
    Decoded result;
    jpeg_decompress_struct info;
    StandIn::CoreGraphics::JpegErrorJump error;
    error.Install(info);
    uint8_t* volatile pixels = nullptr;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return Decoded{};
    }
    jpeg_create_decompress(&info);
    JpegProgress progress;
    progress.manager.progress_monitor = JpegScanLimit;
    info.progress = &progress.manager;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !WithinCap(info.image_width, info.image_height))
    {
        jpeg_destroy_decompress(&info);
        return result;
    }
    // Opaque pixels read the same premultiplied or not.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    const size_t stride = size_t{info.output_width} * 4;
    pixels = static_cast<uint8_t*>(std::malloc(stride * info.output_height));
    if (!pixels)
    {
        jpeg_destroy_decompress(&info);
        return result;
    }
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    result = {pixels, info.output_width, info.output_height};
    jpeg_destroy_decompress(&info);
    return result;
}

void FreePixels(void*, const void* data, size_t)
{
    std::free(const_cast<void*>(data));
}

} // namespace

CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef)
{
    const char* path = StandIn::CoreFoundation::GetURLPath(url);
    if (!path || !*path)
        return nullptr;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return nullptr;
    // Sized from the file, so the bytes are held once, not grown into twice.
    const std::streamoff size = file.tellg();
    if (size < 0 || !file.seekg(0))
        return nullptr;
    auto* source = new ImageSourceObject;
    source->bytes.resize(static_cast<size_t>(size));
    file.read(reinterpret_cast<char*>(source->bytes.data()), size);
    source->bytes.resize(static_cast<size_t>(file.gcount()));
    if (file.bad())
    {
        delete source;
        return nullptr;
    }
    return reinterpret_cast<CGImageSourceRef>(
        CFRuntimeObject::Make(StandIn::CoreFoundation::CFTypeClass(), source));
}

CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef source, size_t index, CFDictionaryRef)
{
    const ImageSourceObject* object = CFStateOf<ImageSourceObject>(source);
    if (!object || index != 0)
        return nullptr;
    const std::vector<uint8_t>& bytes = object->bytes;
    static const uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Decoded decoded;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPNGSignature, 8) == 0)
        decoded = DecodePNG(bytes);
    else if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        decoded = DecodeJPEG(bytes);
    if (!decoded.pixels)
        return nullptr;
    const size_t bytesPerRow = decoded.width * 4;
    CGDataProviderRef provider =
        CGDataProviderCreateWithData(nullptr, decoded.pixels, bytesPerRow * decoded.height, FreePixels);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef image =
        CGImageCreate(decoded.width, decoded.height, 8, 32, bytesPerRow, space,
                      kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little, provider, nullptr, true,
                      kCGRenderingIntentDefault);
    CGColorSpaceRelease(space);
    CGDataProviderRelease(provider);
    return image;
}

CFTypeID CGImageSourceGetTypeID()
{
    return CFRuntimeObject::kImageSourceTypeID;
}
