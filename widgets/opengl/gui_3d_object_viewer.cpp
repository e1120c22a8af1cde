/*
 * Renders the root only while it is visible, and listens to its changed event from construction to
 * destruction.
 */
#include "widgets/opengl/gui_3d_object_viewer.h"

namespace Orrin::GUI::OpenGL {

CGUI3DObjectViewer::CGUI3DObjectViewer(I3DObject* root) : m_root(root)
{
    m_root->GetChangedEventProvider().AddListener(&m_redrawCommand);
}

CGUI3DObjectViewer::~CGUI3DObjectViewer()
{
    // Members go in reverse order, the listener before the root.
    m_root->GetChangedEventProvider().RemoveListener(&m_redrawCommand);
}

void CGUI3DObjectViewer::DrawScene()
{
    if (m_root->IsVisible())
        m_root->Render();
}

} // namespace Orrin::GUI::OpenGL
