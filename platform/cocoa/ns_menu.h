// Stand-in for NSMenu and NSMenuItem. Installed when the library loads:
//   NSMenu:     -initWithTitle:, -init (an empty title), -title, -setTitle:,
//               -autoenablesItems, -setAutoenablesItems: (YES at first),
//               -addItem:, -insertItem:atIndex:,
//               -addItemWithTitle:action:keyEquivalent: (answers the new
//               item), -removeItemAtIndex:, -removeItem:, -removeAllItems,
//               -numberOfItems, -itemAtIndex: (nil out of range), -itemArray,
//               -indexOfItem: (-1 when not an item), -indexOfItemWithTitle:,
//               -setSubmenu:forItem:, -supermenu
//   NSMenuItem: +separatorItem, -initWithTitle:action:keyEquivalent:,
//               -isSeparatorItem, -title, -setTitle:, -action, -setAction:,
//               -target, -setTarget: (not retained), -keyEquivalent,
//               -setKeyEquivalent:, -state, -setState:, -isEnabled,
//               -setEnabled: (YES at first), -tag, -setTag:,
//               -representedObject, -setRepresentedObject:, -submenu,
//               -setSubmenu:, -hasSubmenu, -menu
// A menu owns (retains) its items, an item its sub-menu. Menus are tracked
// modally by pop-up buttons and their cells (ns_pop_up_button.h): the
// driver's queued menu answer stands in for the person (driver.h).
#pragma once

#include "platform/objc/runtime.h"
