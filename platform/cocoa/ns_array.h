// Stand-in for NSArray and NSMutableArray: the classes of CFArray objects
// (toll-free bridged, platform/corefoundation/cf_array.h). Arrays made here
// retain their objects. Installed when the library loads:
//   +arrayWithObject:       an autoreleased array of one object
//   -init                   the empty array
//   -count, -objectAtIndex:
//   -indexOfObject:         the first index of an equal object ("isEqual:"),
//                           or NSNotFound
//   -isEqual:, -hash, -copyWithZone: (a mutable array gives an immutable copy)
// NSMutableArray adds -initWithCapacity:, -addObject:, -removeAllObjects.
// An index out of range or a nil object ends the process, as the exceptions
// the platform raises there do.
#pragma once

#include "platform/corefoundation/cf_array.h"
#include "platform/objc/runtime.h"

inline constexpr NSInteger NSNotFound = 0x7fffffffffffffffL;
