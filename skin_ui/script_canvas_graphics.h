// The graphics of a CANVAS element: its picture is whatever the skin's render
// script draws, run at every draw with the canvas's surface made the current
// draw surface of the script graphics API, the canvas's own font selected,
// its colour as the source and user space scaled to skin units. The render
// command belongs to the skin model; once the model disconnects, the canvas
// forgets it and draws nothing. Main thread only.
#pragma once

#include <memory>

#include "core/color.h"
#include "core/command.h"
#include "core/events/notify.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/font.h"

namespace Orrin::AppEngine {

class CScriptCanvasGraphics : public Graphics::C2DGraphicsBase, public virtual Core::IDisconnect
{
public:
    // The command is not owned and may be null.
    CScriptCanvasGraphics(Core::ICommand* renderCommand, bool handlesOpacity, bool transparent, bool mouseSensitive);
    ~CScriptCanvasGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    // The mouse-sensitive flag, wherever the point.
    bool HitTest(const Core::C2DPoint&) override { return m_mouseSensitive; }
    // Stores nothing: true tells the caller that the script applies the
    // widget's opacity itself.
    bool SetOpacity(double) override { return m_handlesOpacity; }
    bool IsTransparent() override { return m_transparent; }
    void SetTransparent(bool transparent) { m_transparent = transparent; }

    void Disconnect() override { m_renderCommand = nullptr; }

    // User space is scaled by this before the script draws, so that it draws
    // in skin units.
    void SetScale(double scale) { m_scale = scale; }
    double GetScale() const { return m_scale; }

    // A change redraws the whole canvas.
    void SetColor(const Core::CColor& color);
    Core::CColor GetColor() const { return m_color; }

    // The canvas's own font, else the process's default font.
    Graphics::IFont* GetFont();
    // Takes a copy and redraws the whole canvas.
    void SetFont(const Graphics::IFont& font);
    bool HasOwnFont() const { return m_fontSet; }

private:
    void InvalidateAll();

    bool m_handlesOpacity;
    double m_scale = 1.0;
    bool m_transparent;
    Core::ICommand* m_renderCommand;
    Core::CColor m_color{0, 0, 0};
    std::unique_ptr<Graphics::IFont> m_font;
    bool m_fontSet = false;
    bool m_mouseSensitive;
};

} // namespace Orrin::AppEngine
