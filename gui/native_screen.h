// The first screen of the screen list, the reference of every screen
// coordinate whatever screen a window is on.
#pragma once

#include "platform/cocoa/ns_geometry.h"

namespace Orrin::GUI {

// An empty rectangle when there is no screen.
NSRect GetFirstScreenFrame();

} // namespace Orrin::GUI
