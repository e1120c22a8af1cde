// The process-wide table of adapted windows: native windows that carry no
// window variable of their own, with the framework window that stands for
// each. Window lookups (GetWindowFromNativeHandle) fall back to it. Lookups
// may come from any thread; every access takes the table's lock.
#pragma once

#include "platform/objc/runtime.h"

namespace Orrin::GUI {

class IWindow;

// Null for a window not in the table.
IWindow* FindAdaptedWindow(id window);
// Replaces an earlier entry of the same native window; null window objects
// are not entered.
void EnterAdaptedWindow(id window, IWindow* object);
void RemoveAdaptedWindow(id window);

} // namespace Orrin::GUI
