/*
 * Paints a tree of views into a draw surface, starting at the widget's own view. Where a view's
 * widget has a drawer, that drawer paints first and the shown subviews are then visited
 * recursively, each clipped and moved to its place. Other views are copied as a Cocoa image, which
 * already contains their subviews, so the descent stops there.
 */
#include "gui/macos/widget_recursive_drawer.h"

#include "graphics/cairo_glue.h"
#include "graphics/draw_surface.h"
#include "graphics/drawing_helpers.h"
#include "gui/macos/widget_base.h"
#include "gui/native_view.h"
#include "gui/objc_support.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/coregraphics/cg_context.h"

namespace Orrin::GUI {

using Private::ClassReceiver;
using Private::Selector;

namespace {

// The cached image of the view drawn at the surface's origin through the
// surface's platform context.
void DrawSnapshot(id view, Graphics::IDrawSurface& surface)
{
    auto context = static_cast<CGContextRef>(surface.GetMember(Graphics::kDrawSurfaceNativeContextMember));
    if (!context)
        return;
    // Begun only once a context is known, so the early return above leaves nothing to end.
    surface.BeginNativeDrawing();
    CGContextSaveGState(context);
    auto* cr = static_cast<cairo_t*>(surface.GetMember(Graphics::kDrawSurfaceCairoContextMember));
    // The transform and clip set through cairo are carried over to the platform context, inside
    // the saved state so that the restore at the end drops them again.
    Graphics::ApplyCairoTransformToNativeContext(cr, context);
    Graphics::ApplyCairoClipToNativeContext(cr, context);

    // The view's own coordinates: the frame's origin is the superview's.
    const NSRect frame = objc_msgSend<NSRect>(view, Selector("frame"));
    NSRect area = objc_msgSend<NSRect>(view, Selector("bounds"));
    area.size = frame.size;
    id rep = objc_msgSend<id, NSRect>(view, Selector("bitmapImageRepForCachingDisplayInRect:"), area);
    if (rep) {
        objc_msgSend<void, NSRect, id>(view, Selector("cacheDisplayInRect:toBitmapImageRep:"), area, rep);
        id image = objc_msgSend<id>(ClassReceiver("NSImage"), Selector("alloc"));
        image = objc_msgSend<id, NSSize>(image, Selector("initWithSize:"), frame.size);
        objc_msgSend<void, id>(image, Selector("addRepresentation:"), rep);

        id graphicsContextClass = ClassReceiver("NSGraphicsContext");
        id previous = objc_msgSend<id>(graphicsContextClass, Selector("currentContext"));
        objc_msgSend<void>(graphicsContextClass, Selector("saveGraphicsState"));
        // The text matrix is not part of the state that CGContextSaveGState keeps, so it is saved
        // and put back by hand.
        const CGAffineTransform textMatrix = CGContextGetTextMatrix(context);
        const BOOL flipped = objc_msgSend<BOOL>(view, Selector("isFlipped"));
        // Turns the y axis over for a view that counts from the bottom: at height 100, y = 0 lands
        // at 100 and y = 100 at 0.
        if (flipped == NO) {
            CGContextSetTextMatrix(context, CGAffineTransformIdentity);
            CGContextTranslateCTM(context, 0, frame.size.height);
            CGContextScaleCTM(context, 1, -1);
        }
        id graphicsContext = objc_msgSend<id, void*, BOOL>(
            graphicsContextClass, Selector("graphicsContextWithGraphicsPort:flipped:"), context, flipped);
        objc_msgSend<void, id>(graphicsContextClass, Selector("setCurrentContext:"), graphicsContext);
        // An empty source rectangle means the whole image.
        objc_msgSend<void, NSPoint, NSRect, NSUInteger, CGFloat>(
            image, Selector("drawAtPoint:fromRect:operation:fraction:"), NSPoint{0, 0}, NSRect{{0, 0}, {0, 0}}, 2, 1.0);
        // Balances the alloc above.
        objc_release(image);
        CGContextSetTextMatrix(context, textMatrix);
        objc_msgSend<void>(graphicsContextClass, Selector("restoreGraphicsState"));
        objc_msgSend<void, id>(graphicsContextClass, Selector("setCurrentContext:"), previous);
    }
    CGContextRestoreGState(context);
    surface.EndNativeDrawing();
}

} // namespace

void CWidgetRecursiveDrawer::Draw(Graphics::IDrawSurface& surface)
{
    DrawView(m_widget ? m_widget->GetNativeHandle() : nil, surface);
}

bool CWidgetRecursiveDrawer::HitTest(const Core::C2DPoint& point)
{
    return m_widget && m_widget->HitTest(point);
}

void CWidgetRecursiveDrawer::DrawView(id view, Graphics::IDrawSurface& surface)
{
    view = AsNSView(view);
    if (!view)
        return;
    id subviews = objc_msgSend<id>(view, Selector("subviews"));
    const NSUInteger count = subviews ? objc_msgSend<NSUInteger>(subviews, Selector("count")) : 0;
    auto* widget = dynamic_cast<CWidgetBase*>(GetWidgetFromNativeHandle(view));
    Graphics::I2DDrawer* drawer = widget ? widget->GetDrawer() : nullptr;
    // The drawer's opacity covers only its own painting, not the subviews painted after it. A
    // widget at 0.5 with subviews therefore goes through the snapshot, while one at 0.5 without
    // any is still drawn directly.
    if (!drawer || (widget->GetOpacity() != 1.0f && count != 0)) {
        DrawSnapshot(view, surface);
        return;
    }
    drawer->SetOpacity(widget->GetOpacity());
    drawer->Draw(surface);
    for (NSUInteger i = 0; i < count; ++i) {
        id subview = objc_msgSend<id, NSUInteger>(subviews, Selector("objectAtIndex:"), i);
        if (!IsNativeViewShown(subview))
            continue;
        const Core::C2DPoint position = GetNativeViewPosition(subview);
        surface.SaveState();
        // Clipped before translating, because the position is in the parent's coordinates: for a
        // subview at (10, 20) the clip starts there, and the translation then puts its own (0, 0)
        // on that corner.
        Graphics::ClipToRect(surface, Core::C2DRectangle(position, GetNativeViewSize(subview)));
        // An empty clip skips the subview with everything below it, but the saved state is still
        // restored.
        if (!Graphics::IsClipEmpty(surface)) {
            surface.GetTransform().Translate(position.GetX(), position.GetY());
            DrawView(subview, surface);
        }
        surface.RestoreState();
    }
}

} // namespace Orrin::GUI
