/*
 * Moves pixels between the supported bitmap layouts and the 32-bit surfaces cairo draws on.
 * LayoutFor turns a format into a layout name, and the conversions branch on that name. PixelView
 * either points cairo straight at the buffer or expands a rectangle into a shadow, in which case
 * painting reaches the buffer when WriteBack is called and not before. A view borrows the buffer's
 * memory, so that memory must outlive the view and its surface.
 */
#include "platform/coregraphics/cg_objects.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace StandIn::CoreGraphics {

// The bitmap info is compared whole, so one extra flag bit refuses the format. On false, *layout
// is left as it was. kBGRX32 never comes from here.
bool LayoutFor(size_t bitsPerComponent, size_t bitsPerPixel, CGBitmapInfo info, CGColorSpaceModel model,
               PixelLayout* layout)
{
    if (bitsPerComponent == 8 && bitsPerPixel == 8 && info == kCGImageAlphaNone &&
        model == kCGColorSpaceModelMonochrome)
        *layout = PixelLayout::kGrey8;
    else if (bitsPerComponent == 5 && bitsPerPixel == 16 &&
             info == (kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder16Little) && model == kCGColorSpaceModelRGB)
        *layout = PixelLayout::kRGB555;
    else if (bitsPerComponent == 8 && bitsPerPixel == 32 &&
             info == (kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little) &&
             model == kCGColorSpaceModelRGB)
        *layout = PixelLayout::kPremultipliedBGRA32;
    else
        return false;
    return true;
}

size_t BytesPerPixel(PixelLayout layout)
{
    switch (layout)
    {
    case PixelLayout::kGrey8:
        return 1;
    case PixelLayout::kRGB555:
        return 2;
    default:
        return 4;
    }
}

namespace {

// Gives the pixel as a word 0xAARRGGBB. The bytes are copied with memcpy because a row may start
// at any address. Grey 0x80 becomes 0xFF808080.
uint32_t Expand(const uint8_t* pixel, PixelLayout layout)
{
    if (BytesPerPixel(layout) == 4)
    {
        uint32_t word;
        std::memcpy(&word, pixel, 4);
        // The top byte of kBGRX32 holds no alpha, so it is forced to opaque.
        return layout == PixelLayout::kBGRX32 ? word | 0xFF000000u : word;
    }
    if (layout == PixelLayout::kGrey8)
    {
        const uint32_t v = pixel[0];
        return 0xFF000000u | v << 16 | v << 8 | v;
    }
    uint16_t word;
    std::memcpy(&word, pixel, 2);
    // Five bits widened so that dropping the low three gives them back.
    auto widen = [](uint32_t c) { return c << 3 | c >> 2; };
    // Full intensity stays full: 31 widens to 248 | 7 = 255. 16 widens to 132, and 132 >> 3 is 16
    // again.
    return 0xFF000000u | widen(word >> 10 & 31) << 16 | widen(word >> 5 & 31) << 8 | widen(word & 31);
}

// Alpha is dropped for the two narrow layouts, so a translucent premultiplied colour is stored as
// if it lay over black.
void Narrow(uint32_t argb, uint8_t* pixel, PixelLayout layout)
{
    if (BytesPerPixel(layout) == 4)
    {
        std::memcpy(pixel, &argb, 4);
        return;
    }
    const uint32_t r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    if (layout == PixelLayout::kGrey8)
    {
        // The weights add up to 4, so a grey pixel comes back unchanged, while pure red gives 255
        // / 4 = 63.
        pixel[0] = static_cast<uint8_t>((r + 2 * g + b) / 4);
        return;
    }
    // For example 0xFF8040 gives 31, 16 and 8, packed as 0x7E08.
    const uint16_t word = static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    std::memcpy(pixel, &word, 2);
}

} // namespace

