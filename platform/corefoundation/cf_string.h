// Stand-in for CFString and CFMutableString (the same objects as NSString and
// NSMutableString, platform/cocoa/ns_string.h): immutable and mutable Unicode
// texts created from and read back as UTF-8 or ASCII, with locale-aware case
// mapping. Lengths count UTF-16 units, as on the platform.
#pragma once

#include "platform/corefoundation/cf_base.h"

typedef const struct OpaqueCFString* CFStringRef;
typedef struct OpaqueCFString* CFMutableStringRef;
typedef const struct OpaqueCFLocale* CFLocaleRef;

typedef UInt32 CFStringEncoding;
inline constexpr CFStringEncoding kCFStringEncodingASCII = 0x0600;
inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

inline constexpr CFIndex kCFNotFound = -1;

// A string that lives for the whole process, one per distinct text.
CFStringRef CFStringMakeConstantString(const char* text);
#define CFSTR(text) CFStringMakeConstantString("" text "")

// Null when the bytes are not valid in the encoding (or the encoding is not
// UTF-8 or ASCII), or when `text` is null.
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateCopy(CFAllocatorRef allocator, CFStringRef string);

// `maxLength` 0 means unlimited; the stand-in never limits.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef allocator, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef allocator, CFIndex maxLength, CFStringRef string);
// Text that is not valid in the encoding appends nothing.
void CFStringAppendCString(CFMutableStringRef string, const char* text, CFStringEncoding encoding);
void CFStringAppend(CFMutableStringRef string, CFStringRef appended);

CFIndex CFStringGetLength(CFStringRef string);
// Bytes needed at most for `length` UTF-16 units in the encoding, without the
// terminator; kCFNotFound on overflow.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Writes the text and a terminator; false when the buffer is too small or a
// character has no form in the encoding.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// The internal text when it can be handed out as is, else null.
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);

// Full case mapping with the rules of the locale's language (Turkish and
// Azeri dotted and dotless i); a null locale uses the language-neutral rules.
void CFStringLowercase(CFMutableStringRef string, CFLocaleRef locale);
void CFStringUppercase(CFMutableStringRef string, CFLocaleRef locale);

CFTypeID CFStringGetTypeID();
