// Stand-in for NSApplication: the shared application object and its modal
// loops. Installed when the library loads:
//   +sharedApplication      made on first use (also NSApp), never freed
//   -activationPolicy, -setActivationPolicy: (NO, changing nothing, for a
//                           policy the driver refuses), -activateIgnoringOtherApps:
//   -keyWindow, -windows (every window not yet freed, in order of creation)
//   -runModalForWindow:     shows the window and runs the main run loop in
//                           NSModalPanelRunLoopMode until -stopModal
//                           (NSModalResponseStop), -stopModalWithCode: or
//                           -endSheet:returnCode: ends it, answering the code;
//                           when the loop has nothing left to do, the
//                           driver's queued modal responders act (for a
//                           colour panel its queued colour answers,
//                           ns_color_panel.h); with none, the loop ends with
//                           NSModalResponseAbort
//   -stopModal, -stopModalWithCode:, -endSheet:returnCode:, -modalWindow
//   -sendEvent:             dispatches an event as the application kit does
//   -sendAction:to:from:    to the target, or else up the key window's
//                           responder chain to the first object that answers
//                           the action; YES when one was found
//   -currentEvent
// NSAppKitVersionNumber is settable by tests (driver.h).
#pragma once

#include "platform/objc/runtime.h"

typedef NSInteger NSApplicationActivationPolicy;
inline constexpr NSApplicationActivationPolicy NSApplicationActivationPolicyRegular = 0;
inline constexpr NSApplicationActivationPolicy NSApplicationActivationPolicyAccessory = 1;
inline constexpr NSApplicationActivationPolicy NSApplicationActivationPolicyProhibited = 2;

typedef NSInteger NSModalResponse;
inline constexpr NSModalResponse NSModalResponseStop = -1000;
inline constexpr NSModalResponse NSModalResponseAbort = -1001;
inline constexpr NSModalResponse NSModalResponseContinue = -1002;

extern id NSApp;
extern double NSAppKitVersionNumber;
