// The plain top-level window of the framework: a title bar and a close
// button, neither resizable nor miniaturizable. The editor window of a
// hosted plug-in derives from it.
#pragma once

#include "gui/macos/window.h"

namespace Orrin::GUI {

class CFrameWindow : public CWindow
{
public:
    CFrameWindow() = default;
    ~CFrameWindow() override = default;

    bool DoCreateForNativeParent(id parent) override { return CreateTopLevel(parent); }
};

} // namespace Orrin::GUI
