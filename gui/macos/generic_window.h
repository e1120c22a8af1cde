// The window that skins create for their window elements: its look (title
// bar, buttons, resizing, borderless, floating) comes from style flags read
// from the skin, handed to the native window when it is created.
#pragma once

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

    CGenericWindow() = default;
    ~CGenericWindow() override = default;

    // Takes effect at the next creation.
    void SetStyleFlags(int flags) { m_styleFlags = flags; }
    int GetStyleFlags() const { return m_styleFlags; }

    bool DoCreateForNativeParent(id parent) override { return CreateWithStyleFlags(parent, m_styleFlags); }

private:
    int m_styleFlags = 0;
};

} // namespace Orrin::GUI
