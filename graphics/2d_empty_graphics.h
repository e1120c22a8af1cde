// A graphics object that draws nothing: the background of skins that have
// none, and an area that invisible widgets make clickable.
#pragma once

#include "graphics/2d_graphics_base.h"

namespace Orrin::Graphics {

class C2DEmptyGraphics : public C2DGraphicsBase
{
public:
    // Hit-testable, it answers true exactly for the points inside its size.
    C2DEmptyGraphics(bool transparent, bool hitTestable)
        : m_transparent(transparent), m_hitTestable(hitTestable)
    {
    }

    void Draw(IDrawSurface&) override {}
    bool HitTest(const Core::C2DPoint& point) override;
    // Nothing is drawn, so any opacity is honoured.
    bool SetOpacity(double) override { return true; }
    bool IsTransparent() override { return m_transparent; }

private:
    bool m_transparent;
    bool m_hitTestable;
};

} // namespace Orrin::Graphics
