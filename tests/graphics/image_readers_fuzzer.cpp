// Fuzz entry of the image readers: the bytes as a file, read by our PNG reader
// and by the ImageIO stand-in (which tells PNG and JPEG by their content),
// from a file in the entry's scratch folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/png_bitmap.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/corefoundation/cf_url.h"
#include "platform/coregraphics/cg_context.h"
#include "platform/coregraphics/cg_image_source.h"
#include "tests/support/fuzz_sandbox.h"

namespace {

void ReadWithImageIO(const std::string& path)
{
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, string, kCFURLPOSIXPathStyle, false);
    CFRelease(string);
    CGImageSourceRef source = CGImageSourceCreateWithURL(url, nullptr);
    CFRelease(url);
    if (!source)
        return;
    if (CGImageRef image = CGImageSourceCreateImageAtIndex(source, 0, nullptr))
        CGImageRelease(image);
    CFRelease(source);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = OrrinFuzz::WriteScratchFile("input", data, size);

    bool transparent = false;
    if (CGContextRef bitmap = Orrin::Graphics::LoadPngBitmap(path.c_str(), &transparent))
        CGContextRelease(bitmap);
    ReadWithImageIO(path);
    return 0;
}
