// Fills its whole area with one colour: backgrounds, separators, coloured
// cells. Skins publish the colour as a model value through GetColor and
// SetColor.
#pragma once

#include "core/color.h"
#include "graphics/2d_graphics_base.h"

namespace Orrin::Graphics {

class CColorDrawer : public C2DGraphicsBase
{
public:
    // `hitTest` is the answer for every point: the light widget around the
    // drawer has already tested its rectangle.
    CColorDrawer(const Core::CColor& color, bool hitTest);

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return m_hitTest; }
    // Applied at the next Draw; no redraw is requested.
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return false; }

    // Redraws the whole area on a real change.
    void SetColor(const Core::CColor& color);
    const Core::CColor& GetColor() const { return m_color; }

private:
    Core::CColor m_color;
    bool m_hitTest;
    double m_opacity = 1.0;
};

} // namespace Orrin::Graphics
