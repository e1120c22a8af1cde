/*
 * Runs a render command against a surface, between a saved and a restored state. The colour and
 * font setters store their value and report the full rectangle as invalid; the next draw applies
 * both before the command runs.
 */
#include "skin_ui/script_canvas_graphics.h"

#include "graphics/current_draw_surface.h"
#include "graphics/default_fonts.h"
#include "graphics/draw_surface.h"

namespace Orrin::AppEngine {

CScriptCanvasGraphics::CScriptCanvasGraphics(Core::ICommand* renderCommand, bool handlesOpacity, bool transparent,
                                             bool mouseSensitive)
    : m_handlesOpacity(handlesOpacity), m_transparent(transparent), m_renderCommand(renderCommand),
      m_mouseSensitive(mouseSensitive)
{
}

CScriptCanvasGraphics::~CScriptCanvasGraphics() = default;

void CScriptCanvasGraphics::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

void CScriptCanvasGraphics::SetColor(const Core::CColor& color)
{
    // Setting the same colour again asks for no redraw.
    if (color == m_color)
        return;
    m_color = color;
    InvalidateAll();
}

Graphics::IFont* CScriptCanvasGraphics::GetFont()
{
    return m_font != nullptr ? m_font.get() : Graphics::GetDefaultFont();
}

void CScriptCanvasGraphics::SetFont(const Graphics::IFont& font)
{
    // The clone replaces the previous one, so a pointer GetFont returned earlier for an own font
    // dangles after this.
    m_font.reset(font.Clone());
    m_fontSet = true;
    InvalidateAll();
}

void CScriptCanvasGraphics::Draw(Graphics::IDrawSurface& surface)
{
    if (m_renderCommand == nullptr)
        return;
    surface.SaveState();
    // The container's clip leaves its rectangle in the path: the script
    // starts from an empty one, or its first stroke would outline the canvas.
    surface.GetPath().Clear();
    if (m_fontSet && m_font != nullptr)
        surface.GetFont().SetFont(m_font.get());
    // Channels go from 0-255 to 0-1, so 51 becomes 0.2; the source is always opaque.
    surface.GetSource().SetRGBA(m_color.r / 255.0, m_color.g / 255.0, m_color.b / 255.0, 1.0);
    surface.GetTransform().Scale(m_scale, m_scale);
    // The earlier surface is put back after the command, so a draw nested in another returns the
    // outer one its surface.
    Graphics::IDrawSurface* previous = Graphics::SetCurrentDrawSurface(&surface);
    m_renderCommand->Execute();
    Graphics::SetCurrentDrawSurface(previous);
    surface.RestoreState();
}

} // namespace Orrin::AppEngine
