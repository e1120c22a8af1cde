// Stand-in for NSAlert, answered by the test driver. Installed when the
// library loads:
//   -init, -dealloc, -setMessageText:, -messageText, -setInformativeText:,
//   -informativeText, -setAlertStyle:, -alertStyle (warning 0,
//   informational 1, critical 2; warning at first)
//   -addButtonWithTitle:    a button view with the title, answered as
//                           1000 + its index
//   -buttons, -window (a panel, not released when closed)
//   -runModal               records what is shown (driver.h), adds an "OK"
//                           button when none was added, then runs the
//                           application's modal loop for the alert's window
#pragma once

#include "platform/objc/runtime.h"

typedef NSUInteger NSAlertStyle;
inline constexpr NSAlertStyle NSAlertStyleWarning = 0;
inline constexpr NSAlertStyle NSAlertStyleInformational = 1;
inline constexpr NSAlertStyle NSAlertStyleCritical = 2;

inline constexpr NSInteger NSAlertFirstButtonReturn = 1000;
inline constexpr NSInteger NSAlertSecondButtonReturn = 1001;
inline constexpr NSInteger NSAlertThirdButtonReturn = 1002;
