// Stand-in for NSData: the class of CFData objects (toll-free bridged,
// platform/corefoundation/cf_data.h). Installed when the library loads:
//   -initWithBytes:length:  a copy of the bytes
//   -init                   no bytes
//   -bytes                  null when empty
//   -length
//   -isEqual:, -hash (by the bytes), -copyWithZone: (itself)
#pragma once

#include "platform/corefoundation/cf_data.h"
#include "platform/objc/runtime.h"
