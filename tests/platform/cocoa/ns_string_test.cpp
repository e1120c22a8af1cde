/*
 * Checks that Core Foundation strings and NSString objects are one and the same thing: strings
 * made by CF functions answer messages, and objects made by alloc and init are accepted by CF
 * functions. Messages are sent as plain C++ calls, with the return and argument types spelled out
 * as template arguments of objc_msgSend. Ownership is checked through the count of live instances,
 * mostly as a difference from a value read earlier in the same test. Tests that receive
 * autoreleased objects push a pool first and pop it after the last use.
 */
#include "platform/cocoa/ns_string.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/objc/autorelease_pool.h"
#include "platform/objc/stand_in.h"

namespace {

id AsObject(Class cls)
{
    return reinterpret_cast<id>(cls);
}

// CFTypeRef points to const void, so the const has to be cast away before the pointer can become
// an id. No reference is taken.
id AsObject(CFTypeRef object)
{
    return static_cast<id>(const_cast<void*>(object));
}

// Returns a string the caller owns and must release, or nil when the initializer refuses the
// bytes.
id NewString(const char* text)
{
    id allocated = objc_msgSend<id>(AsObject(objc_getClass("NSString")), sel_registerName("alloc"));
    return objc_msgSend<id, const char*>(allocated, sel_registerName("initWithUTF8String:"), text);
}

// The bytes belong to the string, not to the caller, so they have to be used or copied while the
// string is alive.
const char* UTF8(id string)
{
    return objc_msgSend<const char*>(string, sel_registerName("UTF8String"));
}

TEST(NSStringTest, ACFStringIsAnNSString)
{
    CFStringRef cf = CFStringCreateWithCString(kCFAllocatorDefault, "grün", kCFStringEncodingUTF8);
    id ns = NewString("grün");
    id other = NewString("grau");
    // The extra parentheses keep the macro from splitting its argument at the comma in the
    // template argument list.
    EXPECT_TRUE((objc_msgSend<BOOL, Class>(AsObject(cf), sel_registerName("isKindOfClass:"),
                                          objc_getClass("NSString"))));
    EXPECT_STREQ(UTF8(AsObject(cf)), "grün");
    const SEL isEqualToString = sel_registerName("isEqualToString:");
    EXPECT_TRUE((objc_msgSend<BOOL, id>(AsObject(cf), isEqualToString, ns)));
    EXPECT_TRUE((objc_msgSend<BOOL, id>(ns, isEqualToString, AsObject(cf))));
    EXPECT_FALSE((objc_msgSend<BOOL, id>(ns, isEqualToString, other)));
    EXPECT_FALSE((objc_msgSend<BOOL, id>(ns, isEqualToString, nil)));
    // Equality and hash have to agree across both interfaces, or a hashed collection could miss a
    // key that was stored through the other one.
    EXPECT_TRUE(CFEqual(cf, ns));
    EXPECT_EQ(CFHash(cf), objc_msgSend<NSUInteger>(ns, sel_registerName("hash")));
    // Length counts UTF-16 units, not bytes: "grün" takes 5 bytes in UTF-8 but 4 units.
    EXPECT_EQ(objc_msgSend<NSUInteger>(ns, sel_registerName("length")), 4u);
    EXPECT_EQ(CFStringGetLength(reinterpret_cast<CFStringRef>(ns)), 4);
    CFRelease(cf);
    CFRelease(other);

    // An NSString from alloc and init is freed by CFRelease.
    Class cls = objc_getClass("NSString");
    // Read after cf and other are gone and while ns is still alive, so the release of ns is the
    // one change the next check sees.
    const long before = StandIn::ObjC::GetInstanceCount(cls);
    CFRelease(ns);
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(cls), before - 1);

    // Bytes that are not UTF-8 give nil, and the allocated string is freed.
    EXPECT_EQ(NewString("\xff"), nil);
    // In both failing cases the caller is left with nil and nothing to release, so the initializer
    // itself has to free what alloc made. The count below covers both.
    EXPECT_EQ(NewString(nullptr), nil);
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(cls), before - 1);
}

