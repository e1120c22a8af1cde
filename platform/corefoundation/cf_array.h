// Stand-in for CFArray: an immutable array of values. Only the CF-type
// callbacks (retain on insert, release on destruction) or none are supported.
#pragma once

#include "platform/corefoundation/cf_base.h"

typedef const struct OpaqueCFArray* CFArrayRef;

struct CFArrayCallBacks
{
    CFIndex version;
    const void* (*retain)(CFAllocatorRef allocator, const void* value);
    void (*release)(CFAllocatorRef allocator, const void* value);
    CFTypeRef (*copyDescription)(const void* value);
    Boolean (*equal)(const void* a, const void* b);
};

extern const CFArrayCallBacks kCFTypeArrayCallBacks;

CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex count,
                         const CFArrayCallBacks* callBacks);
CFIndex CFArrayGetCount(CFArrayRef array);
// Null for an index out of range.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);
CFTypeID CFArrayGetTypeID();
