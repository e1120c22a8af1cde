/*
 * Exercises string creation, appending, export to C buffers, constant strings and locale-aware
 * case mapping, comparing results as exact UTF-8 bytes or UTF-16 lengths. Non-ASCII input is
 * written as byte escapes, so the outcome doesn't depend on the source file's encoding. The tests
 * share no state: what a test creates it also releases, and a creation expected to fail leaves
 * nothing to release.
 */
#include "platform/corefoundation/cf_string.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/corefoundation/cf_locale.h"

namespace {

TEST(CFStringTest, CreationChecksTheEncoding)
{
    // The text ends in a two-byte lead with no continuation byte.
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "ab\xc3", kCFStringEncodingUTF8), nullptr);
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "caf\xc3\xa9", kCFStringEncodingASCII), nullptr);
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, nullptr, kCFStringEncodingUTF8), nullptr);

    CFMutableStringRef string = CFStringCreateMutable(kCFAllocatorDefault, 0);
    CFStringAppendCString(string, "x", kCFStringEncodingUTF8);
    CFStringAppendCString(string, "\xff", kCFStringEncodingUTF8); // appends nothing
    CFStringAppendCString(string, "\xc3\xa9\xf0\x9f\x98\x80", kCFStringEncodingUTF8);
    EXPECT_EQ(CFStringGetLength(string), 4); // x, é, and a surrogate pair
    // Three bytes per UTF-16 unit is enough: a surrogate pair takes four bytes but counts as two
    // units.
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(4, kCFStringEncodingUTF8), 12);
    CFRelease(string);
}

TEST(CFStringTest, GetCStringNeedsRoomForTheTerminator)
{
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, "h\xc3\xa9", kCFStringEncodingUTF8);
    char buffer[8] = {};
    // The text is three bytes in UTF-8, so a capacity of 3 leaves no place for the terminator and
    // 4 is the least that works.
    EXPECT_FALSE(CFStringGetCString(string, buffer, 3, kCFStringEncodingUTF8));
    EXPECT_TRUE(CFStringGetCString(string, buffer, 4, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "h\xc3\xa9");
    // There is room here; the call fails because é has no ASCII form.
    EXPECT_FALSE(CFStringGetCString(string, buffer, sizeof(buffer), kCFStringEncodingASCII));
    CFRelease(string);
}

TEST(CFStringTest, ConstantStringsAreInternedAndCompareByContent)
{
    EXPECT_EQ(CFSTR("mode"), CFSTR("mode"));
    CFStringRef made = CFStringCreateWithCString(kCFAllocatorDefault, "mode", kCFStringEncodingUTF8);
    EXPECT_TRUE(CFEqual(made, CFSTR("mode")));
    EXPECT_FALSE(CFEqual(made, CFSTR("Mode")));
    EXPECT_EQ(CFGetRetainCount(made), 1);
    CFRetain(made);
    EXPECT_EQ(CFGetRetainCount(made), 2);
    // One release balances the CFRetain, the other the creation.
    CFRelease(made);
    CFRelease(made);
}

TEST(CFStringTest, CaseMappingFollowsTheLocaleLanguage)
{
    struct SCase
    {
        const char* locale;
        const char* text;
        bool upper;
        const char* expected;
    };
    // Mapping may change the length: ß becomes two letters, and İ grows from two bytes to three.
    const SCase cases[] = {
        {"tr_TR", "i\xc4\xb1", true, "\xc4\xb0I"},    // i ı -> İ I
        {"az", "I\xc4\xb0", false, "\xc4\xb1i"},       // I İ -> ı i
        {"en_US", "\xc4\xb0", false, "i\xcc\x87"},     // İ keeps its dot as a combining mark
        {"en_US", "\xc3\x9f", true, "SS"},             // ß
        {"en_US", "\xce\xa3\xce\x91\xce\xa3", false, "\xcf\x83\xce\xb1\xcf\x82"}, // ΣΑΣ -> σας
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.locale);
        CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, c.locale, kCFStringEncodingUTF8);
        CFLocaleRef locale = CFLocaleCreate(kCFAllocatorDefault, name);
        CFMutableStringRef string = CFStringCreateMutable(kCFAllocatorDefault, 0);
        CFStringAppendCString(string, c.text, kCFStringEncodingUTF8);
        if (c.upper)
            CFStringUppercase(string, locale);
        else
            CFStringLowercase(string, locale);
        // Wrapping the pointer in std::string makes the check compare bytes, not addresses.
        EXPECT_EQ(std::string(CFStringGetCStringPtr(string, kCFStringEncodingUTF8)), c.expected);
        CFRelease(string);
        CFRelease(locale);
        CFRelease(name);
    }
}

} // namespace
