// Stand-in for NSTrackingArea: a rectangle of a view whose owner hears the
// mouse entering, leaving and moving (dispatch in ns_event.h). Installed when
// the library loads:
//   -initWithRect:options:owner:userInfo:   the owner is not retained, the
//                           user info is
//   -rect, -options, -owner, -userInfo
#pragma once

#include "platform/objc/runtime.h"

typedef NSUInteger NSTrackingAreaOptions;
inline constexpr NSTrackingAreaOptions NSTrackingMouseEnteredAndExited = 0x01;
inline constexpr NSTrackingAreaOptions NSTrackingMouseMoved = 0x02;
inline constexpr NSTrackingAreaOptions NSTrackingCursorUpdate = 0x04;
inline constexpr NSTrackingAreaOptions NSTrackingActiveWhenFirstResponder = 0x10;
inline constexpr NSTrackingAreaOptions NSTrackingActiveInKeyWindow = 0x20;
inline constexpr NSTrackingAreaOptions NSTrackingActiveInActiveApp = 0x40;
inline constexpr NSTrackingAreaOptions NSTrackingActiveAlways = 0x80;
inline constexpr NSTrackingAreaOptions NSTrackingInVisibleRect = 0x200;
inline constexpr NSTrackingAreaOptions NSTrackingEnabledDuringMouseDrag = 0x400;
