// Stand-in for CFArray and CFMutableArray (bridged to NSArray and
// NSMutableArray): arrays of values. Only the CF-type
// callbacks (retain on insert, release on destruction) or none (the array
// holds plain pointers it never touches) are supported.
#pragma once

#include "platform/corefoundation/cf_base.h"

typedef const struct OpaqueCFArray* CFArrayRef;
typedef struct OpaqueCFArray* CFMutableArrayRef;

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
// `capacity` is a hint only; the array grows as values are appended.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity, const CFArrayCallBacks* callBacks);
void CFArrayAppendValue(CFMutableArrayRef array, const void* value);
// Releases the values (with the CF-type callbacks) and empties the array.
void CFArrayRemoveAllValues(CFMutableArrayRef array);

CFIndex CFArrayGetCount(CFArrayRef array);
// Null for an index out of range.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);
CFTypeID CFArrayGetTypeID();
