// Stand-in for Foundation's additions to NSObject (the run time gives the
// rest, platform/objc/runtime.h):
//   "description"  "<ClassName: 0x...>" as an autoreleased NSString;
//   "performSelector:onThread:withObject:waitUntilDone:" and
//   "performSelector:onThread:withObject:waitUntilDone:modes:", and the
//   "performSelectorOnMainThread:..." forms of both: the delivery of
//   ns_thread.h; waitUntilDone is a BOOL, modes an NSArray of mode strings.
// They are installed when the library loads.
#pragma once

#include "platform/objc/runtime.h"
