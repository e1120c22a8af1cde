// A bitmap over a context the caller hands in (by default owned from then
// on). A window's context gives no pixel memory.
#pragma once

#include "graphics/bitmap.h"

namespace Orrin::Graphics {

class CBitmapAdapter : public CBitmap
{
public:
    explicit CBitmapAdapter(CGContextRef context) : CBitmap(context) {}

    // The caller owns the returned context; the adapter keeps none.
    CGContextRef DetachNativeBitmap();
    // The adapter never releases the context (it belongs to someone else,
    // such as a cairo surface).
    void DisownNativeBitmap();
};

} // namespace Orrin::Graphics
