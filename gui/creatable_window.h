// A window that creates its own native window, as a child of a widget, of
// another window or of a bare native window.
#pragma once

#include "gui/system_object.h"
#include "gui/window.h"

namespace Orrin::GUI {

class ICreatableWindow : public virtual IWindow, public virtual IChildCreate
{
public:
    // The parent is an NSWindow, or null for a window of its own.
    virtual bool CreateForNativeParent(id parent) = 0;
};

} // namespace Orrin::GUI
