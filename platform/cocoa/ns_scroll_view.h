// Stand-in for NSScrollView and NSClipView. Installed when the library
// loads:
//   NSScrollView: -initWithFrame: (with an NSClipView over its bounds as
//                 content view), -contentView, -setContentView: (the new
//                 clip view takes the old one's place; its document view is
//                 its own), -documentView, -setDocumentView: (the content
//                 view's), -hasVerticalScroller, -setHasVerticalScroller:,
//                 -hasHorizontalScroller, -setHasHorizontalScroller:,
//                 -autohidesScrollers, -setAutohidesScrollers: (all NO at
//                 first), -verticalLineScroll, -setVerticalLineScroll:,
//                 -horizontalLineScroll, -setHorizontalLineScroll: (10 at
//                 first); the content view follows the scroll view's frame
//   NSClipView:   -documentView, -setDocumentView: (its one subview)
#pragma once

#include "platform/objc/runtime.h"