// The rectangle must lie inside the buffer: its position and size go into the address arithmetic
// as given.
PixelView::PixelView(const PixelBuffer& buffer, size_t x, size_t y, size_t width, size_t height)
    : m_buffer(buffer), m_x(x), m_y(y), m_width(width), m_height(height)
{
    // Beyond cairo's sides, and rows too long for its int strides, which it
    // would take for rows running backwards.
    constexpr size_t kCairoLargestSide = 32767;
    if (width > kCairoLargestSide || height > kCairoLargestSide ||
        buffer.bytesPerRow > static_cast<size_t>(std::numeric_limits<int>::max()))
    {
        // cairo answers an invalid format with a surface in error, not with null, so callers have
        // one status to check and the destructor needs no special case.
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);
        return;
    }
    const size_t bytes = BytesPerPixel(buffer.layout);
    // cairo takes rows at 4-byte boundaries only; other rows go through a copy.
    if (bytes == 4 && buffer.bytesPerRow % 4 == 0)
    {
        const cairo_format_t format =
            buffer.layout == PixelLayout::kBGRX32 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
        // The buffer's own stride is kept, so cairo steps over the pixels outside the rectangle.
        // With x = 2, y = 3 and rows of 400 bytes the surface starts at byte 1208.
        m_surface = cairo_image_surface_create_for_data(buffer.data + y * buffer.bytesPerRow + x * 4, format,
                                                        static_cast<int>(width), static_cast<int>(height),
                                                        static_cast<int>(buffer.bytesPerRow));
        return;
    }
    try
    {
        m_shadow.resize(width * height);
    }
    catch (const std::bad_alloc&)
    {
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);
        return;
    }
    for (size_t row = 0; row < height; ++row)
    {
        const uint8_t* source = buffer.data + (y + row) * buffer.bytesPerRow + x * bytes;
        for (size_t column = 0; column < width; ++column)
            m_shadow[row * width + column] = Expand(source + column * bytes, buffer.layout);
    }
    // Taken before cairo paints, this copy is what WriteBack compares against to find the painted
    // pixels.
    m_original = m_shadow;
    m_surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(m_shadow.data()),
                                                    CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                    static_cast<int>(height), static_cast<int>(width * 4));
}

PixelView::~PixelView()
{
    cairo_surface_destroy(m_surface);
}

// Clearing the member keeps the destructor from dropping the reference a second time. A shadowed
// surface still draws into m_shadow, so the view must stay alive as long as the surface is painted
// on.
cairo_surface_t* PixelView::DetachSurface()
{
    cairo_surface_t* surface = m_surface;
    m_surface = nullptr;
    return surface;
}

void PixelView::WriteBack()
{
    // Without a shadow cairo painted in place, or the surface is in error, and there is nothing to
    // copy.
    if (m_shadow.empty())
        return;
    // cairo may hold back drawing until a flush, and the shadow is read directly below.
    if (m_surface)
        cairo_surface_flush(m_surface);
    const size_t bytes = BytesPerPixel(m_buffer.layout);
    for (size_t row = 0; row < m_height; ++row)
    {
        uint8_t* target = m_buffer.data + (m_y + row) * m_buffer.bytesPerRow + m_x * bytes;
        for (size_t column = 0; column < m_width; ++column)
        {
            const size_t i = row * m_width + column;
            if (m_shadow[i] != m_original[i])
            {
                Narrow(m_shadow[i], target + column * bytes, m_buffer.layout);
                // Remembering the written value lets a later call write just what was painted
                // since this one.
                m_original[i] = m_shadow[i];
            }
        }
    }
}

// The buffer borrows the provider's memory without retaining it, so it is valid while the image
// lives. Without provider state, data is null although the sizes are filled in.
PixelBuffer ImageObject::Pixels() const
{
    PixelBuffer buffer;
    const DataProviderObject* data = CFStateOf<DataProviderObject>(provider);
    buffer.data = data ? static_cast<uint8_t*>(const_cast<void*>(data->data)) : nullptr;
    buffer.width = width;
    buffer.height = height;
    buffer.bytesPerRow = bytesPerRow;
    buffer.layout = layout;
    return buffer;
}

// Owned pixels must come from malloc. The reference to a lent surface is what keeps a window
// region's memory alive, so it is given up here, with the context.
ContextObject::~ContextObject()
{
    if (ownsPixels)
        std::free(pixels.data);
    CGColorSpaceRelease(space);
    if (lent)
        cairo_surface_destroy(lent);
}

} // namespace StandIn::CoreGraphics
