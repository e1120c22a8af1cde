// For the stand-ins that build on views (controls here, OpenGL views in
// platform/opengl): the C++ state a view of theirs carries beside the view's
// own, owned by the view and destroyed with it, and the hooks by which a
// view with a surface of its own (an OpenGL context's) takes part in
// drawing: prepared before each -drawRect:, and its last image shown over
// the view after it.
#pragma once

#include "platform/coregraphics/cg_image.h"
#include "platform/objc/runtime.h"

namespace StandIn::Cocoa {

class ViewExtension
{
public:
    ViewExtension() = default;
    ViewExtension(const ViewExtension&) = delete;
    ViewExtension& operator=(const ViewExtension&) = delete;
    virtual ~ViewExtension() = default;

    // Right before the view's -drawRect: in a display pass or snapshot.
    virtual void WillDraw(id view);
    // Painted over the view's bounds after its -drawRect:, top row first;
    // null for none. Owned by the extension.
    virtual CGImageRef OverlayImage();
};

// The view takes the extension, destroying any it had. Nothing happens for
// an object that is not a view.
void SetViewExtension(id view, ViewExtension* extension);
// Null for a view without one (or not a view).
ViewExtension* GetViewExtension(id view);

// Paints the view's overlay image into its window's backing store at once,
// as a surface of its own shows what it flushed without a display pass.
// Inside the view's own -drawRect: it does nothing: the pass paints it.
void PresentViewOverlay(id view);
// The scale of the backing store the view draws into: its window's, or the
// screen's for a view without a window.
CGFloat BackingScaleOfView(id view);

} // namespace StandIn::Cocoa
