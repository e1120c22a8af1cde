// Stand-in for NSPopUpButton and NSPopUpButtonCell. The cell holds the menu
// (made on first use) and the selected item; the button passes its list
// messages to its cell. Installed when the library loads:
//   NSPopUpButtonCell: -initTextCell:pullsDown:, -menu, -setMenu:,
//     -pullsDown, -setPullsDown:, -autoenablesItems, -setAutoenablesItems:,
//     -altersStateOfSelectedItem, -setAltersStateOfSelectedItem: (YES at
//     first), -arrowPosition, -setArrowPosition:, -numberOfItems,
//     -itemAtIndex:, -addItemWithTitle:, -removeAllItems,
//     -selectItemAtIndex: (-1 selects nothing), -selectItem:,
//     -indexOfSelectedItem (the first item while nothing was selected,
//     -1 without items), -selectedItem, -titleOfSelectedItem, -objectValue
//     and -setObjectValue: (the selected index as an NSNumber),
//     -synchronizeTitleAndSelectedItem
//   -performClickWithFrame:inView:  tracks the menu modally (the driver
//     answers, driver.h); a chosen item of this menu becomes the selected
//     one (its state turned on and the previous one's off when the cell
//     alters states) before its action is sent to its target with the item
//     as sender; an item without action sends the control's action instead.
//     Everything has happened when the call returns.
//   NSPopUpButton: -initWithFrame:pullsDown:, the cell's messages above,
//     -performClick: and a mouse press track the menu the same way.
#pragma once

#include "platform/objc/runtime.h"

typedef NSUInteger NSPopUpArrowPosition;
inline constexpr NSPopUpArrowPosition NSPopUpNoArrow = 0;
inline constexpr NSPopUpArrowPosition NSPopUpArrowAtCenter = 1;
inline constexpr NSPopUpArrowPosition NSPopUpArrowAtBottom = 2;
