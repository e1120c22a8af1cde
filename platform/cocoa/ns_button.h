// Stand-in for NSButton and NSButtonCell. Installed when the library loads:
//   -title, -setTitle: (an empty string at first), -bezelStyle,
//   -setBezelStyle:, -setButtonType: (read back by the driver as
//   "buttonType"), -allowsMixedState, -setAllowsMixedState:, -isBordered,
//   -setBordered: (YES at first), -keyEquivalent, -setKeyEquivalent:,
//   -state, -setState: (kept by the cell)
//   -performClick:  nothing while disabled; a switch, radio, toggle or
//                   push-on/push-off button changes its state first (a
//                   radio button only turns on), then the action goes to
//                   the target (nil: the responder chain) with the button
//                   as sender
//   -mouseDown:, -mouseUp:  a release inside the button that was pressed
//                   clicks it
// A window's default button cell is pressed with the cell's -performClick:.
#pragma once

#include "platform/objc/runtime.h"

typedef NSUInteger NSButtonType;
inline constexpr NSButtonType NSButtonTypeMomentaryLight = 0;
inline constexpr NSButtonType NSButtonTypePushOnPushOff = 1;
inline constexpr NSButtonType NSButtonTypeToggle = 2;
inline constexpr NSButtonType NSButtonTypeSwitch = 3;
inline constexpr NSButtonType NSButtonTypeRadio = 4;

typedef NSUInteger NSBezelStyle;
inline constexpr NSBezelStyle NSBezelStyleRounded = 1;
inline constexpr NSBezelStyle NSBezelStyleRegularSquare = 2;

typedef NSInteger NSControlStateValue;
inline constexpr NSControlStateValue NSControlStateValueMixed = -1;
inline constexpr NSControlStateValue NSControlStateValueOff = 0;
inline constexpr NSControlStateValue NSControlStateValueOn = 1;
