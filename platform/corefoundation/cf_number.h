// Stand-in for CFNumber (the same objects as NSNumber): an immutable integer
// or floating-point number. Only the fixed-size number types are supported.
#pragma once

#include "platform/corefoundation/cf_base.h"

typedef const struct OpaqueCFNumber* CFNumberRef;

typedef CFIndex CFNumberType;
inline constexpr CFNumberType kCFNumberSInt32Type = 3;
inline constexpr CFNumberType kCFNumberSInt64Type = 4;
inline constexpr CFNumberType kCFNumberFloat32Type = 5;
inline constexpr CFNumberType kCFNumberFloat64Type = 6;

// Null for an unsupported type or a null value pointer.
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* valuePtr);
// Stores the number converted to `type`; false when the conversion loses
// something (the closest value is still stored), the type is unsupported or the
// number is null (nothing stored).
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr);
Boolean CFNumberIsFloatType(CFNumberRef number);
CFTypeID CFNumberGetTypeID();
