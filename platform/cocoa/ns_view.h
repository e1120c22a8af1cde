// Stand-in for NSView, a run-time class whose methods are found by selector,
// so run-time subclasses override them and call super. Installed when the
// library loads:
//   -initWithFrame: (also of an instance made by class_createInstance),
//   -init (a zero frame), -dealloc
//   -frame, -setFrame:, -setFrameOrigin:, -setFrameSize:, -bounds,
//   -setBoundsOrigin:   the bounds keep the frame's size; a changed frame
//                       posts NSViewFrameDidChangeNotification unless
//                       -setPostsFrameChangedNotifications: NO
//   -isFlipped (NO), -isOpaque (NO), -clipsToBounds, -setClipsToBounds:
//   -superview, -subviews, -window, -addSubview:,
//   -addSubview:positioned:relativeTo: (NSWindowAbove 1, NSWindowBelow -1;
//                       nil: the top or the bottom), -removeFromSuperview,
//   -isDescendantOf:, -viewDidMoveToWindow (sent to the view and its subviews
//                       whenever their window changes)
//   -isHidden, -setHidden:, -isHiddenOrHasHiddenAncestor, -viewDidHide and
//                       -viewDidUnhide (sent to the view and those subviews
//                       whose own flag did not hide them already)
//   -alphaValue, -setAlphaValue:, -visibleRect
//   -setNeedsDisplay:, -setNeedsDisplayInRect:, -needsDisplay,
//   -displayIfNeeded, -display, -viewWillDraw (passes to the subviews),
//   -drawRect: (nothing), -getRectsBeingDrawn:count:
//   -hitTest: (a point in the superview's coordinates; the deepest visible
//                       view under it), -convertPoint:fromView:,
//   -convertPoint:toView:, -convertRect:fromView:, -convertRect:toView:
//                       (nil: the window's coordinates)
//   -nextResponder (the superview, or the window for a content view),
//   -acceptsFirstMouse: (NO), -canBecomeKeyView (NO), -setWantsLayer:, -wantsLayer, -layer
//   -registerForDraggedTypes:, -unregisterDraggedTypes,
//   -registeredDraggedTypes
//   -addTrackingArea:, -removeTrackingArea:, -trackingAreas,
//   -updateTrackingAreas (nothing)
//   -performKeyEquivalent: (offered to the subviews in turn; NO when none
//                       takes it)
//   -addToolTipRect:owner:userData: (a tag of its own for each rectangle,
//                       from 1 upwards), -removeToolTip:, -removeAllToolTips:
//                       the driver asks the owner
//                       -view:stringForToolTip:point:userData: (driver.h)
//
// Display: a view marked for display asks its window for one display pass,
// a block on the main run loop in the common modes. The pass sends
// -viewWillDraw to the content view, then clears the dirty areas of the
// window's backing store (ARGB32, content size times the backing scale) to
// the window colour and draws every visible view that meets them, parents
// before children and subviews in order, each clipped to its visible part
// of the dirty areas, with a current NSGraphicsContext whose CGContext maps
// the view's coordinates, flipped or not, to backing pixels.
#pragma once

#include "platform/cocoa/ns_geometry.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/objc/runtime.h"

extern const CFStringRef NSViewFrameDidChangeNotification;

typedef NSInteger NSWindowOrderingMode;
inline constexpr NSWindowOrderingMode NSWindowAbove = 1;
inline constexpr NSWindowOrderingMode NSWindowBelow = -1;
inline constexpr NSWindowOrderingMode NSWindowOut = 0;

// The fixed colour the backing store is cleared to, 0xAARRGGBB.
inline constexpr uint32_t kStandInWindowColor = 0xFFECECEC;
