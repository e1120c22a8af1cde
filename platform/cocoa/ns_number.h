// Stand-in for NSNumber: the class of CFNumber objects (toll-free bridged,
// platform/corefoundation/cf_number.h). Installed when the library loads:
//   +numberWithInt:         an autoreleased 32-bit integer number
//   -intValue               the value as a 32-bit integer
//   -isEqual:, -hash (by value), -copyWithZone: (itself)
#pragma once

#include "platform/corefoundation/cf_number.h"
#include "platform/objc/runtime.h"
