/*
 * Gives up ownership of the context: detaching empties the record, while disowning leaves the
 * context usable.
 */
#include "graphics/bitmap_adapter.h"

namespace Orrin::Graphics {

CGContextRef CBitmapAdapter::DetachNativeBitmap()
{
    CGContextRef context = m_record->context;
    m_record->context = nullptr;
    return context;
}

void CBitmapAdapter::DisownNativeBitmap()
{
    m_record->owns = false;
}

} // namespace Orrin::Graphics
