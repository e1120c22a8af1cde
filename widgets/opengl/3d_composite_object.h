// A 3D object with no content of its own: the root of a viewer's tree, which
// only holds and places its children.
#pragma once

#include "widgets/opengl/3d_object_base.h"

namespace Orrin::GUI::OpenGL {

class C3DCompositeObject : public C3DObjectBase
{
protected:
    void DrawObject() override {}
};

} // namespace Orrin::GUI::OpenGL
