/*
 * Keeps one extension object with each view's state and can paint the image it offers straight
 * into the window's backing store. What SetViewExtension stores is what GetViewExtension returns
 * and what PresentViewOverlay asks for an image. For painting, the view's bounds are converted to
 * window coordinates, cut down by its ancestors and used as the clip of a context over the cairo
 * surface.
 */
#include "platform/cocoa/view_extension.h"

#include <cmath>

#include "platform/cocoa/appkit_internal.h"
#include "platform/cocoa/appkit_settings.h"
#include "platform/coregraphics/stand_in.h"

namespace StandIn::Cocoa {

using namespace Detail;

void ViewExtension::WillDraw(id)
{
}

CGImageRef ViewExtension::OverlayImage()
{
    return nullptr;
}

void SetViewExtension(id view, ViewExtension* extension)
{
    ViewState* state = ViewOf(view);
    if (!state)
    {
        // The function owns the extension from the call on, so with no view to hold it, it is
        // destroyed here instead of leaking.
        delete extension;
        return;
    }
    state->extension.reset(extension);
}

ViewExtension* GetViewExtension(id view)
{
    ViewState* state = ViewOf(view);
    return state ? state->extension.get() : nullptr;
}

CGFloat BackingScaleOfView(id view)
{
    const ViewState* state = ViewOf(view);
    if (state && state->window)
        return objc_msgSend<CGFloat>(state->window, Sel("backingScaleFactor"));
    return Settings().backingScale;
}

void PresentViewOverlay(id view)
{
    ViewState* state = ViewOf(view);
    if (!state || !state->extension || !state->rectsBeingDrawn.empty())
        return;
    CGImageRef image = state->extension->OverlayImage();
    WindowState* window = WindowOf(state->window);
    if (!image || !window)
        return;
    if (!window->backing)
    {
        // No backing store yet: the first display pass paints the image.
        objc_msgSend<void>(view, Sel("setNeedsDisplay:"), YES);
        return;
    }
    // Only the part that the view's ancestors leave visible.
    NSRect visible = NSRect{state->boundsOrigin, state->frame.size};
    const CGAffineTransform toWindow = ViewToWindowTransform(view);
    NSRect target = CGRectApplyAffineTransform(visible, toWindow);
    for (id ancestor = state->superview; ancestor; ancestor = ViewOf(ancestor)->superview)
    {
        const ViewState* a = ViewOf(ancestor);
        // Each ancestor's bounds go to window coordinates too, so both rectangles share one space.
        // A target spanning x 10 to 110 under an ancestor spanning 0 to 60 shrinks to 10 to 60.
        target = NSIntersectionRect(
            target, CGRectApplyAffineTransform(NSRect{a->boundsOrigin, a->frame.size}, ViewToWindowTransform(ancestor)));
    }
    if (NSIsEmptyRect(target))
        return;
    const int width = cairo_image_surface_get_width(window->backing);
    const int height = cairo_image_surface_get_height(window->backing);
    CGContextRef context = StandIn::CoreGraphics::CreateContextForCairoSurface(window->backing, 0, 0, width, height,
                                                                               window->backingScale, false);
    CGContextClipToRects(context, &target, 1);
    // The image is laid over the full bounds and the clip cuts it; drawing into `target` would
    // squeeze the whole image into the visible part.
    CGContextDrawImage(context, CGRectApplyAffineTransform(visible, toWindow), image);
    CGContextRelease(context);
    // Drawing that cairo still holds back must reach the surface before its pixels are read
    // directly.
    cairo_surface_flush(window->backing);
}

} // namespace StandIn::Cocoa
