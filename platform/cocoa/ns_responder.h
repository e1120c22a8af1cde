// Stand-in for NSResponder, the base of the application, windows and views.
// Installed when the library loads:
//   -acceptsFirstResponder  NO
//   -becomeFirstResponder, -resignFirstResponder   YES
//   -nextResponder          nil here; views and windows answer their own
//   -mouseDown:, -mouseUp:, -mouseDragged:, the right and other buttons'
//   forms, -mouseMoved:, -mouseEntered:, -mouseExited:, -scrollWheel:,
//   -keyDown:, -keyUp:, -flagsChanged:, -cancelOperation:, -cursorUpdate:
//                           passed to the next responder, as unhandled events
//                           climb the responder chain; dropped at its end
#pragma once

#include "platform/objc/runtime.h"
