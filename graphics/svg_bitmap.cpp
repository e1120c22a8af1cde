#include "graphics/svg_bitmap.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "graphics/bitmap_adapter.h"
#include "graphics/core_graphics_utilities.h"
#include "graphics/draw_surface.h"
#include "graphics/svg_image.h"

namespace Orrin::Graphics {

namespace {

// One side of the bitmap, or 0 when it is below one pixel, too large or not a
// number.
size_t ScaledSide(double size, double scale)
{
    const double side = std::round(size * scale);
    if (!(side >= 1.0) || side > double(kMaxSVGBitmapSide))
        return 0;
    return size_t(side);
}

// Column by column, as far as the first pixel that is not opaque.
bool HasTransparentPixel(const uint32_t* pixels, size_t width, size_t height)
{
    if (!pixels)
        return true;
    for (size_t x = 0; x < width; ++x)
    {
        for (size_t y = 0; y < height; ++y)
        {
            if ((pixels[y * width + x] >> 24) < 255)
                return true;
        }
    }
    return false;
}

} // namespace

CGContextRef RenderSVGImageBitmap(const IConstSVGImage& image, bool* hasTransparency, double scale)
{
    if (hasTransparency)
        *hasTransparency = true;
    const double width = image.GetWidth(), height = image.GetHeight();
    const size_t w = ScaledSide(width, scale), h = ScaledSide(height, scale);
    if (w == 0 || h == 0 || w * h > kMaxSVGBitmapPixels)
        return nullptr;

    CBitmapAdapter bitmap(CreateFlippedBitmapContext(Core::C2DSize(int(w), int(h)), 32));
    if (!bitmap.GetNativeBitmap())
        return nullptr;
    std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
    if (!surface)
        return nullptr;
    // Stretched to the whole pixels, not to the rounded-off size.
    surface->GetTransform().Scale(double(w) / width, double(h) / height);
    image.Draw(*surface);
    surface.reset();

    if (hasTransparency)
        *hasTransparency = HasTransparentPixel(static_cast<const uint32_t*>(bitmap.GetConstData()), w, h);
    return bitmap.DetachNativeBitmap();
}

CGContextRef LoadSVGFileBitmap(const char* path, bool* hasTransparency, double scale)
{
    if (hasTransparency)
        *hasTransparency = true;
    const std::unique_ptr<IConstSVGImage> image(CreateSVGImageFromFile(path));
    if (!image)
        return nullptr;
    return RenderSVGImageBitmap(*image, hasTransparency, scale);
}

} // namespace Orrin::Graphics