TEST(NSStringTest, PrecomposesToTheCanonicalComposition)
{
    void* pool = objc_autoreleasePoolPush();
    id decomposed = NewString("e\xCC\x81"); // e and a combining acute accent
    // Two UTF-16 units, U+0065 and U+0301; composed they become the single unit U+00E9, which is
    // C3 A9 in UTF-8.
    EXPECT_EQ(objc_msgSend<NSUInteger>(decomposed, sel_registerName("length")), 2u);
    id composed = objc_msgSend<id>(decomposed, sel_registerName("precomposedStringWithCanonicalMapping"));
    EXPECT_STREQ(UTF8(composed), "\xC3\xA9");
    EXPECT_EQ(objc_msgSend<NSUInteger>(composed, sel_registerName("length")), 1u);
    // Only the string from alloc is released by hand. The composed one was not obtained by alloc,
    // new or copy, so it is left to the pool.
    objc_release(decomposed);
    objc_autoreleasePoolPop(pool);
}

TEST(NSStringTest, ConvenienceStringsBelongToThePool)
{
    Class cls = objc_getClass("NSString");
    const long before = StandIn::ObjC::GetInstanceCount(cls);
    void* pool = objc_autoreleasePoolPush();
    id string = objc_msgSend<id, const char*>(AsObject(cls), sel_registerName("stringWithUTF8String:"), "pooled");
    EXPECT_STREQ(UTF8(string), "pooled");
    id description = objc_msgSend<id>(string, sel_registerName("description"));
    // A string describes itself with the same object, so this adds no instance to the count.
    EXPECT_EQ(description, string);
    id copy = objc_msgSend<id>(string, sel_registerName("copy"));
    EXPECT_EQ(copy, string); // immutable: the copy is the string itself
    objc_release(copy);
    // The copy added a reference and not an instance, and its release was balanced, so the pool's
    // one string is still alive here.
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(cls), before + 1);
    objc_autoreleasePoolPop(pool);
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(cls), before);
}

TEST(NSStringTest, MutableStringsCopyToImmutableOnes)
{
    // A maximum length of 0 means no limit, so the appends below can grow the string.
    CFMutableStringRef mutableString = CFStringCreateMutable(kCFAllocatorDefault, 0);
    CFStringAppendCString(mutableString, "draft", kCFStringEncodingUTF8);
    EXPECT_EQ(object_getClass(AsObject(mutableString)), objc_getClass("NSMutableString"));
    id copy = objc_msgSend<id>(AsObject(mutableString), sel_registerName("copy"));
    // Unlike an immutable string, a mutable one has to give a separate object, or the "!" appended
    // below would show up in the copy.
    EXPECT_NE(copy, AsObject(mutableString));
    EXPECT_EQ(object_getClass(copy), objc_getClass("NSString"));
    CFStringAppendCString(mutableString, "!", kCFStringEncodingUTF8);
    EXPECT_STREQ(UTF8(copy), "draft");
    CFRelease(copy);
    CFRelease(mutableString);
}

const char* Shout(id, SEL)
{
    return "shout";
}

TEST(NSStringTest, ARunTimeSubclassKeepsTheStringsHiddenState)
{
    Class subclass = objc_allocateClassPair(objc_getClass("NSString"), "NSStringTest_Subclass", 0);
    // The type string says: returns a const char*, takes the receiver and the selector. Methods
    // are added before the class is registered.
    class_addMethod(subclass, sel_registerName("shout"), reinterpret_cast<IMP>(Shout), "r*@:");
    objc_registerClassPair(subclass);
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, "kept", kCFStringEncodingUTF8);
    // object_setClass returns the class the object had before. The subclass was made with 0 extra
    // bytes and adds no variables, so the existing instance already has the right size.
    EXPECT_EQ(object_setClass(AsObject(string), subclass), objc_getClass("NSString"));
    EXPECT_STREQ(objc_msgSend<const char*>(AsObject(string), sel_registerName("shout")), "shout");
    EXPECT_STREQ(UTF8(AsObject(string)), "kept");
    EXPECT_EQ(CFStringGetLength(string), 4);
    // The live count follows the object to its new class, and the CFRelease below has to take it
    // off that same class.
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(subclass), 1);
    CFRelease(string);
    EXPECT_EQ(StandIn::ObjC::GetInstanceCount(subclass), 0);
}

TEST(NSStringTest, AnyObjectDescribesItself)
{
    void* pool = objc_autoreleasePoolPush();
    id object = objc_msgSend<id>(AsObject(objc_getClass("NSObject")), sel_registerName("new"));
    // Copied into a std::string because the description is autoreleased and its bytes may go when
    // the pool is popped.
    const std::string text = UTF8(objc_msgSend<id>(object, sel_registerName("description")));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves out the address, which differs from run to run.
    EXPECT_EQ(text.rfind("<NSObject: 0x", 0), 0u) << text;
    objc_release(object);
    objc_autoreleasePoolPop(pool);
}

} // namespace
