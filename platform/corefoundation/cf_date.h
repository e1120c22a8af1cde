// Stand-in for the CoreFoundation clock: absolute time in seconds since the
// first instant of 2001 (UTC). Tests can replace it with a manual clock
// (stand_in.h).
#pragma once

#include "platform/corefoundation/cf_base.h"

inline constexpr CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

CFAbsoluteTime CFAbsoluteTimeGetCurrent();
