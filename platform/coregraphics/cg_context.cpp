/*
 * Keeps the drawing state of a context and turns fills and image draws into cairo calls. The state
 * works in device space with y upwards; CairoMatrixFor and ApplyClip flip it by the pixel height
 * when cairo needs it. No cairo context outlives a call: each draw opens a DrawingSession, which
 * replays the clip and sets the matrix, and whose destructor puts the pixels back. Where ContextOf
 * yields no object, calls do nothing or return a neutral value.
 */
#include "platform/coregraphics/cg_context.h"

#include <cmath>

#include "platform/coregraphics/cg_objects.h"

using StandIn::CoreGraphics::ContextObject;
using StandIn::CoreGraphics::ContextOf;
using StandIn::CoreGraphics::GraphicsState;
using StandIn::CoreGraphics::ImageObject;
using StandIn::CoreGraphics::PixelView;

namespace StandIn::CoreGraphics {

// Negates the y outputs of the CTM and adds the height, so cairo y = height - device y. With an
// identity CTM and height 100 the result is (1, 0, 0, -1, 0, 100), and user (10, 20) lands on
// cairo (10, 80).
cairo_matrix_t CairoMatrixFor(const ContextObject& context)
{
    // CoreGraphics' device space has y upwards from the bottom row; cairo's
    // has it downwards from the top row.
    const CGAffineTransform& m = context.state.ctm;
    const double height = static_cast<double>(context.pixels.height);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, m.a, -m.b, m.c, -m.d, m.tx, height - m.ty);
    return matrix;
}

// Replays the clip on a fresh cairo context. Each step is the union of its quads, and successive
// cairo_clip calls intersect the steps. The quads of one step share a winding direction, so under
// cairo's default winding rule overlapping ones add up instead of cancelling out.
void ApplyClip(cairo_t* cr, const ContextObject& context)
{
    // The corners were already transformed when the clip was set, so only the flip remains; a user
    // matrix here would transform them twice.
    cairo_identity_matrix(cr);
    const double height = static_cast<double>(context.pixels.height);
    for (const std::vector<GraphicsState::Quad>& step : context.state.clip)
    {
        cairo_new_path(cr);
        // A step without quads still has to clip: a path of zero area leaves nothing to draw into.
        if (step.empty())
            cairo_rectangle(cr, 0, 0, 0, 0);
        for (const GraphicsState::Quad& quad : step)
        {
            cairo_move_to(cr, quad.corners[0].x, height - quad.corners[0].y);
            for (int i = 1; i < 4; ++i)
                cairo_line_to(cr, quad.corners[i].x, height - quad.corners[i].y);
            cairo_close_path(cr);
        }
        cairo_clip(cr);
    }
}

} // namespace StandIn::CoreGraphics

namespace {

// A NaN determinant passes the test against 0, so isfinite has to catch it, along with infinity. A
// cairo context given a singular matrix goes into an error state and stops drawing.
bool IsInvertible(const CGAffineTransform& m)
{
    const double determinant = m.a * m.d - m.b * m.c;
    return determinant != 0 && std::isfinite(determinant);
}

// A cairo context over the whole device area with the context's clip, in its
// user space. Pixels of 8 and 16 bits go through a shadow written back at the
// end.
class DrawingSession
{
public:
    explicit DrawingSession(ContextObject& context)
        : m_context(context),
          m_view(context.pixels, 0, 0, context.pixels.width, context.pixels.height)
    {
        // Cairo may hold drawing for the lent surface that is not in memory yet; it must land
        // before the pixels are accessed directly.
        if (context.lent)
            cairo_surface_flush(context.lent);
        m_cr = cairo_create(m_view.Surface());
        // The clip comes before the matrix because ApplyClip resets the matrix to identity. Cairo
        // keeps a clip in device space, so setting the matrix afterwards does not move it.
        StandIn::CoreGraphics::ApplyClip(m_cr, context);
        const cairo_matrix_t matrix = StandIn::CoreGraphics::CairoMatrixFor(context);
        cairo_set_matrix(m_cr, &matrix);
    }
    // The order matters: the cairo context ends first, then its finished pixels are written back,
    // and only then is the lent surface told that its memory changed.
    ~DrawingSession()
    {
        cairo_destroy(m_cr);
        m_view.WriteBack();
        if (m_context.lent)
            cairo_surface_mark_dirty(m_context.lent);
    }

    cairo_t* Cr() const { return m_cr; }

private:
    ContextObject& m_context;
    PixelView m_view;
    cairo_t* m_cr = nullptr;
};

} // namespace

CGContextType CGContextGetType(CGContextRef context)
{
    const ContextObject* object = ContextOf(context);
    return object ? object->type : kCGContextTypeUnknown;
}

void CGContextSaveGState(CGContextRef context)
{
    // Copies the whole state, clip steps included. Clipping here only adds steps, so restoring a
    // saved state is how a clip gets wider again.
    if (ContextObject* object = ContextOf(context))
        object->saved.push_back(object->state);
}

void CGContextRestoreGState(CGContextRef context)
{
    ContextObject* object = ContextOf(context);
    if (!object || object->saved.empty())
        return;
    object->state = std::move(object->saved.back());
    object->saved.pop_back();
}

void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty)
{
    CGContextConcatCTM(context, CGAffineTransformMakeTranslation(tx, ty));
}

void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy)
{
    CGContextConcatCTM(context, CGAffineTransformMakeScale(sx, sy));
}

void CGContextConcatCTM(CGContextRef context, CGAffineTransform transform)
{
    // The new transform goes first, so it is measured in current user units: under a scale of 2,
    // translating by 10 moves the origin by 20 device pixels.
    if (ContextObject* object = ContextOf(context))
        object->state.ctm = CGAffineTransformConcat(transform, object->state.ctm);
}

