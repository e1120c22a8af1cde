// The window that skins create for their window elements: its look (title
// bar, buttons, resizing, borderless, floating) comes from style flags read
// from the skin, handed to the native window when it is created.
//
// A native window starts with a bare content view that no widget stands for,
// and a widget is created in a window only inside the window's content
// widget: each new native window therefore gets a plain content widget of
// its own, in which the skin's content is created before it takes the
// content's place.
#pragma once

#include <memory>

#include "gui/macos/widget.h"
#include "gui/macos/window.h"

namespace Orrin::GUI {

class CGenericWindow : public CWindow
{
public:
    // Bits of the style flags.
    enum EStyle : int
    {
        kStyleClose = 0x01,
        kStyleMinimize = 0x02,
        kStyleMaximize = 0x04,
        kStyleBorderless = 0x08,
        kStyleSystemMenu = 0x10,
        kStyleTitleBar = 0x20,
        kStyleFloating = 0x40,
        kStyleResizable = 0x80,
    };

    CGenericWindow();
    ~CGenericWindow() override;

    // Takes effect at the next creation.
    void SetStyleFlags(int flags) { m_styleFlags = flags; }
    int GetStyleFlags() const { return m_styleFlags; }

    bool DoCreateForNativeParent(id parent) override;

private:
    class CContentWidget;

    int m_styleFlags = 0;
    // Kept apart from the window's content, which replaces it.
    std::unique_ptr<CContentWidget> m_initialContent;
};

} // namespace Orrin::GUI
