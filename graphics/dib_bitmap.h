// A shared bitmap over a new flipped bitmap context of a size and depth.
// A 24-bit request gives a 32-bit context.
#pragma once

#include "graphics/bitmap.h"

namespace Orrin::Graphics {

class CDIBBitmap : public CSharedBitmap
{
public:
    // A size with a zero (or negative) component gives no context.
    CDIBBitmap(const Core::C2DSize& size, int bitsPerPixel);

    // The stored depth while there is no context; the context's once there is.
    int GetBitsPerPixel() const override;

    // A size of 0 or less on either side leaves no context; the current size
    // keeps the bitmap as it is; any other a new context (pixels not kept).
    void Resize(const Core::C2DSize& size);

private:
    mutable int m_bitsPerPixel;
};

} // namespace Orrin::Graphics
