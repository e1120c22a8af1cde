// The small Cocoa classes the GUI layer makes at run time: an action target
// that runs a command, a menu item target that reports the chosen item's
// index, and subclasses of view classes that are flipped.
#pragma once

#include "core/command.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {

// A new (retained) target whose "onAction:" executes the command; the command
// is not owned and must outlive the target.
id CreateActionTarget(Core::ICommand* command);
// A new (retained) target whose "menuItemSelected:" executes the callback with
// the index of the sending item in the menu (retained by the target); nothing
// happens without a menu. The callback is not owned.
id CreateMenuItemTarget(Core::TIArgCommand<int>* callback, id menu);
// Gives a menu item target another menu (retained; the previous one is
// released).
void SetMenuItemTargetMenu(id target, id menu);
// The subclass of the view class whose isFlipped answers YES, made once per
// view class; null for a null class.
Class GetFlippedViewClass(Class viewClass);

} // namespace Orrin::GUI
