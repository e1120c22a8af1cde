/*
 * Makes and replaces the flipped context behind a shared bitmap, remembering the depth so that a
 * bitmap without a context can still be resized into one.
 */
#include "graphics/dib_bitmap.h"

#include "graphics/core_graphics_utilities.h"

namespace Orrin::Graphics {

CDIBBitmap::CDIBBitmap(const Core::C2DSize& size, int bitsPerPixel) : m_bitsPerPixel(bitsPerPixel)
{
    if (size.width > 0 && size.height > 0)
        SetNativeBitmap(CreateFlippedBitmapContext(size, bitsPerPixel));
}

int CDIBBitmap::GetBitsPerPixel() const
{
    // Stores the context's depth back: after a 24-bit request this gives 32, which a later Resize
    // then uses.
    if (CGContextRef context = GetNativeBitmap())
        m_bitsPerPixel = GetNativeBitmapBitsPerPixel(context);
    return m_bitsPerPixel;
}

void CDIBBitmap::Resize(const Core::C2DSize& size)
{
    if (size.width <= 0 || size.height <= 0)
    {
        SetNativeBitmap(nullptr);
        return;
    }
    if (GetNativeBitmap() && size == GetSize())
        return;
    SetNativeBitmap(CreateFlippedBitmapContext(size, m_bitsPerPixel));
}

} // namespace Orrin::Graphics
