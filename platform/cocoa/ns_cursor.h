// Stand-in for NSCursor: nine named system cursors, each one object made on
// first use and never freed, and the current cursor. Installed when the
// library loads:
//   +arrowCursor, +pointingHandCursor, +crosshairCursor, +resizeUpCursor,
//   +resizeLeftRightCursor, +resizeUpDownCursor, +operationNotAllowedCursor,
//   +IBeamCursor, +openHandCursor
//   +currentCursor          the arrow until another is set
//   -set                    makes the cursor current
// The driver names the current cursor (driver.h).
#pragma once

#include "platform/objc/runtime.h"
