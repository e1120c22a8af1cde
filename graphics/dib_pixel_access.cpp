/*
 * Converts between colours and the packed pixels of each depth, and picks the accessor that
 * matches a bitmap's depth. The accessor finds the row from its stride and leaves the packing to
 * the static functions here, which do no range checks, so points must lie inside the bitmap.
 */
#include "graphics/dib_pixel_access.h"

namespace Orrin::Graphics {

Core::CColor CDIB32BGRIterator::Read(const Unit* row, int x)
{
    // Shifting the whole word keeps this independent of byte order; the alpha byte is dropped.
    const uint32_t word = row[x];
    return Core::CColor(uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word));
}

void CDIB32BGRIterator::Write(Unit* row, int x, const Core::CColor& color)
{
    row[x] = 0xFF000000u | (uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | uint32_t(color.b);
}

Core::CColor CDIB24BGRIterator::Read(const Unit* row, int x)
{
    const uint8_t* pixel = row + 3 * x;
    return Core::CColor(pixel[2], pixel[1], pixel[0]);
}

void CDIB24BGRIterator::Write(Unit* row, int x, const Core::CColor& color)
{
    uint8_t* pixel = row + 3 * x;
    pixel[0] = color.b;
    pixel[1] = color.g;
    pixel[2] = color.r;
}

Core::CColor CDIB16BGRIterator::Read(const Unit* row, int x)
{
    const uint16_t word = row[x];
    return Core::CColor(uint8_t((word >> 10) & 31), uint8_t((word >> 5) & 31), uint8_t(word & 31));
}

void CDIB16BGRIterator::Write(Unit* row, int x, const Core::CColor& color)
{
    // Packs (255, 128, 8) as 31, 16 and 1, giving 0x7E01; the top bit stays clear.
    row[x] = uint16_t(((color.r >> 3) << 10) + ((color.g >> 3) << 5) + (color.b >> 3));
}

Core::CColor CDIB8MonoIterator::Read(const Unit* row, int x)
{
    const uint8_t value = row[x];
    return Core::CColor(value, value, value);
}

void CDIB8MonoIterator::Write(Unit* row, int x, const Core::CColor& color)
{
    // The sum is an int, so it cannot overflow: (100, 200, 40) gives 540 >> 2 = 135.
    row[x] = uint8_t((color.r + 2 * color.g + color.b) >> 2);
}

// The caller owns the returned accessor, which borrows the memory and must not be used after it is
// gone.
IRGBPixelAccess* CreatePixelAccessFor(void* data, const Core::C2DSize& size, int bitsPerPixel)
{
    if (!data)
        return nullptr;
    switch (bitsPerPixel)
    {
    case 32:
        return new TDIBPixelAccess<CDIB32BGRIterator>(data, size.width, size.height);
    case 24:
        return new TDIBPixelAccess<CDIB24BGRIterator>(data, size.width, size.height);
    case 16:
        return new TDIBPixelAccess<CDIB16BGRIterator>(data, size.width, size.height);
    case 8:
        return new TDIBPixelAccess<CDIB8MonoIterator>(data, size.width, size.height);
    default:
        return nullptr;
    }
}

} // namespace Orrin::Graphics
