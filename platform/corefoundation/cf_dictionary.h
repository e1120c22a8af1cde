// Stand-in for CFDictionary and CFMutableDictionary (the same objects as
// NSDictionary and NSMutableDictionary): maps from keys to values.
// Only the CF-type callbacks (retain on insert, release on removal, keys
// compared with CFEqual) or none (plain pointers compared by address, never
// retained) are supported. Lookups are linear: dictionaries here are small.
#pragma once

#include "platform/corefoundation/cf_base.h"

typedef const struct OpaqueCFDictionary* CFDictionaryRef;
typedef struct OpaqueCFDictionary* CFMutableDictionaryRef;

struct CFDictionaryKeyCallBacks
{
    CFIndex version;
    const void* (*retain)(CFAllocatorRef allocator, const void* value);
    void (*release)(CFAllocatorRef allocator, const void* value);
    CFTypeRef (*copyDescription)(const void* value);
    Boolean (*equal)(const void* a, const void* b);
    CFHashCode (*hash)(const void* value);
};

struct CFDictionaryValueCallBacks
{
    CFIndex version;
    const void* (*retain)(CFAllocatorRef allocator, const void* value);
    void (*release)(CFAllocatorRef allocator, const void* value);
    CFTypeRef (*copyDescription)(const void* value);
    Boolean (*equal)(const void* a, const void* b);
};

extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

// `capacity` is a hint only.
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks);
// Adds the pair or replaces the value of an equal key (which keeps its
// original key object).
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key);
// Null when the key is absent or the dictionary is null.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
CFTypeID CFDictionaryGetTypeID();
