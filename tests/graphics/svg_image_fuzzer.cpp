// Fuzz entry of the SVG images: the bytes as an SVG text, then the image
// rendered into a bitmap of at most 64 pixels a side.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/svg_bitmap.h"
#include "graphics/svg_image.h"
#include "platform/coregraphics/cg_context.h"

// Text in a document goes through pango's font map, which lives as long as
// the process and keeps fontconfig's patterns in a form the leak checker
// cannot follow.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Orrin::Graphics;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::unique_ptr<IConstSVGImage> image(CreateSVGImageFromText(text.c_str(), 0x336699));
    if (!image)
        return 0;
    const double side = std::max(image->GetWidth(), image->GetHeight());
    const double scale = side > 64 ? 64 / side : 1;
    bool transparent = false;
    if (CGContextRef bitmap = RenderSVGImageBitmap(*image, &transparent, scale))
        CGContextRelease(bitmap);
    return 0;
}
