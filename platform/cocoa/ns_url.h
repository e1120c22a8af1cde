// Stand-in for NSURL: the class of CFURL objects (toll-free bridged,
// platform/corefoundation/cf_url.h). Installed when the library loads:
//   +fileURLWithPath:       an autoreleased file URL of the path (an NSString),
//                           a directory URL when the path names an existing
//                           directory; nil for nil or an empty path
//   -path                   the file-system path, without a directory's "/"
//   -isEqual:, -hash, -copyWithZone: (itself)
#pragma once

#include "platform/corefoundation/cf_url.h"
#include "platform/objc/runtime.h"
