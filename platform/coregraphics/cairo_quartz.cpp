/*
 * Lets cairo draw into the pixels of a CoreGraphics context. Creation checks the transform, opens
 * a PixelView on the matching part of the pixels and hands its surface to the caller. A
 * QuartzBinding attached to that surface keeps the context and the view until cairo destroys the
 * surface, when EndBinding finishes the drawing and undoes the setup. The context's state is saved
 * and restored across that span, so other saves and restores made meanwhile must balance.
 */
#include "platform/coregraphics/cairo_quartz.h"

#include <algorithm>
#include <cmath>

#include "platform/coregraphics/cg_objects.h"
#include "platform/coregraphics/font_catalog.h"

using StandIn::CoreGraphics::ContextObject;
using StandIn::CoreGraphics::PixelView;

namespace {

// Rides on the surface as its user data; the surface's end ends it.
struct QuartzBinding
{
    // A retained reference, released in EndBinding.
    CGContextRef context;
    PixelView* view;
};

// cairo tells keys apart by address, so the content does not matter.
const cairo_user_data_key_t kBindingKey{};

void EndBinding(void* data)
{
    auto* binding = static_cast<QuartzBinding*>(data);
    // The order counts: pixels are written back while the view exists, then the lent surface is
    // told that its memory changed, and the context is released last because that may free it.
    binding->view->WriteBack();
    delete binding->view;
    if (const ContextObject* object = StandIn::CoreGraphics::ContextOf(binding->context); object && object->lent)
        cairo_surface_mark_dirty(object->lent);
    CGContextRestoreGState(binding->context);
    CGContextRelease(binding->context);
    delete binding;
}

cairo_surface_t* ErrorSurface()
{
    return cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);
}

} // namespace

cairo_surface_t* cairo_quartz_surface_create_for_cg_context(CGContextRef cgContext, unsigned int width,
                                                            unsigned int height)
{
    ContextObject* object = StandIn::CoreGraphics::ContextOf(cgContext);
    if (!object)
        return ErrorSurface();
    const CGAffineTransform& m = object->state.ctm;
    // Written as negated comparisons so that a NaN scale is refused too.
    if (m.b != 0 || m.c != 0 || !(m.a > 0) || !(m.d < 0))
        return ErrorSurface();
    // Where user (0, 0) lies, in pixels from the top-left of the device area.
    const double column = std::round(m.tx);
    // ty is measured from the bottom, rows from the top: with a height of 100, a ty of 80 gives
    // row 20.
    const double row = std::round(static_cast<double>(object->pixels.height) - m.ty);
    if (!(column >= 0 && row >= 0 && column <= static_cast<double>(object->pixels.width) &&
          row <= static_cast<double>(object->pixels.height)))
        return ErrorSurface();
    const size_t x = static_cast<size_t>(column), y = static_cast<size_t>(row);
    // The range check above keeps these subtractions from wrapping. With 100 pixels across and x
    // at 30, a request for 200 gives 70; x at the very edge gives 0.
    const size_t w = std::min<size_t>(width, object->pixels.width - x);
    const size_t h = std::min<size_t>(height, object->pixels.height - y);

    // Brings cairo's pending drawing into the memory before a second surface works on it.
    if (object->lent)
        cairo_surface_flush(object->lent);
    auto* view = new PixelView(object->pixels, x, y, w, h);
    // The surface's only reference goes to the caller, so its end is theirs.
    cairo_surface_t* surface = view->DetachSurface();
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        delete view;
        return surface;
    }
    // Paired with the restore in EndBinding, so every path from here on must reach that function
    // once.
    CGContextSaveGState(cgContext);
    auto* binding = new QuartzBinding{CGContextRetain(cgContext), view};
    if (cairo_surface_set_user_data(surface, &kBindingKey, binding, EndBinding) != CAIRO_STATUS_SUCCESS)
    {
        // cairo does not call the destroy function when attaching fails, so the binding is ended
        // by hand.
        EndBinding(binding);
        cairo_surface_destroy(surface);
        return ErrorSurface();
    }
    return surface;
}

CGContextRef cairo_quartz_surface_get_cg_context(cairo_surface_t* surface)
{
    if (!surface)
        return nullptr;
    const auto* binding = static_cast<const QuartzBinding*>(cairo_surface_get_user_data(surface, &kBindingKey));
    return binding ? binding->context : nullptr;
}

cairo_font_face_t* cairo_quartz_font_face_create_for_cgfont(CGFontRef font)
{
    cairo_font_face_t* face = StandIn::CoreText::CairoFaceOf(font);
    // CairoFaceOf's face gets an extra reference, which the caller must drop.
    return face ? cairo_font_face_reference(face) : nullptr;
}
