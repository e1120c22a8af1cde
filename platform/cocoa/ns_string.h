// Stand-in for NSString and NSMutableString: the classes of CFString objects
// (toll-free bridged, platform/corefoundation/cf_string.h), so a CFStringRef
// and an NSString are the same object. Installed when the library loads:
//   +stringWithUTF8String:  an autoreleased string; nil for null or bytes that
//                           are not UTF-8
//   -initWithUTF8String:    the same for an allocated string (nil releases it)
//   -init                   the empty string
//   -UTF8String             the text, valid while the string lives
//   -length                 in UTF-16 units
//   -isEqualToString:, -isEqual:, -hash   by the characters
//   -precomposedStringWithCanonicalMapping   the canonical composition (NFC)
//   -copyWithZone:          itself; a mutable string gives an immutable copy
//   -description            itself
#pragma once

#include "platform/corefoundation/cf_string.h"
#include "platform/objc/runtime.h"
