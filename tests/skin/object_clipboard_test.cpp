/*
 * Checks how CObjectClipboard stores an object on a clipboard as a small XML text and finds it
 * again by format name. A format name joins a fixed prefix, a category and a type, and a paste
 * reads the first matching format alone. The fixture uses an in-memory clipboard and can also
 * reach past CObjectClipboard to plant or read raw bytes. Untyped calls fill an object the caller
 * owns, while typed ones name the class in the document and have the factory make the object, so
 * they need the registration below.
 */
#include "skin/object_clipboard.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/runtime/objects_factory_registry.h"
#include "core/system/mem_clipboard.h"

namespace Orrin::Testing {

class ITestClip : public virtual Serialization::ITypeSerializable
{
};

// A typed object of one number "x".
class CTestClip : public ITestClip
{
public:
    static constexpr const char* kClassGUID = "{3C9A0F51-6D2E-4b7a-9E13-5F0A2B4C6D81}";
    const char* GetTypeGUID() const override { return kClassGUID; }
    // The name "x" must match the one in DeSerialize; it becomes an attribute of the Data element,
    // so 7 is written as x="7".
    bool Serialize(Serialization::IWriteDataStream& stream) const override { return stream.WriteInt32("x", x); }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override { return stream.ReadInt32("x", x); }
    int32_t x = 0;
};

} // namespace Orrin::Testing

namespace Orrin::Runtime {
// Has to be declared before the first use of TTypeIdentity for ITestClip below, as a
// specialisation may not follow an implicit instantiation.
template <>
struct TTypeIdentity<Testing::ITestClip>
{
    static constexpr const char* kName = "ITestClip";
    static constexpr const char* kGUID = "{8E2B7C40-1A93-4f5d-B6C2-0D4E7F9A1B35}";
};
} // namespace Orrin::Runtime

namespace Orrin::Serialization {
namespace {

using Testing::CTestClip;
using Testing::ITestClip;

// Runs for its side effect while static objects are initialised; nothing reads the flag. It ties
// CTestClip to ITestClip, which the checks against kInterface rely on.
[[maybe_unused]] const bool s_registered = Runtime::RegisterObjectCreator<CTestClip, ITestClip>();

constexpr const char* kInterface = Runtime::TTypeIdentity<ITestClip>::kGUID;
constexpr const char* kUnknownClass = "{00000000-0000-0000-0000-000000000001}";

// Format("Cat", "one") gives "_QuenloAudio_-[Cat]-one"; an empty type still leaves the closing
// "]-".
std::string Format(const char* category, const char* type) { return std::string("_QuenloAudio_-[") + category + "]-" + type; }

class ObjectClipboardTest : public ::testing::Test
{
protected:
    // Puts a document text (with its NUL) on the clipboard under the format.
    void Put(const std::string& format, const std::string& text)
    {
        // The + 1 takes the terminating NUL along. A failed ASSERT leaves only Put, not the test
        // that called it.
        ASSERT_TRUE(system.SetData(text.c_str(), static_cast<int32_t>(text.size() + 1), format.c_str()));
    }
    std::string Data(const std::string& format)
    {
        const std::unique_ptr<Core::IConstBuffer> buffer(system.GetData(format.c_str()));
        return buffer ? std::string(static_cast<const char*>(buffer->GetData()), buffer->GetSize()) : "<none>";
    }

    // Declared before clipboard, which is given its address, so it is built first and destroyed
    // last.
    System::CMemClipboard system;
    CObjectClipboard clipboard{&system};
    CTestClip object;
};

TEST_F(ObjectClipboardTest, ACopyIsACompactDocumentUnderItsCategoryFormat)
{
    object.x = 7;
    ASSERT_TRUE(clipboard.CopyObject(object, nullptr, "PluginParamsMap"));
    const std::string format = Format("PluginParamsMap", "");
    const std::string data = Data(format);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.back(), '\0');
    EXPECT_EQ(std::strlen(data.c_str()), data.size() - 1);
    EXPECT_NE(data.find("<ClipboardData><Data x=\"7\"/></ClipboardData>"), std::string::npos) << data;
    EXPECT_EQ(data.find('\n'), std::string::npos);

