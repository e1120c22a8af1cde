// Stand-in for NSTabView and NSTabViewItem. Installed when the library
// loads:
//   NSTabView:     -addTabViewItem:, -insertTabViewItem:atIndex:,
//                  -removeTabViewItem:, -tabViewItemAtIndex: (nil out of
//                  range), -numberOfTabViewItems, -indexOfTabViewItem:
//                  (NSNotFound for another item), -tabViewItems,
//                  -selectTabViewItem:, -selectTabViewItemAtIndex:,
//                  -selectedTabViewItem (nil until one is selected),
//                  -delegate, -setDelegate: (not retained), -contentRect
//                  (the bounds below a tab row of 26 points)
//   NSTabViewItem: -initWithIdentifier:, -identifier, -label, -setLabel:,
//                  -view, -setView:, -tabView
// Selecting another item asks the delegate -tabView:shouldSelectTabViewItem:
// (NO keeps the selection), then sends -tabView:willSelectTabViewItem:,
// shows the item's view in the content rectangle in place of the previous
// one, and sends -tabView:didSelectTabViewItem:; a delegate answers those it
// implements. Adding an item selects nothing; removing the selected item
// selects the first one left.
#pragma once

#include "platform/cocoa/ns_array.h"
#include "platform/objc/runtime.h"
