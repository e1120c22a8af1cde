/*
 * Paints the drawer's area as one rectangle in the stored colour and opacity. Draw reads both
 * afresh, so a setter only has to store its value.
 */
#include "graphics/color_drawer.h"

#include "graphics/draw_surface.h"
#include "graphics/drawing_helpers.h"

namespace Orrin::Graphics {

CColorDrawer::CColorDrawer(const Core::CColor& color, bool hitTest) : m_color(color), m_hitTest(hitTest)
{
}

void CColorDrawer::Draw(IDrawSurface& surface)
{
    const uint8_t rgb[3] = {m_color.r, m_color.g, m_color.b};
    SetColorFromRGBBytes(surface, rgb, m_opacity);
    const Core::C2DSize size = GetSize();
    IDrawPath& path = surface.GetPath();
    // The path belongs to the surface; figures left in it would be filled too.
    path.Clear();
    path.Rectangle(0, 0, size.width, size.height);
    surface.FillPath();
}

bool CColorDrawer::SetOpacity(double opacity)
{
    m_opacity = opacity;
    return true;
}

void CColorDrawer::SetColor(const Core::CColor& color)
{
    if (color == m_color)
        return;
    // Stored before notifying, so a listener that redraws at once gets the new colour.
    m_color = color;
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

} // namespace Orrin::Graphics
