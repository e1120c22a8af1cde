/*
 * Stores data, text and file paths through the clipboard and checks what its own calls and the
 * underlying pasteboard then report. A format name that cannot serve as a pasteboard type is
 * stored under a converted one and mapped back when formats are listed, so several tests compare
 * both sides. The helpers return character arrays the caller must free, which Take() does. The
 * last tests leave the clipboard and cover text precomposition, the system version index and the
 * activation policy.
 */
#include "gui/macos/clipboard.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/macos/clipboard_text.h"
#include "gui/macos/system_text_services.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::System {
namespace {

using namespace StandIn::Cocoa::Testing;

// Takes over the array and frees it with delete[] after the text has been copied into the result.
// Null becomes a visible marker, so a comparison can tell it from an empty text.
std::string Take(char* text)
{
    std::unique_ptr<char[]> owned(text);
    return text ? text : "<null>";
}

// Frees the iterator it asked for and copies each name, so the list stays valid after the iterator
// is gone.
std::vector<std::string> Formats(const IClipboard& clipboard)
{
    std::unique_ptr<Containers::IConstValueIterator<const char*>> formats(clipboard.CreateFormatsIterator());
    std::vector<std::string> names;
    for (formats->First(); !formats->IsEnd(); formats->Next())
        names.push_back(formats->GetValue());
    return names;
}

std::string TypedName()
{
    Core::CCharString name;
    // The second argument lands in brackets ahead of the first: "CPreset" and "preset" end up as
    // "[preset]-CPreset".
    CClipboard::MakeTypeName("CPreset", "preset", name);
    return name.GetString();
}

using ClipboardTest = AppKitTest;

TEST_F(ClipboardTest, TypeNamesAndTheirPasteboardTypes)
{
    EXPECT_EQ(TypedName(), "_QuenloAudio_-[preset]-CPreset");
    // The flag tells whether the name is used as the pasteboard type as it stands. The table shows
    // the rule: letters, digits, hyphens and dots pass, even two dots in a row, while a name
    // without a dot, with a leading hyphen, or with an underscore or space is converted.
    struct Case
    {
        std::string name;
        bool unchanged;
    } cases[] = {
        {"com.example.item", true},
        {"9a-b.c", true},
        {"a..b", true},
        {"public", false},
        {"-a.b", false},
        {"a_b.c", false},
        {"my type.x", false},
        {TypedName(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CClipboard clipboard;
        // The cases share one pasteboard, so without this the type of the case before would still
        // be there and the count of one below would fail.
        ASSERT_TRUE(clipboard.Clear());
        const std::string payload = "data of " + c.name;
        ASSERT_TRUE(clipboard.SetData(payload.data(), static_cast<int32_t>(payload.size()), c.name.c_str()));
        const std::vector<std::string> types = StandIn::Cocoa::GetPasteboardTypes();
        ASSERT_EQ(types.size(), 1u);
        EXPECT_EQ(types[0] == c.name, c.unchanged);
        // Holds for both kinds of name: a converted one has to be a well-formed identifier too.
        EXPECT_EQ(IsTypeIdentifierForm(types[0].c_str()), true);
        // Listed by the names they were stored under, as the clipboard's
        // other calls take them.
        EXPECT_EQ(Formats(clipboard), std::vector<std::string>{c.name});

        EXPECT_TRUE(clipboard.HasFormat(c.name.c_str()));
        std::unique_ptr<Core::IConstBuffer> data(clipboard.GetData(c.name.c_str()));
        ASSERT_NE(data, nullptr);
        // Built from pointer and size, since the stored bytes have no terminating zero to rely on.
        EXPECT_EQ(std::string(static_cast<const char*>(data->GetData()), data->GetSize()), payload);

        // Converts the name on its own, apart from any clipboard, and must arrive at the type that
        // SetData() used. The caller owns the result and releases it below.
        id type = MakePasteboardType(c.name.c_str());
        EXPECT_EQ(TextOf(type), types[0]);
        // Null means there is nothing to map back: "com.example.item" gives null, while "my
        // type.x" gives its own name again.
        EXPECT_EQ(Take(GetOriginalPasteboardTypeName(type)), c.unchanged ? "<null>" : c.name);
        objc_release(type);
    }
}

TEST_F(ClipboardTest, OnlyOurDynamicTypesMapBackToNames)
{
    // One ordinary identifier, two that start like a dynamic type but do not decode to a name, and
    // one that is the bare prefix without its dot. None may be taken for a converted name.
    for (const char* type : {"public.utf8-plain-text", "dyn.abc", "dyn.a b", "dyn"}) {
        // A CFString can stand in for an NSString here; the Create call gives the test a
        // reference, hence the release in the loop.
        id string = AsObject(CFStringCreateWithCString(kCFAllocatorDefault, type, kCFStringEncodingUTF8));
        EXPECT_EQ(GetOriginalPasteboardTypeName(string), nullptr) << type;
        objc_release(string);
    }
    EXPECT_EQ(GetOriginalPasteboardTypeName(nil), nullptr);
    // An object that is no string must be turned down, not sent string messages it does not
    // understand.
    id notAString = New("NSObject");
    EXPECT_EQ(GetOriginalPasteboardTypeName(notAString), nullptr);
    objc_release(notAString);
    EXPECT_EQ(MakePasteboardType(nullptr), nil);
}

TEST_F(ClipboardTest, SettingDataKeepsTheTypesAlreadyDeclared)
{
    CClipboard clipboard;
    const int32_t before = clipboard.GetChangeCount();
    EXPECT_TRUE(ClipboardSetText(clipboard, "one"));
    EXPECT_TRUE(clipboard.SetData("x", 1, "com.example.other"));
    // Stores text a second time under a type that is already declared. The data is replaced, yet
    // the list below keeps two entries in their first order rather than gaining a third or losing
    // the other type.
    EXPECT_TRUE(ClipboardSetText(clipboard, "two"));
    EXPECT_EQ(Formats(clipboard), (std::vector<std::string>{"public.utf8-plain-text", "com.example.other"}));
    char* text = nullptr;
    EXPECT_TRUE(ClipboardGetText(clipboard, text));
    EXPECT_EQ(Take(text), "two");
    clipboard.Clear();
    // Compared with the count from the start of the test, since only growth is promised and not a
    // certain step.
    EXPECT_GT(clipboard.GetChangeCount(), before);

    // Lengths that cannot be stored, and no name.
    EXPECT_FALSE(clipboard.SetData("x", -1, "com.example.other"));
    EXPECT_FALSE(clipboard.SetData(nullptr, 3, "com.example.other"));
    EXPECT_FALSE(clipboard.SetData("x", 1, nullptr));
    EXPECT_FALSE(clipboard.HasFormat(nullptr));
    EXPECT_EQ(clipboard.GetData(nullptr), nullptr);
    EXPECT_EQ(clipboard.GetData("com.example.absent"), nullptr);
}

TEST_F(ClipboardTest, TextAndFilesRoundTrip)
{
    CClipboard clipboard;
    // Starts as a bad non-null pointer, so the null check below proves that the failed call wrote
    // to it.
    char* out = reinterpret_cast<char*>(1);
    EXPECT_FALSE(ClipboardGetText(clipboard, out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(ClipboardHasText(clipboard));

    // The accented letter takes two bytes in UTF-8, so the first text has 12 characters but a size
    // of 13.
    for (const char* text : {"h\xc3\xa9llo, world", ""}) {
        ASSERT_TRUE(ClipboardSetText(clipboard, text));
        EXPECT_TRUE(ClipboardHasText(clipboard));
        std::unique_ptr<Core::IConstBuffer> data(clipboard.GetData(GetTextPasteboardType()));
        ASSERT_NE(data, nullptr);
        // The size equals strlen(), so the terminating zero is not stored along with the text.
        EXPECT_EQ(data->GetSize(), std::strlen(text));
        ASSERT_TRUE(ClipboardGetText(clipboard, out));
        EXPECT_EQ(Take(out), text);
    }

    // Text is on the pasteboard at this point, and it must not be taken for a file.
    EXPECT_FALSE(ClipboardGetFile(clipboard, out));
    EXPECT_FALSE(ClipboardSetFile(clipboard, nullptr));
    EXPECT_FALSE(ClipboardSetFile(clipboard, ""));
    // Spaces and a percent sign have to be escaped in a file URL; a path passed on unescaped, or
    // unescaped twice, would not come back the same.
    const char* path = "/tmp/folder with spaces/file %1.txt";
    ASSERT_TRUE(ClipboardSetFile(clipboard, path));
    EXPECT_TRUE(ClipboardHasFile(clipboard));
    ASSERT_TRUE(ClipboardGetFile(clipboard, out));
    EXPECT_EQ(Take(out), path);

    // Data under the file type that is no file URL.
    const std::string web = "http://example.com/";
    // The type alone is not enough: the stored URL has to be a file URL, so this http one is
    // refused and out is set to null.
    clipboard.SetData(web.data(), static_cast<int32_t>(web.size()), GetFileURLPasteboardType());
    EXPECT_FALSE(ClipboardGetFile(clipboard, out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(ClipboardTest, FormatsOfAnEmptyPasteboardAndOfAnotherObject)
{
    CClipboard clipboard;
    clipboard.Clear();
    std::unique_ptr<Containers::IConstValueIterator<const char*>> formats(clipboard.CreateFormatsIterator());
    // An empty pasteboard still gives an iterator, one that is at its end from the start. Neither
    // First() nor Next() may move it off that end.
    ASSERT_NE(formats, nullptr);
    EXPECT_TRUE(formats->IsEnd());
    formats->First();
    EXPECT_TRUE(formats->IsEnd());
    formats->Next();
    EXPECT_TRUE(formats->IsEnd());

    // The iterator keeps the types it was made with.
    clipboard.SetData("a", 1, "com.example.a");
    formats.reset(clipboard.CreateFormatsIterator());
    // Empties the pasteboard while the iterator is still in use; it must go on listing the type it
    // found when it was made.
    clipboard.Clear();
    formats->First();
    ASSERT_FALSE(formats->IsEnd());
    EXPECT_STREQ(formats->GetValue(), "com.example.a");
    formats->Next();
    EXPECT_TRUE(formats->IsEnd());
    EXPECT_STREQ(formats->GetValue(), "");

    id plain = New("NSObject");
    CClipboard other(plain);
    // The test gives up its reference at once, so the calls below need the clipboard to hold one
    // of its own.
    objc_release(plain);
    // A plain NSObject answers none of the pasteboard messages, so each call must fail in its own
    // way: false, null, or -1 for the change count.
    EXPECT_FALSE(other.Clear());
    EXPECT_FALSE(other.SetData("a", 1, "com.example.a"));
    EXPECT_FALSE(other.HasFormat("com.example.a"));
    EXPECT_EQ(other.GetChangeCount(), -1);
    EXPECT_EQ(other.GetData("com.example.a"), nullptr);
    EXPECT_EQ(other.CreateFormatsIterator(), nullptr);
}

TEST_F(ClipboardTest, TheProcessClipboardIsTheGeneralPasteboard)
{
    IClipboard& shared = CClipboard::GetInstance();
    EXPECT_EQ(&shared, &CClipboard::GetInstance());
    shared.Clear();
    ClipboardSetText(shared, "shared");
    // A second clipboard object reads what the shared one wrote, which shows that both work on the
    // same pasteboard.
    CClipboard general;
    char* out = nullptr;
    ASSERT_TRUE(ClipboardGetText(general, out));
    EXPECT_EQ(Take(out), "shared");
    // Reads the raw bytes as well, past the clipboard classes, in case writing and reading are
    // wrong in the same way.
    const std::vector<unsigned char> data = StandIn::Cocoa::GetPasteboardData("public.utf8-plain-text");
    EXPECT_EQ(std::string(data.begin(), data.end()), "shared");
}

TEST_F(ClipboardTest, PrecompositionOfTexts)
{
    char* out = reinterpret_cast<char*>(1);
    // Null input is not an error: the call succeeds and sets out to null.
    EXPECT_TRUE(PrecomposeUTF8Text(nullptr, out));
    EXPECT_EQ(out, nullptr);
    // The letter e followed by a combining accent becomes the single letter é, so six bytes shrink
    // to five; the é that is already composed stays as it is.
    ASSERT_TRUE(PrecomposeUTF8Text("e\xcc\x81t\xc3\xa9", out));
    EXPECT_EQ(Take(out), "\xc3\xa9t\xc3\xa9");
    // The byte 0xff cannot occur in UTF-8, so the call fails and leaves no text behind.
    EXPECT_FALSE(PrecomposeUTF8Text("bad \xff", out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(ClipboardTest, SystemVersionIndexAtItsBounds)
{
    // Pairs sit on both sides of a bound: 823.9 still gives 0 and 824 gives 1, 1388.9 gives 7 and
    // 1389 gives 8. From 2022 on the index stays at 13.
    struct Case
    {
        double version;
        int index;
    } cases[] = {{0, 0},      {823.9, 0},  {824, 1},   {1138, 4},   {1388, 7},   {1388.9, 7},
                 {1389, 8},   {1503, 8},   {1504, 9},  {1893, 11},  {2021.5, 12}, {2022, 13}, {2600, 13}};
    for (const Case& c : cases) {
        // Changed between calls in one process, so an index remembered from the first case would
        // fail the later ones.
        StandIn::Cocoa::SetAppKitVersion(c.version);
        EXPECT_EQ(GUI::GetSystemVersionIndex(), c.index) << c.version;
    }
}

TEST_F(ClipboardTest, ActivationPolicyLetsTheApplicationShowWindows)
{
    // In AppKit 0 is regular, 1 accessory and 2 prohibited. Prohibited becomes accessory, or
    // regular if accessory is refused; the other two are left as they are, even when accessory
    // would be refused.
    struct Case
    {
        NSInteger initial;
        bool refuseAccessory;
        NSInteger expected;
    } cases[] = {{2, false, 1}, {2, true, 0}, {0, false, 0}, {1, true, 1}};
    for (const Case& c : cases) {
        // Clears the policy and the refusal left by the case before, so this has to precede the
        // two settings below.
        StandIn::Cocoa::Reset();
        StandIn::Cocoa::SetInitialActivationPolicy(c.initial);
        StandIn::Cocoa::RefuseActivationPolicy(1, c.refuseAccessory);
        EnsureActivationPolicy();
        EXPECT_EQ(objc_msgSend<NSInteger>(NSApp, Sel("activationPolicy")), c.expected) << c.initial;
    }
}

} // namespace
} // namespace Orrin::System
