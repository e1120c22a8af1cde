// The one-pixel outline of an area in one colour: the selection rectangle of
// zoom pads. It never takes the mouse and never hides what lies beneath it.
#pragma once

#include "core/color.h"
#include "graphics/2d_graphics_base.h"

namespace Orrin::Graphics {

class C2DRectangleGraphics : public C2DGraphicsBase
{
public:
    C2DRectangleGraphics() = default;

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return false; }
    // Applied at the next Draw; no redraw is requested.
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return true; }

    // Redraws the whole area on a real change.
    void SetColor(const Core::CColor& color);
    const Core::CColor& GetColor() const { return m_color; }
    void SetPenStyle(int style) { m_penStyle = style; }
    int GetPenStyle() const { return m_penStyle; }
    double GetOpacity() const { return m_opacity; }

private:
    Core::CColor m_color{255, 255, 255};
    int m_penStyle = 0;
    double m_opacity = 1.0;
};

} // namespace Orrin::Graphics
