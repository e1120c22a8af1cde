// Pixel access to bitmap memory, one iterator per depth:
//   32: words 0xAARRGGBB; written with alpha 255, not premultiplied;
//   24: three bytes blue, green, red, rows of (3w + 3) & ~3 bytes;
//   16: 5-5-5 words read as they are (0 to 31 each), written from the top
//       five bits of each byte; rows of w + (w & 1) words;
//    8: one byte v read as (v, v, v), written as (r + 2g + b) >> 2.
#pragma once

#include <cstdint>

#include "graphics/bitmap.h"

namespace Orrin::Graphics {

struct CDIB32BGRIterator
{
    using Unit = uint32_t;
    // No stride of its own: rows are the width in words.
    static int Stride(int width) { return width; }
    static Core::CColor Read(const Unit* row, int x);
    static void Write(Unit* row, int x, const Core::CColor& color);
};

struct CDIB24BGRIterator
{
    using Unit = uint8_t;
    static int Stride(int width) { return (3 * width + 3) & ~3; }
    static Core::CColor Read(const Unit* row, int x);
    static void Write(Unit* row, int x, const Core::CColor& color);
};

struct CDIB16BGRIterator
{
    using Unit = uint16_t;
    static int Stride(int width) { return width + (width & 1); }
    static Core::CColor Read(const Unit* row, int x);
    static void Write(Unit* row, int x, const Core::CColor& color);
};

struct CDIB8MonoIterator
{
    using Unit = uint8_t;
    static int Stride(int width) { return (width + 3) & ~3; }
    static Core::CColor Read(const Unit* row, int x);
    static void Write(Unit* row, int x, const Core::CColor& color);
};

template <typename Iterator>
class TDIBPixelAccess : public IRGBPixelAccess
{
public:
    using Unit = typename Iterator::Unit;

    TDIBPixelAccess(void* data, int width, int height)
        : m_data(static_cast<Unit*>(data)), m_width(width), m_height(height), m_stride(Iterator::Stride(width))
    {
    }

    Core::CColor GetPixel(const Core::C2DPoint& point) const override
    {
        return Iterator::Read(m_data + (point.y + m_origin.y) * m_stride, point.x + m_origin.x);
    }

    void SetPixel(const Core::C2DPoint& point, const Core::CColor& color) override
    {
        Iterator::Write(m_data + (point.y + m_origin.y) * m_stride, point.x + m_origin.x, color);
    }

    void SetOrigin(const Core::C2DPoint& origin) { m_origin = origin; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    Unit* m_data;
    int m_width;
    int m_height;
    int m_stride;
    Core::C2DPoint m_origin;
};

} // namespace Orrin::Graphics
