// Stand-in for CFData (the same objects as NSData): an immutable run of bytes.
#pragma once

#include "platform/corefoundation/cf_base.h"

typedef const struct OpaqueCFData* CFDataRef;

// Copies the bytes; null for a negative length or null bytes with a length.
CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
// Null for an empty or null data object.
const UInt8* CFDataGetBytePtr(CFDataRef data);
CFTypeID CFDataGetTypeID();
