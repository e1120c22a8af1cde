/*
 * Checks how an INI-backed data object turns typed values into key lines and sections, and reads
 * them back. The tests mostly go through the same path: write or load text, compare the exact
 * saved form, then read the values through the typed methods. Nested objects reach the stream
 * through a small adapter made of lambdas, while base data objects built on the same document
 * address its sections directly. Names match whatever their case, and a failed scalar read leaves
 * the caller's variable as it was.
 */
#include "core/serialization/ini_data_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "tests/core/comma_locale.h"
#include "tests/core/scoped_temp_directory.h"

using namespace Orrin::Serialization;
using Orrin::Testing::CCommaLocaleScope;
using Orrin::Testing::CScopedTempDirectory;

namespace {

// The caller owns the array that SaveToString hands out, so a unique_ptr frees it after the
// returned string has copied the text.
std::string Saved(const CIniDataObject& object)
{
    char* text = nullptr;
    EXPECT_TRUE(object.SaveToString(text));
    const std::unique_ptr<char[]> owned(text);
    return owned ? owned.get() : "<null>";
}

// Tells three outcomes apart: a failed read that kept the pointer null, a failed read that set it,
// and a successful read that gave null. Only the first yields "<missing>", so comparing with that
// also checks the output pointer.
std::string ReadText(const IReadDataStream& stream, const char* name)
{
    char* text = nullptr;
    if (!stream.ReadString(name, text))
        return text ? "<failed, not null>" : "<missing>";
    const std::unique_ptr<char[]> owned(text);
    return owned ? owned.get() : "<null>";
}

// Lets a test supply both directions of serialization inline. The default lambdas succeed without
// touching the stream, so an unmodified instance acts as an empty object.
class CLambdaObject : public ISerializable
{
public:
    std::function<bool(IWriteDataStream&)> write = [](IWriteDataStream&) { return true; };
    std::function<bool(const IReadDataStream&)> read = [](const IReadDataStream&) { return true; };

    bool Serialize(IWriteDataStream& stream) const override { return write(stream); }
    bool DeSerialize(const IReadDataStream& stream) override { return read(stream); }
};

bool Load(CIniDataObject& object, const std::string& text)
{
    return object.LoadFromString(text.c_str(), text.size());
}

} // namespace

TEST(IniDataObjectTest, LimitsFileKeysAreReadFromTheUnnamedSectionWhateverTheirCase)
{
    CScopedTempDirectory directory;
    ASSERT_TRUE(directory.IsValid());
    // Both keys differ in case from the names used to read them below. The third key sits under
    // [other], so a lookup in the unnamed section must not find it.
    const std::string path = directory.WriteFile(
        "config.ini", "MAXINPUTPARAMSCOUNT = 16\nmaxOutputParamsCount=4\n[other]\nmaxInputStringsCount=9\n");

    CIniDataObject config("");
    ASSERT_TRUE(config.LoadFile(path.c_str()));
    int32_t inputs = 0;
    int32_t outputs = 0;
    // Starts at a value that the file doesn't hold, so the later comparison shows that the failed
    // read wrote nothing.
    int32_t strings = -1;
    EXPECT_TRUE(config.ReadInt32("maxInputParamsCount", inputs));
    EXPECT_EQ(inputs, 16);
    EXPECT_TRUE(config.ReadInt32("maxoutputparamscount", outputs));
    EXPECT_EQ(outputs, 4);
    EXPECT_FALSE(config.ReadInt32("maxInputStringsCount", strings)); // another section
    EXPECT_EQ(strings, -1);

    // A failed load leaves nothing behind.
    EXPECT_FALSE(config.LoadFile((directory / "missing.ini").c_str()));
    EXPECT_FALSE(config.ReadInt32("maxInputParamsCount", inputs));
    EXPECT_FALSE(config.HasValue("other"));
}

TEST(IniDataObjectTest, ScalarsAreStoredAsTheXmlDataObjectStoresThem)
{
    // With a comma as the decimal separator in force, 0.1f must still be saved and parsed with a
    // point.
    const CCommaLocaleScope comma;
    CIniDataObject ini("");
    ini.WriteBool("b", true);
    ini.WriteInt32("i", -12);
    ini.WriteInt64("l", 1LL << 40);
    ini.WriteFloat("f", 0.1f);
    ini.WriteDouble("d", 1e20);
    // The float carries eleven significant digits, more than the nine that any float needs to read
    // back exactly, which is why the comparison with 0.1f below can be exact.
    EXPECT_EQ(Saved(ini), "b = 1\ni = -12\nl = 1099511627776\nf = 0.10000000149\nd = 1e+20\n");

    bool b = false;
    int64_t l = 0;
    float f = 0;
    double d = 0;
    EXPECT_TRUE(ini.ReadBool("b", b) && b);
    EXPECT_TRUE(ini.ReadInt64("l", l));
    EXPECT_EQ(l, 1LL << 40);
    EXPECT_TRUE(ini.ReadFloat("f", f));
    EXPECT_EQ(f, 0.1f);
    EXPECT_TRUE(ini.ReadDouble("d", d));
    EXPECT_EQ(d, 1e20);
}

