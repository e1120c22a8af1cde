/*
 * Tests the general pasteboard: its type list, its change count, data supplied on demand and type
 * names that are not identifiers. Small helpers turn C++ text into Objective-C strings, arrays and
 * data and back again, so that results compare as plain strings. A provider class made at run time
 * counts its calls in two globals, which shows when the pasteboard asks for promised data and when
 * it has finished with the provider.
 */
#include "platform/cocoa/ns_pasteboard.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/coreservices/ut_type.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

id Str(const char* text)
{
    return objc_msgSend<id>(ClassObject("NSString"), Sel("stringWithUTF8String:"), text);
}

id ArrayOf(const char* text)
{
    return objc_msgSend<id>(ClassObject("NSArray"), Sel("arrayWithObject:"), Str(text));
}

id Bytes(const std::string& text)
{
    id data = objc_msgSend<id>(ClassObject("NSData"), Sel("alloc"));
    return objc_autorelease(
        objc_msgSend<id>(data, Sel("initWithBytes:length:"), static_cast<const void*>(text.data()), text.size()));
}

// The marker keeps missing data apart from data of length zero, which gives an empty string. The
// length is passed on, so the bytes need no terminator.
std::string TextOfData(id data)
{
    if (!data)
        return "<nil>";
    return std::string(objc_msgSend<const char*>(data, Sel("bytes")), objc_msgSend<NSUInteger>(data, Sel("length")));
}

id General()
{
    return objc_msgSend<id>(ClassObject("NSPasteboard"), Sel("generalPasteboard"));
}

int g_provided = 0;
int g_finished = 0;

void Provide(id, SEL, id pasteboard, id item, id type)
{
    ++g_provided;
    EXPECT_EQ(pasteboard, General());
    // The answer is stored in the item under the type asked for, which lets a later read find it
    // without asking again.
    objc_msgSend<BOOL>(item, Sel("setData:forType:"), Bytes("provided"), type);
}

void Finished(id, SEL, id)
{
    ++g_finished;
}

// The caller owns the new provider. Its class is registered once and then reused.
id MakeProvider()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "PasteboardTest_Provider", 0);
        class_addProtocol(made, objc_getProtocol("NSPasteboardItemDataProvider"));
        Add(made, "pasteboard:item:provideDataForType:", Provide, "v@:@@@");
        Add(made, "pasteboardFinishedWithDataProvider:", Finished, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return New(class_getName(cls));
}

using NSPasteboardTest = AppKitTest;

TEST_F(NSPasteboardTest, DeclaringATypeKeepsThoseThereAndCountsChanges)
{
    id pasteboard = General();
    // Other tests use the same pasteboard, so the count is compared with its value at the start
    // and not with a fixed number.
    const NSInteger start = objc_msgSend<NSInteger>(pasteboard, Sel("changeCount"));
    objc_msgSend<NSInteger>(pasteboard, Sel("declareTypes:owner:"), ArrayOf("com.example.one"), nil);
    EXPECT_EQ(objc_msgSend<NSInteger>(pasteboard, Sel("changeCount")), start + 1);
    ASSERT_TRUE(objc_msgSend<BOOL>(pasteboard, Sel("setData:forType:"), Bytes("first"), Str("com.example.one")));
    objc_msgSend<NSInteger>(pasteboard, Sel("addTypes:owner:"), ArrayOf("com.example.two"), nil);
    // Adding a type that is already there neither lists it twice nor drops its data, so "first"
    // can still be read below.
    objc_msgSend<NSInteger>(pasteboard, Sel("addTypes:owner:"), ArrayOf("com.example.one"), nil);
    EXPECT_EQ(StandIn::Cocoa::GetPasteboardTypes(), (std::vector<std::string>{"com.example.one", "com.example.two"}));
    EXPECT_EQ(TextOfData(objc_msgSend<id>(pasteboard, Sel("dataForType:"), Str("com.example.one"))), "first");
    // A declared type without data reads as nil.
    EXPECT_EQ(objc_msgSend<id>(pasteboard, Sel("dataForType:"), Str("com.example.two")), nil);

    objc_msgSend<BOOL>(pasteboard, Sel("setString:forType:"), Str("text"), AsObject(NSPasteboardTypeString));
    EXPECT_EQ(TextOf(objc_msgSend<id>(pasteboard, Sel("stringForType:"), AsObject(NSPasteboardTypeString))), "text");

    // Declaring made the count start + 1 and clearing makes it start + 2, so adding types and
    // setting data in between did not count.
    EXPECT_EQ(objc_msgSend<NSInteger>(pasteboard, Sel("clearContents")), start + 2);
    EXPECT_TRUE(StandIn::Cocoa::GetPasteboardTypes().empty());
}

TEST_F(NSPasteboardTest, AProviderIsAskedOnlyWhenTheDataIsRead)
{
    // The counters are globals and keep their values between tests, so they are reset here.
    g_provided = g_finished = 0;
    id provider = MakeProvider();
    id item = New("NSPasteboardItem");
    EXPECT_TRUE(objc_msgSend<BOOL>(item, Sel("setDataProvider:forTypes:"), provider, ArrayOf("com.example.lazy")));
    objc_msgSend<NSInteger>(General(), Sel("clearContents"));
    objc_msgSend<BOOL>(General(), Sel("writeObjects:"),
                       objc_msgSend<id>(ClassObject("NSArray"), Sel("arrayWithObject:"), item));
    // The pasteboard holds the written item from here on, and with it the promise to supply data.
    objc_release(item);
    EXPECT_EQ(StandIn::Cocoa::GetPasteboardTypes(), std::vector<std::string>{"com.example.lazy"});
    EXPECT_EQ(g_provided, 0);
    EXPECT_EQ(TextOfData(objc_msgSend<id>(General(), Sel("dataForType:"), Str("com.example.lazy"))), "provided");
    // The second read is served from the data stored by the first, so g_provided stays at 1.
    EXPECT_EQ(TextOfData(objc_msgSend<id>(General(), Sel("dataForType:"), Str("com.example.lazy"))), "provided");
    EXPECT_EQ(g_provided, 1);
    // Clearing drops the item, and the provider is told once that it is no longer needed.
    objc_msgSend<NSInteger>(General(), Sel("clearContents"));
    EXPECT_EQ(g_finished, 1);
    objc_release(provider);
}

TEST_F(NSPasteboardTest, NamesOfAnotherFormStandForTheirDynamicIdentifiers)
{
    const char* name = "_Maker_-[Preset]-7";
    objc_msgSend<NSInteger>(General(), Sel("clearContents"));
    ASSERT_TRUE(objc_msgSend<BOOL>(General(), Sel("setData:forType:"), Bytes("x"), Str(name)));
    const auto types = StandIn::Cocoa::GetPasteboardTypes();
    ASSERT_EQ(types.size(), 1u);
    // A reverse search limited to position 0 succeeds only if the text starts with "dyn.".
    EXPECT_EQ(types[0].rfind("dyn.", 0), 0u);
    // The dynamic identifier carries the original name, so asking for its tag must give that name
    // back. The copy belongs to the caller and is released below.
    CFStringRef tag = UTTypeCopyPreferredTagWithClass(reinterpret_cast<CFStringRef>(Str(types[0].c_str())),
                                                      kUTTagClassNSPboardType);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(TextOf(AsObject(tag)), name);
    CFRelease(tag);
    EXPECT_EQ(TextOfData(objc_msgSend<id>(General(), Sel("dataForType:"), Str(name))), "x");
}

} // namespace
