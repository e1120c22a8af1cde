// Stand-in for the base types and reference counting of CoreFoundation: the
// scalar types, CFTypeRef, CFRetain/CFRelease and CFEqual. Every CF object is
// an object of the Objective-C run time (cf_runtime.h), so these work on any
// object, and an object of a bridged type is also its Foundation object.
#pragma once

#include <cstdint>

typedef unsigned char Boolean;
typedef uint8_t UInt8;
typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef int64_t SInt64;
typedef uint64_t UInt64;
typedef uint16_t UniChar;

typedef long CFIndex;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFHashCode;
typedef unsigned long CFTypeID;
typedef double CFTimeInterval;
typedef CFTimeInterval CFAbsoluteTime;

typedef const void* CFTypeRef;
// A string, number, data, array or dictionary, or a tree of them.
typedef CFTypeRef CFPropertyListRef;

// Allocators are accepted and ignored: every stand-in object uses new/delete.
typedef const struct OpaqueCFAllocator* CFAllocatorRef;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

struct CFRange
{
    CFIndex location;
    CFIndex length;
};

inline CFRange CFRangeMake(CFIndex location, CFIndex length)
{
    return CFRange{location, length};
}

// One reference more; returns the object. Null is not allowed (as on the
// platform) and is returned unchanged.
CFTypeRef CFRetain(CFTypeRef object);
// One reference less; the last one frees the object. Null is ignored.
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
// Same type and equal contents (strings by their characters); two nulls are
// equal, a null and an object are not. Objects that are not CF objects answer
// through "isEqual:".
Boolean CFEqual(CFTypeRef a, CFTypeRef b);
CFHashCode CFHash(CFTypeRef object);
CFTypeID CFGetTypeID(CFTypeRef object);
