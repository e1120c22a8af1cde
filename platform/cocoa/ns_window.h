// Stand-in for NSWindow and NSPanel, run-time classes whose methods are found
// by selector. Frames are in screen coordinates with the origin at the
// bottom-left; the content sits below a title bar of one fixed height per
// style (22 points when titled, 16 for a titled utility panel, none without a
// title), and window coordinates are the content's, from its bottom-left.
// Installed when the library loads:
//   -initWithContentRect:styleMask:backing:defer:, -init, -dealloc
//   +contentRectForFrameRect:styleMask:, +frameRectForContentRect:styleMask:,
//   -contentRectForFrameRect:, -frameRectForContentRect:, -styleMask
//   -frame, -setFrame:display:, -setFrameOrigin:, -setFrameTopLeftPoint:,
//   -setContentSize: (keeps the top edge), -center; a changed size posts
//   NSWindowDidResizeNotification, a changed origin
//   NSWindowDidMoveNotification; child windows keep their place relative to
//   the parent's top-left corner
//   -contentView, -setContentView:, -title, -setTitle:, -screen,
//   -backingScaleFactor (the screen's), -convertRectToScreen:,
//   -convertRectFromScreen:, -convertPointToScreen:, -convertPointFromScreen:
//   -orderFront:, -orderFrontRegardless, -orderOut:, -makeKeyAndOrderFront:,
//   -makeKeyWindow, -isKeyWindow, -isVisible, -canBecomeKeyWindow (NO for
//   a borderless window), -becomeKeyWindow, -resignKeyWindow
//   -alphaValue, -setAlphaValue:, -isOpaque, -setOpaque:, -level, -setLevel:
//   -firstResponder (the window itself when no view is), -makeFirstResponder:
//   (NO, changing nothing, when the new responder refuses or the current one
//   will not resign; nil makes the window first responder)
//   -parentWindow, -childWindows, -addChildWindow:ordered:, -removeChildWindow:
//   -standardWindowButton: (0 close, 1 miniaturize, 2 zoom: views answering
//   -setHidden: and -setEnabled:)
//   -defaultButtonCell, -setDefaultButtonCell: (pressed with -performClick:
//   by a Return no responder handled)
//   -performKeyEquivalent: (the content view's), offered a key-down with
//   Command before the first responder gets it
//   -keyDown: (Return to the default button cell, Escape as
//   -cancelOperation: to the window)
//   -setReleasedWhenClosed:, -isReleasedWhenClosed (YES at first),
//   -close (posts NSWindowWillCloseNotification, orders out, leaves its
//   parent, then releases the window when it is released when closed),
//   -performClose: (closes unless -windowShouldClose: of the window, or
//   else of its delegate, answers NO), -delegate, -setDelegate:
//   -setAutorecalculatesKeyViewLoop:, -recalculateKeyViewLoop,
//   -disableCursorRects, -enableCursorRects, -setAcceptsMouseMovedEvents:,
//   -acceptsMouseMovedEvents, -display, -displayIfNeeded
// NSPanel is a subclass for utility windows; both answer -setEnabled: no
// more than the platform does.
#pragma once

#include "platform/cocoa/ns_geometry.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/objc/runtime.h"

typedef NSUInteger NSWindowStyleMask;
inline constexpr NSWindowStyleMask NSWindowStyleMaskBorderless = 0;
inline constexpr NSWindowStyleMask NSWindowStyleMaskTitled = 1;
inline constexpr NSWindowStyleMask NSWindowStyleMaskClosable = 2;
inline constexpr NSWindowStyleMask NSWindowStyleMaskMiniaturizable = 4;
inline constexpr NSWindowStyleMask NSWindowStyleMaskResizable = 8;
inline constexpr NSWindowStyleMask NSWindowStyleMaskUtilityWindow = 16;

typedef NSUInteger NSBackingStoreType;
inline constexpr NSBackingStoreType NSBackingStoreBuffered = 2;

typedef NSUInteger NSWindowButton;
inline constexpr NSWindowButton NSWindowCloseButton = 0;
inline constexpr NSWindowButton NSWindowMiniaturizeButton = 1;
inline constexpr NSWindowButton NSWindowZoomButton = 2;

extern const CFStringRef NSWindowDidResizeNotification;
extern const CFStringRef NSWindowDidMoveNotification;
extern const CFStringRef NSWindowWillCloseNotification;
