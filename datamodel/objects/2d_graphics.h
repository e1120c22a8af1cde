// Graphics objects: sized drawers that paint themselves onto a draw surface.
// Declared here, below the graphics library, because the data model's action
// infos hold one as their icon; the graphics library gives it its drawing
// operations.
#pragma once

namespace Orrin::Graphics {

class I2DGraphics
{
public:
    virtual ~I2DGraphics() = default;
};

} // namespace Orrin::Graphics
