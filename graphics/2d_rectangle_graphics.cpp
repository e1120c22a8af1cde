/*
 * Strokes the outline from the object's own origin, with colour, opacity and pen style applied to
 * the surface anew at each Draw.
 */
#include "graphics/2d_rectangle_graphics.h"

#include "graphics/draw_surface.h"
#include "graphics/drawing_helpers.h"

namespace Orrin::Graphics {

void C2DRectangleGraphics::Draw(IDrawSurface& surface)
{
    const Core::C2DSize size = GetSize();
    // SetSize clamps negative sides to 0, so testing for zero catches every empty size.
    if (size.width == 0 || size.height == 0)
        return;
    const uint8_t rgb[3] = {m_color.r, m_color.g, m_color.b};
    SetColorFromRGBBytes(surface, rgb, m_opacity);
    Graphics::SetPenStyle(surface, m_penStyle);
    surface.GetSettings().SetLineWidth(1);
    StrokeRect(surface, Core::C2DRectangle(0, 0, size.width, size.height));
}

bool C2DRectangleGraphics::SetOpacity(double opacity)
{
    // A NaN alpha would reach the surface as is.
    m_opacity = opacity == opacity ? opacity : 1.0;
    return true;
}

void C2DRectangleGraphics::SetColor(const Core::CColor& color)
{
    if (color == m_color)
        return;
    // Stored before the event, so a listener that redraws at once uses the new colour.
    m_color = color;
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

} // namespace Orrin::Graphics
