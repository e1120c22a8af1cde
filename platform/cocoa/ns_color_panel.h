// Stand-in for NSColorPanel, a panel whose modal runs the driver answers
// (driver.h): each queued colour is set as the person would pick it,
// posting NSColorPanelColorDidChangeNotification (the panel as object) while
// the modal loop runs, and then the person closes the panel
// (-performClose:, so NSWindowWillCloseNotification is posted). Installed
// when the library loads:
//   +sharedColorPanel, -init (not released when closed)
//   -color, -setColor: (white at first; setting posts nothing)
//   -isContinuous, -setContinuous:, -showsAlpha, -setShowsAlpha:
// -[NSApplication runModalForWindow:] with a colour panel takes the next
// queued colour answer when it has nothing else to do; with none queued it
// reports the fault and ends with NSModalResponseAbort.
#pragma once

#include "platform/corefoundation/cf_string.h"
#include "platform/objc/runtime.h"

extern const CFStringRef NSColorPanelColorDidChangeNotification;
