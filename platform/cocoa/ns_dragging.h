// Stand-in for dragging: NSDraggingItem, NSDraggingSession, the dragging
// info handed to destinations, -beginDraggingSessionWithItems:event:source:
// of NSView, and the protocols NSDraggingSource and
// NSPasteboardItemDataProvider. The driver moves, drops and cancels the
// drag (driver.h). Installed when the library loads:
//   NSDraggingItem  -initWithPasteboardWriter: (a pasteboard item),
//                   -item, -setDraggingFrame:contents:, -draggingFrame
//   NSView          -beginDraggingSessionWithItems:event:source:  clears the
//                   drag pasteboard, writes the items' pasteboard items to
//                   it, asks the source -draggingSession:willBeginAtPoint:
//                   and answers the session, which lasts until the drop or
//                   the cancel
//   NSDraggingSession  -draggingPasteboard, -draggingSequenceNumber,
//                   -setAnimatesToStartingPositionsOnCancelOrFail: (nothing)
//   dragging info   -draggingLocation (window coordinates),
//                   -draggingPasteboard, -draggingSourceOperationMask,
//                   -draggingSource (nil from another application),
//                   -draggingSequenceNumber, -draggingDestinationWindow
//
// The mask a destination sees is the source's
// -draggingSession:sourceOperationMaskForDraggingContext: (or the external
// drag's), narrowed by the modifiers held unless the source's
// -ignoreModifierKeysForDraggingSession: answers YES: Option to copy,
// Control to link, Command to generic. The destination is the deepest view
// under the mouse, or its nearest ancestor, registered for one of the
// pasteboard's types; it hears -draggingEntered:, -draggingUpdated:,
// -draggingExited:, and at the drop -prepareForDragOperation:,
// -performDragOperation: and -concludeDragOperation:. The source hears
// -draggingSession:movedToPoint: and finally
// -draggingSession:endedAtPoint:operation: with the operation the drop
// performed (the destination's last answer, when inside the mask), else none.
#pragma once

#include "platform/objc/runtime.h"

typedef NSUInteger NSDragOperation;
inline constexpr NSDragOperation NSDragOperationNone = 0;
inline constexpr NSDragOperation NSDragOperationCopy = 1;
inline constexpr NSDragOperation NSDragOperationLink = 2;
inline constexpr NSDragOperation NSDragOperationGeneric = 4;
inline constexpr NSDragOperation NSDragOperationPrivate = 8;
inline constexpr NSDragOperation NSDragOperationMove = 16;
inline constexpr NSDragOperation NSDragOperationDelete = 32;
inline constexpr NSDragOperation NSDragOperationEvery = ~NSUInteger{0};

typedef NSInteger NSDraggingContext;
inline constexpr NSDraggingContext NSDraggingContextOutsideApplication = 0;
inline constexpr NSDraggingContext NSDraggingContextWithinApplication = 1;
