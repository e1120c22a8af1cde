// Stand-in for sysctlbyname, answering the settings the system reads:
// "hw.logicalcpu" (int32: the machine's online processors unless a test
// overrides it) and "kern.osproductversion" (text, "14.0.0" unless a test
// sets another).
#pragma once

#include <cstddef>

// 0 on success; -1 with errno ENOENT for an unknown name, ENOMEM when
// *oldLength is too small. A null `oldValue` asks only for the size.
int sysctlbyname(const char* name, void* oldValue, size_t* oldLength, void* newValue, size_t newLength);