    EXPECT_TRUE(clipboard.HasObject(nullptr, "PluginParamsMap"));
    EXPECT_TRUE(clipboard.HasObject(nullptr, nullptr));
    EXPECT_FALSE(clipboard.HasObject(nullptr, "Preset_"));
    CTestClip pasted;
    EXPECT_TRUE(clipboard.PasteObject(pasted, nullptr, "PluginParamsMap"));
    EXPECT_EQ(pasted.x, 7);
}

TEST_F(ObjectClipboardTest, FormatsAreRecognisedByPrefixCategoryAndDataType)
{
    Put(Format("Cat", CTestClip::kClassGUID), "<ClipboardData/>");
    Put("x" + Format("Other", ""), "<ClipboardData/>");
    EXPECT_TRUE(clipboard.HasObject(kInterface, "Cat"));          // a class registered for the interface
    EXPECT_TRUE(clipboard.HasObject(CTestClip::kClassGUID, nullptr)); // the very type
    EXPECT_FALSE(clipboard.HasObject(kUnknownClass, "Cat"));
    EXPECT_FALSE(clipboard.HasObject(nullptr, "Other"));         // the prefix is not at the start
    // The category ends at the first "]-": the name holds "A]-B]-C" after its prefix, so category
    // "A" matches and "B]-C" is left as the type, although the name was built from the category
    // "A]-B".
    EXPECT_EQ(CObjectClipboard::ParseFormatName(Format("A]-B", "C").c_str(), "A"), std::string("B]-C"));
    EXPECT_EQ(CObjectClipboard::ParseFormatName("_QuenloAudio_-[no separator", nullptr), nullptr);
}

TEST_F(ObjectClipboardTest, PasteReadsTheFirstMatchingFormatOnlyWhateverItsRoot)
{
    Put(Format("Cat", "one"), "<Other><Data x=\"1\"/></Other>");
    Put(Format("Cat", "two"), "<ClipboardData><Data x=\"2\"/></ClipboardData>");
    CTestClip pasted;
    EXPECT_TRUE(clipboard.PasteObject(pasted, nullptr, "Cat"));
    EXPECT_EQ(pasted.x, 1);

    system.Clear();
    Put(Format("Cat", "one"), "not a document");
    Put(Format("Cat", "two"), "<ClipboardData><Data x=\"2\"/></ClipboardData>");
    // The first format of the category does not parse, and the second is not tried in its place.
    // Naming the type "two" below selects it directly.
    EXPECT_FALSE(clipboard.PasteObject(pasted, nullptr, "Cat"));
    EXPECT_TRUE(clipboard.PasteObject(pasted, "two", "Cat"));
    EXPECT_EQ(pasted.x, 2);
}

TEST_F(ObjectClipboardTest, PastedBytesAreReadWithinTheirBufferUpToTheFirstNul)
{
    const std::string text = "<ClipboardData><Data x=\"3\"/></ClipboardData>";
    // No NUL at all: the buffer's length ends the text.
    ASSERT_TRUE(system.SetData(text.data(), static_cast<int32_t>(text.size()), Format("Cat", "").c_str()));
    CTestClip pasted;
    EXPECT_TRUE(clipboard.PasteObject(pasted, nullptr, "Cat"));
    EXPECT_EQ(pasted.x, 3);
    // Bytes after a NUL are not part of the text.
    const std::string trailed = "<ClipboardData><Data x=\"4\"/></ClipboardData>" + std::string(1, '\0') + "<junk";
    // Replaces the earlier text, as the format name is the same. Reading on past the NUL would
    // meet the unclosed "<junk".
    ASSERT_TRUE(system.SetData(trailed.data(), static_cast<int32_t>(trailed.size()), Format("Cat", "").c_str()));
    EXPECT_TRUE(clipboard.PasteObject(pasted, nullptr, "Cat"));
    EXPECT_EQ(pasted.x, 4);
}

TEST_F(ObjectClipboardTest, TypedObjectsTravelWithTheirClass)
{
    object.x = 9;
    // With a null type the object's own GUID becomes the type part of the format name.
    ASSERT_TRUE(clipboard.CopyTypedObject(object, nullptr, "Preset_A"));
    const std::string data = Data(Format("Preset_A", CTestClip::kClassGUID));
    EXPECT_NE(data.find(std::string("DataType=\"") + CTestClip::kClassGUID + "\""), std::string::npos) << data;
    EXPECT_TRUE(clipboard.HasTypedObject(kInterface, "Preset_A"));
    EXPECT_FALSE(clipboard.HasTypedObject(kInterface, "Preset_B"));

    // The object comes as the factory makes it: "Data" is left to the caller.
    std::unique_ptr<ITestClip> pasted(static_cast<ITestClip*>(clipboard.PasteTypedObject(kInterface, "Preset_A")));
    ASSERT_NE(pasted, nullptr);
    auto* made = dynamic_cast<CTestClip*>(pasted.get());
    ASSERT_NE(made, nullptr);
    // 9 was copied, so 0 shows that nothing was read into the new object.
    EXPECT_EQ(made->x, 0);
    EXPECT_EQ(clipboard.PasteTypedObject(nullptr, "Preset_A"), nullptr);
}

TEST_F(ObjectClipboardTest, TheFirstMatchingFormatDecidesHasTypedObject)
{
    const std::string registered = std::string("<ClipboardData DataType=\"") + CTestClip::kClassGUID + "\"/>";
    const std::string unknown = std::string("<ClipboardData DataType=\"") + kUnknownClass + "\"/>";
    struct SCase
    {
        std::string firstType, firstText, secondType, secondText;
        bool expected;
    };
    // The order of the two formats matters. A class GUID registered for the interface matches by
    // name alone, even with empty text. A format named by the interface is decided by its
    // document's DataType: row three fails on the unknown class, although the second format would
    // match.
    const SCase cases[] = {
        {CTestClip::kClassGUID, "", kInterface, unknown, true},
        {kInterface, registered, kUnknownClass, "", true},
        {kInterface, unknown, CTestClip::kClassGUID, "", false},
        {kUnknownClass, "", CTestClip::kClassGUID, "", true}, // passed over
        {kInterface, "garbage", CTestClip::kClassGUID, "", false},
    };
    for (const SCase& c : cases)
    {
        // Formats left from the row before could match first and decide this one.
        system.Clear();
        Put(Format("Cat", c.firstType.c_str()), c.firstText);
        Put(Format("Cat", c.secondType.c_str()), c.secondText);
        EXPECT_EQ(clipboard.HasTypedObject(kInterface, "Cat"), c.expected) << c.firstType << " " << c.firstText;
    }
}

TEST_F(ObjectClipboardTest, AClipboardThatCannotListItsFormatsHasNoObject)
{
    // The copy comes first, so the refusals below stem from the missing format list and not from
    // an empty clipboard.
    ASSERT_TRUE(clipboard.CopyTypedObject(object, nullptr, "Cat"));
    system.SetFormatsIteratorAvailable(false);
    CTestClip pasted;
    EXPECT_FALSE(clipboard.HasObject(nullptr, "Cat"));
    EXPECT_FALSE(clipboard.HasTypedObject(kInterface, "Cat"));
    EXPECT_FALSE(clipboard.PasteObject(pasted, nullptr, "Cat"));
    EXPECT_EQ(clipboard.PasteTypedObject(kInterface, "Cat"), nullptr);
}

} // namespace
} // namespace Orrin::Serialization
