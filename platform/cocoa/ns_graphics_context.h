// Stand-in for NSGraphicsContext, a drawing destination over a CGContext,
// and NSRectFill. Installed when the library loads:
//   +currentContext, +setCurrentContext:   per thread; a view's display pass
//                       makes one current while the view draws
//   +saveGraphicsState, +restoreGraphicsState   of the current context
//   +graphicsContextWithCGContext:flipped:, +graphicsContextWithGraphicsPort:flipped:
//                       an autoreleased context over the CGContext (retained)
//   -CGContext, -graphicsPort, -isFlipped, -saveGraphicsState,
//   -restoreGraphicsState (the CGContext's graphics state)
#pragma once

#include "platform/cocoa/ns_geometry.h"
#include "platform/objc/runtime.h"

// Fills the rectangle in the current context with its fill colour (set by
// NSColor's -set); nothing without a current context.
void NSRectFill(NSRect rect);
