// Stand-in for NSScreen: one screen, whose frame and backing scale factor
// (1 or 2) tests set (driver.h). Installed when the library loads:
//   +mainScreen, +screens (an array of the one screen)
//   -frame, -visibleFrame (the frame), -backingScaleFactor
#pragma once

#include "platform/objc/runtime.h"
