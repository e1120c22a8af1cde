// Stand-in for NSImage: a size in points and bitmap representations
// (ns_bitmap_image_rep.h). Installed when the library loads:
//   -initWithSize:, -initWithCGImage:size: (a zero size: the pixel size)
//   -addRepresentation:, -removeRepresentation:, -representations
//   -size, -setSize:, -isValid (it has a representation)
//   -CGImageForProposedRect:context:hints:   the first representation's
//   -drawAtPoint:fromRect:operation:fraction:, -drawInRect:fromRect:operation:fraction:,
//   -drawInRect:            the first representation into the current
//                           context (the whole image; the operation is
//                           source-over and the fraction is not applied)
#pragma once

#include "platform/objc/runtime.h"