CGAffineTransform CGContextGetCTM(CGContextRef context)
{
    const ContextObject* object = ContextOf(context);
    return object ? object->state.ctm : CGAffineTransformIdentity;
}

CGAffineTransform CGContextGetUserSpaceToDeviceSpaceTransform(CGContextRef context)
{
    return CGContextGetCTM(context);
}

void CGContextSetTextMatrix(CGContextRef context, CGAffineTransform transform)
{
    if (ContextObject* object = ContextOf(context))
        object->textMatrix = transform;
}

CGAffineTransform CGContextGetTextMatrix(CGContextRef context)
{
    const ContextObject* object = ContextOf(context);
    return object ? object->textMatrix : CGAffineTransformIdentity;
}

void CGContextClipToRects(CGContextRef context, const CGRect rects[], size_t count)
{
    ContextObject* object = ContextOf(context);
    // A null array with a count above 0 leaves the clip as it was, while a count of 0 goes on and
    // stores an empty step that shuts out all drawing.
    if (!object || (count > 0 && !rects))
        return;
    std::vector<GraphicsState::Quad> step;
    step.reserve(count);
    const CGAffineTransform& m = object->state.ctm;
    for (size_t i = 0; i < count; ++i)
    {
        const CGRect r = CGRectStandardize(rects[i]);
        const CGFloat x0 = r.origin.x, y0 = r.origin.y;
        const CGFloat x1 = x0 + r.size.width, y1 = y0 + r.size.height;
        // Corners go round the outline in order, so that joining them gives a quad that does not
        // cross itself. Mapping them now fixes the clip in device space; later CTM changes leave
        // it in place.
        step.push_back({{CGPointApplyAffineTransform({x0, y0}, m), CGPointApplyAffineTransform({x1, y0}, m),
                         CGPointApplyAffineTransform({x1, y1}, m), CGPointApplyAffineTransform({x0, y1}, m)}});
    }
    object->state.clip.push_back(std::move(step));
}

CGRect CGContextGetClipBoundingBox(CGContextRef context)
{
    const ContextObject* object = ContextOf(context);
    if (!object || !IsInvertible(object->state.ctm))
        return CGRectZero;
    // A recording surface measures the clip without pixels behind it.
    const double height = static_cast<double>(object->pixels.height);
    // These bounds make an unclipped context report its full pixel area.
    const cairo_rectangle_t extents{0, 0, static_cast<double>(object->pixels.width), height};
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    cairo_t* cr = cairo_create(recording);
    StandIn::CoreGraphics::ApplyClip(cr, *object);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_destroy(cr);
    cairo_surface_destroy(recording);
    if (x2 <= x1 || y2 <= y1)
        return CGRectZero;
    // The larger cairo y is the lower edge in device space: with height 100, cairo y from 10 to 30
    // becomes origin y 70 and height 20.
    const CGRect device = CGRectMake(x1, height - y2, x2 - x1, y2 - y1);
    return CGRectApplyAffineTransform(device, CGAffineTransformInvert(object->state.ctm));
}

void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    if (ContextObject* object = ContextOf(context))
    {
        object->state.fill[0] = red;
        object->state.fill[1] = green;
        object->state.fill[2] = blue;
        object->state.fill[3] = alpha;
    }
}

void CGContextSetGrayFillColor(CGContextRef context, CGFloat gray, CGFloat alpha)
{
    CGContextSetRGBFillColor(context, gray, gray, gray, alpha);
}

void CGContextFillRect(CGContextRef context, CGRect rect)
{
    ContextObject* object = ContextOf(context);
    if (!object || !IsInvertible(object->state.ctm))
        return;
    DrawingSession session(*object);
    cairo_t* cr = session.Cr();
    const double* fill = object->state.fill;
    cairo_set_source_rgba(cr, fill[0], fill[1], fill[2], fill[3]);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(cr);
}

void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image)
{
    ContextObject* object = ContextOf(context);
    const ImageObject* source = StandIn::CoreGraphics::ImageOf(image);
    if (!object || !source || !IsInvertible(object->state.ctm) || rect.size.width == 0 || rect.size.height == 0)
        return;
    // Declared before the session so that it is destroyed after it: the session's cairo context
    // uses this surface as its source.
    PixelView pixels(source->Pixels(), 0, 0, source->width, source->height);
    if (cairo_surface_status(pixels.Surface()) != CAIRO_STATUS_SUCCESS)
        return;
    DrawingSession session(*object);
    cairo_t* cr = session.Cr();
    // Image rows run from the rectangle's top (its largest y) downwards.
    cairo_translate(cr, rect.origin.x, rect.origin.y + rect.size.height);
    // Maps image pixels to user units, with y negated because rows run downwards. A 20 by 10 image
    // in a rectangle at (10, 20) of size 40 by 30 scales by (2, -3): pixel corner (0, 0) goes to
    // (10, 50) and (20, 10) to (50, 20).
    cairo_scale(cr, rect.size.width / static_cast<double>(source->width),
                -rect.size.height / static_cast<double>(source->height));
    cairo_set_source_surface(cr, pixels.Surface(), 0, 0);
    // When a scaled image is sampled at its border, the edge pixels repeat; otherwise transparent
    // surroundings would blend in and soften the edges.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, static_cast<double>(source->width), static_cast<double>(source->height));
    cairo_fill(cr);
}

CGContextRef CGContextRetain(CGContextRef context)
{
    if (context)
        CFRetain(context);
    return context;
}

void CGContextRelease(CGContextRef context)
{
    if (context)
        CFRelease(context);
}

CFTypeID CGContextGetTypeID()
{
    return CFRuntimeObject::kContextTypeID;
}
