// Recorder of the Objective-C run-time stand-in for tests.
#pragma once

#include <string>
#include <vector>

#include "platform/objc/runtime.h"

namespace StandIn::ObjC {

// Names passed to objc_registerClassPair, one per call, in order.
std::vector<std::string> GetRegisteredClassPairs();
// Names of the classes disposed of, in order.
std::vector<std::string> GetDisposedClassPairs();
void ClearRecords();

long GetRetainCount(id object);
// Live instances whose class is exactly `cls`.
long GetInstanceCount(Class cls);

// Pools pushed, and popped with a token, since the process started.
long GetAutoreleasePoolPushCount();
long GetAutoreleasePoolPopCount();

} // namespace StandIn::ObjC
