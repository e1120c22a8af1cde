// The live state of the mouse and of the modifier keys.
#pragma once

#include "core/geometry.h"
#include "gui/modifier_key.h"

namespace Orrin::GUI {

// In top-left coordinates of the first screen.
Core::C2DPoint GetMousePosition();
// 0 left, 1 right, 2 other.
bool IsMouseButtonDown(int index);
// Only the left Command key counts for Cmd; both keys for the others.
bool IsModifierKeyDown(int key);

} // namespace Orrin::GUI
