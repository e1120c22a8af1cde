// The OpenGL view of a VIEW_3D element: draws a tree of 3D objects in the
// view transform of its OpenGL widget (mouse rotation, translation, ratios)
// and repaints whenever the tree reports a change. Owns the root, and
// through it the whole tree. Main thread only.
#pragma once

#include <memory>

#include "core/command.h"
#include "core/events/notify.h"
#include "graphics/opengl/opengl_widget.h"

namespace Orrin::GUI::OpenGL {

class CGUI3DObjectViewer : public COpenGLWidget
{
public:
    // Takes over the root, which must not be null.
    explicit CGUI3DObjectViewer(I3DObject* root);
    ~CGUI3DObjectViewer() override;

    I3DObject& GetRoot() const { return *m_root; }

    // The root when it is visible.
    void DrawScene() override;

private:
    using CRedrawListener = Core::TCommandListener<Core::TCommand<CGUI3DObjectViewer>>;

    void Redraw() { Invalidate(); }

    std::unique_ptr<I3DObject> m_root;
    CRedrawListener m_redrawCommand{&CGUI3DObjectViewer::Redraw, this};
};

} // namespace Orrin::GUI::OpenGL