TEST(IniDataObjectTest, LenientParsingAndMissingKeys)
{
    CIniDataObject ini("");
    // Each line probes a different rule: "12px" reads as 12 because the trailing letters are
    // ignored, "true" reads successfully as a bool but gives false, and an empty value fails as a
    // number yet is a valid empty text.
    ASSERT_TRUE(Load(ini, "num = 12px\nword = true\nempty =\n"));
    int32_t number = 0;
    // Starts as true so that the false seen below must have come from the read.
    bool flag = true;
    int32_t untouched = 5;
    EXPECT_TRUE(ini.ReadInt32("num", number));
    EXPECT_EQ(number, 12);
    EXPECT_TRUE(ini.ReadBool("word", flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(ini.ReadInt32("empty", untouched));
    EXPECT_FALSE(ini.ReadInt32("absent", untouched));
    EXPECT_FALSE(ini.ReadInt32(nullptr, untouched));
    EXPECT_EQ(untouched, 5);
    EXPECT_EQ(ReadText(ini, "absent"), "<missing>");
    EXPECT_EQ(ReadText(ini, "empty"), "");
}

TEST(IniDataObjectTest, TextsAreStoredEscapedAndReadBackWhole)
{
    CIniDataObject ini("");
    EXPECT_TRUE(ini.WriteString("t", "line one\nline <two> & \"three\""));
    // The newline has to be escaped because a value occupies a single line; the markup characters
    // and the quote are escaped as well.
    EXPECT_EQ(Saved(ini), "t = line one&#x0A;line &lt;two&gt; &amp; &quot;three&quot;\n");
    EXPECT_EQ(ReadText(ini, "t"), "line one\nline <two> & \"three\"");

    // The stored text survives a save and a load.
    CIniDataObject reloaded("");
    ASSERT_TRUE(Load(reloaded, Saved(ini)));
    EXPECT_EQ(ReadText(reloaded, "t"), "line one\nline <two> & \"three\"");
}

TEST(IniDataObjectTest, LeadingAndTrailingBlanksOfTextsSurviveASaveAndALoad)
{
    CIniDataObject ini("");
    for (const char* text : {"  lead", "trail  ", " both ", " ", "in  between", "\t tab"})
    {
        ASSERT_TRUE(ini.WriteString("t", text)) << text;
        CIniDataObject reloaded("");
        ASSERT_TRUE(Load(reloaded, Saved(ini)));
        EXPECT_EQ(ReadText(reloaded, "t"), text) << Saved(ini);
    }
    ini.WriteString("t", "  a b ");
    // Only the blanks at the ends become &#x20;, two in front and one behind. The blank between a
    // and b stays as it is.
    EXPECT_EQ(Saved(ini), "t = &#x20;&#x20;a b&#x20;\n");

    // Files written before blanks were kept read as they always did.
    CIniDataObject older("");
    ASSERT_TRUE(Load(older, "t = a b &amp; c\nu = &#x09;tab\n"));
    EXPECT_EQ(ReadText(older, "t"), "a b & c");
    EXPECT_EQ(ReadText(older, "u"), "\ttab");
}

TEST(IniDataObjectTest, BinaryDataRoundTripsAsBase64)
{
    const unsigned char bytes[] = {0, 0xff, 0x10, 0x20};
    CIniDataObject ini("");
    EXPECT_TRUE(ini.WriteData("blob", bytes, sizeof bytes));
    // The first three bytes, 00 ff 10, encode to AP8Q; the remaining byte 20 encodes to IA==.
    EXPECT_EQ(Saved(ini), "blob = AP8QIA==\n");

    void* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(ini.ReadData("blob", data, size));
    // The cast is needed because delete[] can't be applied to a void pointer.
    const std::unique_ptr<unsigned char[]> owned(static_cast<unsigned char*>(data));
    ASSERT_EQ(size, sizeof bytes);
    EXPECT_EQ(std::memcmp(owned.get(), bytes, size), 0);

    size_t needed = 0;
    // A null target asks for the size alone and succeeds. A target that is too small, as below,
    // fails but still reports the 4 bytes needed.
    EXPECT_TRUE(ini.ReadDataInto("blob", nullptr, needed));
    EXPECT_EQ(needed, 4u);
    unsigned char small[3];
    size_t smallSize = sizeof small;
    EXPECT_FALSE(ini.ReadDataInto("blob", small, smallSize));
    EXPECT_EQ(smallSize, 4u);
}

TEST(IniDataObjectTest, NestedObjectsAreSectionsBelowTheirParent)
{
    CIniDataObject ini("");
    CLambdaObject inner;
    inner.write = [](IWriteDataStream& stream) { return stream.WriteInt32("y", 2); };
    CLambdaObject outer;
    // The inner object is written from within the outer one's Serialize, so its section is named
    // by the path a/b.
    outer.write = [&](IWriteDataStream& stream) { return stream.WriteInt32("x", 1) && stream.WriteObject("b", inner); };
    EXPECT_TRUE(ini.WriteObject("a", outer));
    const std::string saved = Saved(ini);
    EXPECT_NE(saved.find("[a]\nx = 1\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[a/b]\ny = 2\n"), std::string::npos) << saved;
    EXPECT_TRUE(ini.HasValue("a"));

    int32_t y = 0;
    CLambdaObject readInner;
    readInner.read = [&](const IReadDataStream& stream) { return stream.ReadInt32("y", y); };
    CLambdaObject readOuter;
    // Upper-case names are used on purpose, here and for "A" below, to show that section lookup
    // ignores case at both levels.
    readOuter.read = [&](const IReadDataStream& stream) { return stream.ReadObject("B", readInner); };
    EXPECT_TRUE(ini.ReadObject("A", readOuter));
    EXPECT_EQ(y, 2);

    // Removing a nested value deletes its own keys, not the deeper sections.
    EXPECT_TRUE(ini.RemoveValue("a"));
    // Goes straight to a/b by parent section and name, without relying on what is left of a.
    CIniBaseDataObject b(ini.GetDocument(), "a", "b");
    int32_t kept = 0;
    EXPECT_TRUE(b.ReadInt32("y", kept));
}

TEST(IniDataObjectTest, ReadingAKeyAsAnObjectChangesNothing)
{
    CIniDataObject ini("");
    ini.WriteInt32("k", 7);
    bool ran = false;
    CLambdaObject reader;
    // Returns true only if k can't be found, so success proves that the nested stream doesn't
    // expose the parent's key of the same name.
    reader.read = [&](const IReadDataStream& stream) {
        ran = true;
        int32_t value = 0;
        return !stream.ReadInt32("k", value); // an empty object
    };
    EXPECT_TRUE(ini.ReadObject("k", reader));
    EXPECT_TRUE(ran);
    int32_t k = 0;
    EXPECT_TRUE(ini.ReadInt32("k", k));
    EXPECT_EQ(k, 7);

    // Writing an object under the key's name replaces the key.
    EXPECT_TRUE(ini.WriteObject("k", CLambdaObject()));
    EXPECT_FALSE(ini.ReadInt32("k", k));
    EXPECT_TRUE(ini.HasValue("k"));
}

TEST(IniDataObjectTest, ClearRemovesTheSectionAndItsSubSectionsOnly)
{
    CIniDataObject ini("");
    // [A/b] and [a/b/c] belong below a despite the different case, while [ab] merely shares its
    // first letter. Clearing by bare prefix would wrongly remove [ab] too.
    ASSERT_TRUE(Load(ini, "top = 1\n[a]\nx = 1\n[A/b]\ny = 2\n[a/b/c]\nz = 3\n[ab]\nw = 4\n"));
    CIniBaseDataObject a(ini.GetDocument(), ini.GetSection(), "a");
    a.Clear();
    // The two empty lines before [ab] are part of the expected text.
    EXPECT_EQ(Saved(ini), "top = 1\n\n\n[ab]\nw = 4\n");

    // An object whose name is a key of its parent clears just that key.
    CIniBaseDataObject top(ini.GetDocument(), ini.GetSection(), "top");
    top.Clear();
    EXPECT_FALSE(ini.HasValue("top"));
    EXPECT_TRUE(ini.HasValue("ab"));

    // The unnamed root clears the whole document.
    ini.Clear();
    EXPECT_FALSE(ini.HasValue("ab"));
}
