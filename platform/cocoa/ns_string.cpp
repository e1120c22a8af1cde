/*
 * Puts the NSString methods on the class that CFString objects already have, so a method simply
 * casts its receiver and calls CoreFoundation. A freshly allocated object has no text yet: an init
 * method makes a CFString and moves its state into the object. The class constructor goes through
 * alloc and initWithUTF8String: and autoreleases the result.
 */
#include "platform/cocoa/ns_string.h"

#include <cstdlib>
#include <cstring>

#include <utf8proc.h>

#include "platform/cocoa/foundation_support.h"
#include "platform/corefoundation/cf_runtime.h"

namespace {

using namespace StandIn::Cocoa::Detail;

CFStringRef AsString(id object)
{
    return reinterpret_cast<CFStringRef>(object);
}

// The nil test comes first because CFGetTypeID must not be given null.
bool IsString(id object)
{
    return object && CFGetTypeID(object) == CFStringGetTypeID();
}

id InitWithUTF8String(id self, SEL, const char* text)
{
    CFStringRef made = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
    if (!made)
    {
        // An init method takes over the caller's reference from alloc, so on failure it has to
        // release the object before answering nil.
        objc_release(self);
        return nil;
    }
    StandIn::CoreFoundation::MoveState(self, made);
    return self;
}

// Of the receiving class, so NSMutableString's answer is mutable.
id StringWithUTF8String(id self, SEL, const char* text)
{
    static const SEL alloc = sel_registerName("alloc");
    static const SEL initWithUTF8String = sel_registerName("initWithUTF8String:");
    // Here self is the receiving class. If the init fails it has already released the object, and
    // nil is passed along.
    id string = objc_msgSend<id>(self, alloc);
    return objc_autorelease(objc_msgSend<id, const char*>(string, initWithUTF8String, text));
}

id Init(id self, SEL)
{
    // Only an object that is not yet a string is given the empty text; one that already has its
    // text keeps it.
    if (!IsString(self))
        StandIn::CoreFoundation::MoveState(self, CFStringCreateWithCString(kCFAllocatorDefault, "",
                                                                           kCFStringEncodingUTF8));
    return self;
}

// The pointer belongs to the string, so the caller must not free it or use it after the string is
// gone.
const char* UTF8String(id self, SEL)
{
    return CFStringGetCStringPtr(AsString(self), kCFStringEncodingUTF8);
}

// A character outside the basic plane counts twice: U+1F600 alone has length 2, though it takes 4
// bytes in UTF-8.
NSUInteger Length(id self, SEL)
{
    return static_cast<NSUInteger>(CFStringGetLength(AsString(self)));
}

BOOL IsEqualToString(id self, SEL, id other)
{
    // Both are checked before CFEqual, which must not be given null; comparing with nil therefore
    // answers NO.
    return IsString(self) && IsString(other) && CFEqual(self, other) ? YES : NO;
}

// Joins letters and combining marks where a single character exists: "e" followed by U+0301, 3
// bytes, becomes U+00E9, 2 bytes.
id PrecomposedStringWithCanonicalMapping(id self, SEL)
{
    const char* text = CFStringGetCStringPtr(AsString(self), kCFStringEncodingUTF8);
    if (!text)
        return nil;
    utf8proc_uint8_t* composed = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text), static_cast<utf8proc_ssize_t>(std::strlen(text)),
                     &composed, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // A negative length is an error code, and then there is no buffer to free.
    if (length < 0)
        return nil;
    // The bytes are copied into the new string, so the buffer, which utf8proc allocated with
    // malloc, is freed here whether or not the string could be made.
    CFStringRef made = CFStringCreateWithBytes(kCFAllocatorDefault, composed, length, kCFStringEncodingUTF8, false);
    std::free(composed);
    return Autoreleased(made);
}

// The result is not autoreleased: as with any copy method, the caller owns it.
id MutableCopyWithZone(id self, SEL, void*)
{
    return AsId(CFStringCreateCopy(kCFAllocatorDefault, AsString(self)));
}

id Description(id self, SEL)
{
    return self;
}

const InstallAtLoad g_install([] {
    Class string = StandIn::CoreFoundation::NSStringClass();
    InstallBridgedBasics(string);
    AddClassMethod(string, "stringWithUTF8String:", StringWithUTF8String, "@@:r*");
    AddMethod(string, "initWithUTF8String:", InitWithUTF8String, "@@:r*");
    AddMethod(string, "init", Init, "@@:");
    AddMethod(string, "UTF8String", UTF8String, "r*@:");
    AddMethod(string, "length", Length, "Q@:");
    AddMethod(string, "isEqualToString:", IsEqualToString, "c@:@");
    AddMethod(string, "precomposedStringWithCanonicalMapping", PrecomposedStringWithCanonicalMapping, "@@:");
    AddMethod(string, "description", Description, "@@:");
    // Set on the mutable class alone, where it takes precedence over the inherited method.
    AddMethod(StandIn::CoreFoundation::NSMutableStringClass(), "copyWithZone:", MutableCopyWithZone, "@@:^v");
});

} // namespace
