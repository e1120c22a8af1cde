#include "graphics/bitmap_conversions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "platform/coregraphics/cg_bitmap_context.h"

namespace Orrin::Graphics {

namespace {

// Opens a surface on the target and paints the source at the origin, clipped
// to the source's size.
void PaintAtOrigin(const IBitmap& source, IBitmap& target)
{
    const std::unique_ptr<IDrawSurface> surface(target.CreateDrawSurface());
    if (!surface)
        return;
    const Core::C2DSize size = source.GetSize();
    surface->GetSource().SetBitmap(source, 0, 0, kExtendNone, kFilterBilinear);
    surface->GetPath().Clear();
    surface->GetPath().Rectangle(0, 0, size.width, size.height);
    surface->ClipWithPath();
    surface->Paint();
}

// 32-bit memory in rows of exactly 4 × width bytes.
bool HasPixels(const IBitmap& bitmap)
{
    return bitmap.GetBitsPerPixel() == 32 && bitmap.GetConstData() &&
           CGBitmapContextGetBytesPerRow(bitmap.GetNativeBitmap()) == size_t(bitmap.GetSize().width) * 4;
}

} // namespace

int RoundToPixels(double value)
{
    const double rounded = std::round(value);
    if (!(rounded >= double(INT_MIN) && rounded <= double(INT_MAX)))
        return 0;
    return int(rounded);
}

ISharedBitmap* CreateScaledBitmap(const IBitmap& source, double factor)
{
    const Core::C2DSize size = source.GetSize();
    const Core::C2DSize scaled(RoundToPixels(size.width * factor), RoundToPixels(size.height * factor));
    auto* result = new CDIBBitmap(scaled, source.GetBitsPerPixel());
    result->Clear();
    const std::unique_ptr<IDrawSurface> surface(result->CreateDrawSurface());
    if (!surface || size.width <= 0 || size.height <= 0)
        return result;
    surface->GetTransform().Scale(double(scaled.width) / size.width, double(scaled.height) / size.height);
    surface->GetSource().SetBitmap(source, 0, 0, kExtendNone, kFilterBilinear);
    surface->GetPath().Clear();
    surface->GetPath().Rectangle(0, 0, size.width, size.height);
    surface->ClipWithPath();
    surface->Paint();
    return result;
}

void PaintBitmapInto(const IBitmap& source, IBitmap& target)
{
    PaintAtOrigin(source, target);
}

ISharedBitmap* CreateAlphaMaskBitmap(const IBitmap& source)
{
    const Core::C2DSize size = source.GetSize();
    // From pixel memory the levels are the alpha bytes themselves: painted
    // through a grey copy, the mask of the largest image took a gigabyte.
    if (HasPixels(source))
    {
        auto* mask = new CDIBBitmap(size, 8);
        if (auto* levels = static_cast<uint8_t*>(mask->GetData()))
        {
            const size_t width = size_t(size.width);
            const size_t stride = CGBitmapContextGetBytesPerRow(mask->GetNativeBitmap());
            const auto* pixels = static_cast<const uint32_t*>(source.GetConstData());
            for (size_t y = 0; y < size_t(size.height); ++y)
                for (size_t x = 0; x < width; ++x)
                    levels[y * stride + x] = uint8_t(pixels[y * width + x] >> 24);
            return mask;
        }
        delete mask;
    }
    CDIBBitmap grey(size, 32);
    grey.Clear();
    PaintAtOrigin(source, grey);
    if (auto* pixels = static_cast<uint32_t*>(grey.GetData()))
    {
        const size_t count = size_t(size.width) * size_t(size.height);
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t a = pixels[i] >> 24;
            pixels[i] = 0xFF000000u | (a << 16) | (a << 8) | a;
        }
    }
    auto* mask = new CDIBBitmap(size, 8);
    mask->Clear();
    PaintAtOrigin(grey, *mask);
    return mask;
}

namespace {

int LevelOf(uint32_t word)
{
    return int(((word & 0xFF) + 2 * ((word >> 8) & 0xFF) + ((word >> 16) & 0xFF)) / 4);
}

// The mask's brightness at every pixel of the work size, 0 where the mask
// does not reach. Read through a pixel access, which gives grey bitmaps their
// levels: painted as a source, an 8-bit bitmap is an alpha mask and would
// read as black.
std::vector<uint8_t> MaskLevels(const IBitmap& mask, const Core::C2DSize& size)
{
    std::vector<uint8_t> levels(size_t(size.width) * size_t(size.height), 0);
    const Core::C2DSize maskSize = mask.GetSize();
    const int width = std::min(size.width, maskSize.width), height = std::min(size.height, maskSize.height);
    if (const std::unique_ptr<const IRGBPixelAccess> access{mask.CreateConstPixelAccess()})
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const Core::CColor c = access->GetPixel({x, y});
                levels[size_t(y) * size_t(size.width) + size_t(x)] = uint8_t((c.b + 2 * c.g + c.r) / 4);
            }
        return levels;
    }
    // No pixel memory (a window's context): a 32-bit copy holds the mask at
    // its own size at the origin.
    CDIBBitmap copy(size, 32);
    copy.Clear();
    PaintAtOrigin(mask, copy);
    if (const auto* words = static_cast<const uint32_t*>(copy.GetConstData()))
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = uint8_t(LevelOf(words[i]));
    return levels;
}

} // namespace

ISharedBitmap* CreateMaskedBitmap(const IBitmap& image, const IBitmap& mask)
{
    const Core::C2DSize size = image.GetSize();
    // The image is walked as whole 32-bit rows.
    std::unique_ptr<CDIBBitmap> imageCopy;
    const IBitmap* imagePixels = &image;
    if (!HasPixels(image))
    {
        imageCopy = std::make_unique<CDIBBitmap>(size, 32);
        imageCopy->Clear();
        PaintAtOrigin(image, *imageCopy);
        imagePixels = imageCopy.get();
    }

    auto* result = new CDIBBitmap(size, 32);
    result->Clear();
    auto* out = static_cast<uint32_t*>(result->GetData());
    const auto* in = static_cast<const uint32_t*>(imagePixels->GetConstData());
    if (!out || !in)
        return result;
    const std::vector<uint8_t> levels = MaskLevels(mask, size);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const uint32_t l = levels[i], c = in[i];
        const uint32_t r = ((c >> 16) & 0xFF) * l / 255, g = ((c >> 8) & 0xFF) * l / 255, b = (c & 0xFF) * l / 255;
        out[i] = (l << 24) | (r << 16) | (g << 8) | b;
    }
    return result;
}

Core::CColor GetBitmapPixelColor(const IBitmap& bitmap, const Core::C2DPoint& point)
{
    const Core::C2DSize size = bitmap.GetSize();
    if (point.x < 0 || point.y < 0 || point.x >= size.width || point.y >= size.height)
        return {};
    const std::unique_ptr<const IRGBPixelAccess> access(bitmap.CreateConstPixelAccess());
    if (!access)
        return {};
    return access->GetPixel(point);
}

} // namespace Orrin::Graphics
