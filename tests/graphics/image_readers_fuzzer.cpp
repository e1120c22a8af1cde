// Fuzz entry of the image readers: the bytes as a file, read by our PNG reader
// and by the ImageIO stand-in (which tells PNG and JPEG by their content).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/png_bitmap.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/corefoundation/cf_url.h"
#include "platform/coregraphics/cg_context.h"
#include "platform/coregraphics/cg_image_source.h"

namespace {

// One file per process, rewritten for every input and removed at exit.
const std::string& InputPath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/image_readers_fuzzer.XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            std::abort();
        close(fd);
        std::atexit([] { unlink(InputPath().c_str()); });
        return std::string(pattern);
    }();
    return path;
}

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
    const std::string& path = InputPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    bool transparent = false;
    if (CGContextRef bitmap = Orrin::Graphics::LoadPngBitmap(path.c_str(), &transparent))
        CGContextRelease(bitmap);
    ReadWithImageIO(path);
    return 0;
}
