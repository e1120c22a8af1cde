// The object of GL_OBJECT_3D: draws by running a skin script (which calls
// the script library "OpenGL") inside the object's place in the tree. The
// command belongs to the skin model; once the model disconnects, the object
// forgets it and draws nothing. Main thread only.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "widgets/opengl/3d_object_base.h"

namespace Orrin::DataModel::GUIWidgets {

class C3DGLScriptObject : public GUI::OpenGL::C3DObjectBase, public virtual Core::IDisconnect
{
public:
    // Not owned; may be null (the object then draws nothing).
    explicit C3DGLScriptObject(Core::ICommand* renderCommand = nullptr) : m_renderCommand(renderCommand) {}

    void Disconnect() override { m_renderCommand = nullptr; }
    // What the "Invalidate" action runs: the view redraws the object.
    void Invalidate() { NotifyChanged(); }

protected:
    void DrawObject() override
    {
        if (m_renderCommand != nullptr)
            m_renderCommand->Execute();
    }

private:
    Core::ICommand* m_renderCommand;
};

} // namespace Orrin::DataModel::GUIWidgets
