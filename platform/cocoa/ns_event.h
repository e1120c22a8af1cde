// Stand-in for NSEvent: the events the driver (driver.h) makes and the
// application dispatches. Installed when the library loads:
//   -type, -modifierFlags, -locationInWindow, -window, -windowNumber,
//   -clickCount, -buttonNumber, -characters, -charactersIgnoringModifiers,
//   -keyCode, -isARepeat, -deltaX, -deltaY, -scrollingDeltaX,
//   -scrollingDeltaY, -hasPreciseScrollingDeltas, -timestamp, -trackingArea,
//   -userData
//   +pressedMouseButtons    bit 0 left, 1 right, 2 other
//   +mouseLocation          in screen coordinates (bottom-left origin)
//   +modifierFlags          the modifiers held now
//
// Dispatch (-sendEvent: of the application, then of the event's window):
// a press goes to the deepest visible view under it (which becomes first
// responder when it accepts; a press that makes its window key reaches the
// view only when -acceptsFirstMouse: answers YES); drags and the release go
// to the view that was pressed; keys and flags changes go to the key
// window's first responder and climb the responder chain up to the window;
// the wheel goes to the view under the mouse. Tracking areas with owners
// hear entered, exited and moved as the mouse moves, in the key window only
// for areas active in the key window, and during drags only when enabled
// during drags.
#pragma once

#include "platform/cocoa/ns_geometry.h"
#include "platform/objc/runtime.h"

typedef NSUInteger NSEventType;
inline constexpr NSEventType NSEventTypeLeftMouseDown = 1;
inline constexpr NSEventType NSEventTypeLeftMouseUp = 2;
inline constexpr NSEventType NSEventTypeRightMouseDown = 3;
inline constexpr NSEventType NSEventTypeRightMouseUp = 4;
inline constexpr NSEventType NSEventTypeMouseMoved = 5;
inline constexpr NSEventType NSEventTypeLeftMouseDragged = 6;
inline constexpr NSEventType NSEventTypeRightMouseDragged = 7;
inline constexpr NSEventType NSEventTypeMouseEntered = 8;
inline constexpr NSEventType NSEventTypeMouseExited = 9;
inline constexpr NSEventType NSEventTypeKeyDown = 10;
inline constexpr NSEventType NSEventTypeKeyUp = 11;
inline constexpr NSEventType NSEventTypeFlagsChanged = 12;
inline constexpr NSEventType NSEventTypeCursorUpdate = 17;
inline constexpr NSEventType NSEventTypeScrollWheel = 22;
inline constexpr NSEventType NSEventTypeOtherMouseDown = 25;
inline constexpr NSEventType NSEventTypeOtherMouseUp = 26;
inline constexpr NSEventType NSEventTypeOtherMouseDragged = 27;

typedef NSUInteger NSEventModifierFlags;
inline constexpr NSEventModifierFlags NSEventModifierFlagShift = 0x20000;
inline constexpr NSEventModifierFlags NSEventModifierFlagControl = 0x40000;
inline constexpr NSEventModifierFlags NSEventModifierFlagOption = 0x80000;
inline constexpr NSEventModifierFlags NSEventModifierFlagCommand = 0x100000;
inline constexpr NSEventModifierFlags NSEventModifierFlagFunction = 0x800000;
