/*
 * Checks who owns and how to compare the contents of CF dictionaries, arrays and data objects. The
 * retain counts show when a container takes or drops a reference, and CFEqual shows that contents
 * decide equality, not addresses. Containers made with null callbacks are tested beside them: they
 * hold bare pointers and leave lifetime to the caller. The tests release what they create, since
 * each Create call hands over one reference.
 */
#include "platform/corefoundation/cf_dictionary.h"

#include <gtest/gtest.h>

#include "platform/corefoundation/cf_array.h"
#include "platform/corefoundation/cf_data.h"
#include "platform/corefoundation/cf_string.h"

namespace {

CFStringRef Make(const char* text)
{
    return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

TEST(CFDictionaryTest, CFTypeCallbacksRetainAndCompareKeysByContent)
{
    CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFStringRef key = Make("name");
    CFStringRef first = Make("first");
    CFStringRef second = Make("second");
    CFDictionarySetValue(dictionary, key, first);
    // One reference is held by the test and one by the dictionary.
    EXPECT_EQ(CFGetRetainCount(key), 2);
    EXPECT_EQ(CFGetRetainCount(first), 2);

    // An equal key made elsewhere finds and replaces the value.
    CFStringRef sameKey = Make("name");
    EXPECT_EQ(CFDictionaryGetValue(dictionary, sameKey), first);
    CFDictionarySetValue(dictionary, sameKey, second);
    EXPECT_EQ(CFDictionaryGetCount(dictionary), 1);
    // Replacing the value drops the dictionary's reference to the old one, leaving the test's own.
    EXPECT_EQ(CFGetRetainCount(first), 1);
    EXPECT_EQ(CFGetRetainCount(sameKey), 1); // the original key stays
    CFDictionarySetValue(dictionary, key, second); // the same value again
    // Storing the value already held must balance its retain and release: the count stays at 2,
    // not 3.
    EXPECT_EQ(CFGetRetainCount(second), 2);

    EXPECT_EQ(CFDictionaryGetValue(dictionary, CFSTR("missing")), nullptr);
    CFDictionaryRemoveValue(dictionary, key);
    EXPECT_EQ(CFDictionaryGetCount(dictionary), 0);
    EXPECT_EQ(CFGetRetainCount(second), 1);

    // Filled again so that releasing the dictionary has a pair to let go; both counts must fall
    // back to 1.
    CFDictionarySetValue(dictionary, key, second);
    CFRelease(dictionary);
    EXPECT_EQ(CFGetRetainCount(key), 1);
    EXPECT_EQ(CFGetRetainCount(second), 1);
    for (CFStringRef string : {key, sameKey, first, second})
        CFRelease(string);
}

TEST(CFDictionaryTest, NullCallbacksKeepPlainPointersComparedByAddress)
{
    // Without callbacks nothing is retained, hashed or compared through CF. That is what allows
    // the addresses of plain ints here, which CFRetain could not handle.
    CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, nullptr, nullptr);
    int a = 0;
    int b = 0;
    CFDictionarySetValue(dictionary, &a, &b);
    EXPECT_EQ(CFDictionaryGetValue(dictionary, &a), &b);
    // &b is stored as a value, not as a key, so looking it up finds nothing.
    EXPECT_EQ(CFDictionaryGetValue(dictionary, &b), nullptr);
    CFRelease(dictionary);
}

// Hosts compare saved states (dictionaries made apart) with CFEqual.
TEST(CFDictionaryTest, DictionariesMadeApartAreEqualWhenTheyHoldEqualPairs)
{
    // Returns a new dictionary the caller must release. Fresh strings are made on every call, so
    // two states do not share key or value objects made by Make.
    auto makeState = [](const char* name, const char* value, bool extra) {
        CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(
            kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        CFStringRef key = Make(name);
        CFStringRef text = Make(value);
        CFDictionarySetValue(dictionary, key, text);
        // The dictionary holds its own references by now; keeping these would leak both strings.
        CFRelease(key);
        CFRelease(text);
        if (extra)
        {
            const UInt8 bytes[] = {1, 2, 3};
            CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes, sizeof(bytes));
            CFDictionarySetValue(dictionary, CFSTR("data"), data);
            CFRelease(data);
        }
        return dictionary;
    };
    CFMutableDictionaryRef state = makeState("name", "a", true);
    const struct
    {
        const char* what;
        CFMutableDictionaryRef other;
        bool equal;
    } cases[] = {
        {"the same pairs", makeState("name", "a", true), true},
        {"another value", makeState("name", "b", true), false},
        {"another key", makeState("title", "a", true), false},
        {"a pair fewer", makeState("name", "a", false), false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CFEqual(state, c.other), c.equal) << c.what;
        // Compared both ways round because a one-sided check could miss the extra pair: every pair
        // of the smaller dictionary is also in state, yet the two are not equal.
        EXPECT_EQ(CFEqual(c.other, state), c.equal) << c.what;
        CFRelease(c.other);
    }
    CFRelease(state);
}

TEST(CFArrayTest, MutableArraysAppendWithOrWithoutRetaining)
{
    CFStringRef string = Make("value");
    CFMutableArrayRef retaining = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(retaining, string);
    EXPECT_EQ(CFGetRetainCount(string), 2);
    CFRelease(retaining);
    EXPECT_EQ(CFGetRetainCount(string), 1);

    int records[2] = {};
    // Null callbacks again: the array stores the addresses of the two ints and must give back the
    // same ones.
    CFMutableArrayRef plain = CFArrayCreateMutable(kCFAllocatorDefault, 0, nullptr);
    CFArrayAppendValue(plain, &records[0]);
    CFArrayAppendValue(plain, &records[1]);
    EXPECT_EQ(CFArrayGetCount(plain), 2);
    EXPECT_EQ(CFArrayGetValueAtIndex(plain, 1), &records[1]);
    EXPECT_EQ(CFGetTypeID(plain), CFArrayGetTypeID());
    CFRelease(plain);
    CFRelease(string);
}

TEST(CFDataTest, CopiesItsBytes)
{
    UInt8 bytes[] = {1, 2, 3};
    CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes, sizeof(bytes));
    // Changing the source after creation shows that the data object has bytes of its own: the
    // first one still reads 1.
    bytes[0] = 9;
    ASSERT_EQ(CFDataGetLength(data), 3);
    EXPECT_EQ(CFDataGetBytePtr(data)[0], 1);
    CFDataRef same = CFDataCreate(kCFAllocatorDefault, CFDataGetBytePtr(data), 3);
    EXPECT_TRUE(CFEqual(data, same));
    // A null pointer with a length of 2 is refused, so there is no object to release.
    EXPECT_EQ(CFDataCreate(kCFAllocatorDefault, nullptr, 2), nullptr);
    CFRelease(same);
    CFRelease(data);
}

} // namespace
