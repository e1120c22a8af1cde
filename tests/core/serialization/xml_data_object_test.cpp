/*
 * Checks CXmlDataObject, which keeps named values in an XML element: how values are written as
 * text, how the layout modes 0 to 2 place them, what loading refuses, and how nested objects
 * behave. Many tests write values and then compare the compact text from Saved() or read it back
 * through a reloaded object with the same mode, since the mode decides where a value is looked up.
 * CLambdaObject lets a test supply the code that runs inside a nested stream. The last tests
 * compare against independent references: a std::map, a document root that takes the same edits,
 * and tinyxml2 itself.
 */
#include "core/serialization/xml_data_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/core/comma_locale.h"
#include "tests/core/scoped_temp_directory.h"

using namespace Orrin::Serialization;
using Orrin::Containers::CNamedAttributes;
using Orrin::Testing::CCommaLocaleScope;
using Orrin::Testing::CScopedTempDirectory;

namespace {

// Returns the compact text of the document. SaveToString hands over an array, which the smart
// pointer frees with delete[] after the text has been copied into the result; a null pointer
// becomes "<null>" so that a failed save shows up in the comparison.
std::string Saved(const CXmlDataObject& object)
{
    char* text = nullptr;
    EXPECT_TRUE(object.SaveToString(text));
    std::unique_ptr<char[]> owned(text);
    return owned ? owned.get() : "<null>";
}

// Gives a missing value its own text, so that a test can tell it apart from a value that exists
// and is empty.
std::string ReadText(const IReadDataStream& stream, const char* name)
{
    char* text = nullptr;
    if (!stream.ReadString(name, text))
        return "<missing>";
    std::unique_ptr<char[]> owned(text);
    return owned.get();
}

// Serialize and DeSerialize through lambdas.
class CLambdaObject : public ISerializable
{
public:
    std::function<bool(IWriteDataStream&)> write = [](IWriteDataStream&) { return true; };
    std::function<bool(const IReadDataStream&)> read = [](const IReadDataStream&) { return true; };

    // Calling the std::function from this const method is allowed even if the lambda changes what
    // it captured by reference, which is how the tests count calls and collect values.
    bool Serialize(IWriteDataStream& stream) const override { return write(stream); }
    bool DeSerialize(const IReadDataStream& stream) override { return read(stream); }
};

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

} // namespace

TEST(XmlDataObjectTest, SavedTextOfANewPresetIsCompact)
{
    CXmlDataObject preset("Preset", 0);
    EXPECT_EQ(Saved(preset), std::string(kDeclaration) + "<Preset/>");
    EXPECT_TRUE(preset.WriteInt32("a", 1));
    EXPECT_EQ(Saved(preset), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Preset a=\"1\"/>");
}

TEST(XmlDataObjectTest, ValueTextsUseTheCLocaleAndFixedPrecisions)
{
    // Under a locale with a decimal comma, printf-style output would give "0,5", so the cases
    // below catch formatting that follows the locale. The scope object has to stay alive for the
    // whole test.
    const CCommaLocaleScope comma;
    if (!comma.IsActive())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    struct Case
    {
        std::function<bool(CXmlDataObject&)> write;
        const char* text;
    };
    // The digits are enough to restore the exact value: 0.1f appears with 11 significant digits
    // where a float needs 9, and 0.1 with 20 where a double needs 17. Trailing zeros are dropped,
    // so 2.0 becomes "2".
    const Case cases[] = {
        {[](CXmlDataObject& o) { return o.WriteFloat("v", 0.5f); }, "0.5"},
        {[](CXmlDataObject& o) { return o.WriteFloat("v", 0.1f); }, "0.10000000149"},
        {[](CXmlDataObject& o) { return o.WriteFloat("v", -1234.5f); }, "-1234.5"},
        {[](CXmlDataObject& o) { return o.WriteDouble("v", 0.1); }, "0.10000000000000000555"},
        {[](CXmlDataObject& o) { return o.WriteDouble("v", 1e20); }, "1e+20"},
        {[](CXmlDataObject& o) { return o.WriteDouble("v", 1.5e-5); }, "1.500000000000000038e-05"},
        {[](CXmlDataObject& o) { return o.WriteDouble("v", 2.0); }, "2"},
        {[](CXmlDataObject& o) { return o.WriteInt32("v", -5); }, "-5"},
        {[](CXmlDataObject& o) { return o.WriteInt32("v", INT32_MIN); }, "-2147483648"},
        {[](CXmlDataObject& o) { return o.WriteInt64("v", INT64_MAX); }, "9223372036854775807"},
        {[](CXmlDataObject& o) { return o.WriteBool("v", true); }, "1"},
        {[](CXmlDataObject& o) { return o.WriteBool("v", false); }, "0"},
    };
    for (const Case& c : cases)
    {
        CXmlDataObject object("Root", 0);
        ASSERT_TRUE(c.write(object));
        EXPECT_EQ(ReadText(object, "v"), c.text);
    }
}

TEST(XmlDataObjectTest, FloatsAndDoublesRoundTripUnderACommaLocale)
{
    const CCommaLocaleScope comma;
    if (!comma.IsActive())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    std::mt19937_64 random(99);
    std::vector<double> doubles = {0.0, -0.0, 0.1, 1.0 / 3.0, DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -1e300};
    std::vector<float> floats = {0.0f, 0.1f, 1.0f / 3.0f, FLT_MAX, FLT_MIN, FLT_TRUE_MIN, -3e38f};
    for (int i = 0; i < 500; ++i)
    {
        // Random bits are used instead of random numbers from a range, so that very small and very
        // large exponents occur as well. Patterns that form a NaN or an infinity are left out
        // below. The fixed seed makes a failure repeatable.
        uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d))
            doubles.push_back(d);
        uint32_t fbits = static_cast<uint32_t>(random());
        float f;
        std::memcpy(&f, &fbits, sizeof f);
        if (std::isfinite(f))
            floats.push_back(f);
    }
    CXmlDataObject object("Root", 0);
    for (double value : doubles)
    {
        ASSERT_TRUE(object.WriteDouble("d", value));
        double back = 42.0;
        ASSERT_TRUE(object.ReadDouble("d", back));
        // Comparing bytes separates -0.0 from 0.0, which == would treat as equal.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << ReadText(object, "d");
    }
    for (float value : floats)
    {
        ASSERT_TRUE(object.WriteFloat("f", value));
        float back = 42.0f;
        ASSERT_TRUE(object.ReadFloat("f", back));
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << ReadText(object, "f");
    }
}

TEST(XmlDataObjectTest, ScalarsParseTheLongestNumberAndNeverFail)
{
    struct Case
    {
        const char* text;
        bool boolean;
        int32_t int32;
        int64_t int64;
        double real;
    };
    // 7 / -7 / 7.5 mark "left unchanged".
    const Case cases[] = {
        {"2", true, 2, 2, 2.0},
        {"true", false, 0, 0, 0.0},
        {"0", false, 0, 0, 0.0},
        {"-1", true, -1, -1, -1.0},
        {"  12abc", true, 12, 12, 12.0},
        {"3.9", true, 3, 3, 3.9},
        {"", true, 7, -7, 7.5},
        {"  ", true, 7, -7, 7.5},
        {"99999999999", true, INT32_MAX, 99999999999LL, 99999999999.0},
        {"-99999999999", true, INT32_MIN, -99999999999LL, -99999999999.0},
        {"999999999999999999999", true, INT32_MAX, INT64_MAX, 999999999999999999999.0},
    };
    // Text that is not blank but holds no number, such as "true", reads as 0; a blank text reports
    // success and leaves the variable as it was, hence the distinct starting values. Integers stop
    // at the first character that does not fit, 3.9 giving 3, and clamp to their range:
    // 99999999999 becomes 2147483647 as an int32 but fits an int64.
    for (const Case& c : cases)
    {
        CXmlDataObject object("Root", 0);
        // The text is planted with WriteString, so that the number readers meet contents such as "
        // 12abc" that the number writers would not produce.
        object.WriteString("v", c.text);
        bool boolean = true;
        int32_t int32 = 7;
        int64_t int64 = -7;
        double real = 7.5;
        EXPECT_TRUE(object.ReadBool("v", boolean));
        EXPECT_TRUE(object.ReadInt32("v", int32));
        EXPECT_TRUE(object.ReadInt64("v", int64));
        EXPECT_TRUE(object.ReadDouble("v", real));
        EXPECT_EQ(boolean, c.boolean) << '"' << c.text << '"';
        EXPECT_EQ(int32, c.int32) << '"' << c.text << '"';
        EXPECT_EQ(int64, c.int64) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(real, c.real) << '"' << c.text << '"';
    }

    // A missing value fails and leaves every destination unchanged.
    CXmlDataObject object("Root", 0);
    bool boolean = true;
    int32_t int32 = 7;
    int64_t int64 = -7;
    float real32 = 1.5f;
    double real = 7.5;
    char* text = nullptr;
    EXPECT_FALSE(object.ReadBool("missing", boolean));
    EXPECT_FALSE(object.ReadInt32("missing", int32));
    EXPECT_FALSE(object.ReadInt64("missing", int64));
    EXPECT_FALSE(object.ReadFloat("missing", real32));
    EXPECT_FALSE(object.ReadDouble("missing", real));
    EXPECT_FALSE(object.ReadString("missing", text));
    EXPECT_TRUE(boolean);
    EXPECT_EQ(int32, 7);
    EXPECT_EQ(int64, -7);
    EXPECT_EQ(real32, 1.5f);
    EXPECT_EQ(real, 7.5);
    EXPECT_EQ(text, nullptr);
}

TEST(XmlDataObjectTest, BinaryDataIsPaddedStandardBase64)
{
    struct Case
    {
        std::string bytes;
        const char* text;
    };
    // The cases cover two, one and no padding characters. The last one reaches both special
    // characters: FB FF 00 splits into the six-bit groups 62, 63, 60 and 0, which are "+", "/",
    // "8" and "A". Its length is given explicitly because the string contains a NUL byte.
    const Case cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {std::string("\xfb\xff\x00", 3), "+/8A"},
    };
    for (const Case& c : cases)
    {
        CXmlDataObject object("Root", 0);
        ASSERT_TRUE(object.WriteData("d", c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(ReadText(object, "d"), c.text);

        void* data = nullptr;
        size_t size = 12345;
        ASSERT_TRUE(object.ReadData("d", data, size));
        std::unique_ptr<unsigned char[]> owned(static_cast<unsigned char*>(data));
        // This holds for the empty block too: it yields a pointer that is not null together with
        // size 0, and the block still has to be freed.
        ASSERT_NE(owned, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(owned.get()), size), c.bytes);

        int32_t size32 = -1;
        void* data32 = nullptr;
        ASSERT_TRUE(object.ReadData("d", data32, size32));
        std::unique_ptr<unsigned char[]> owned32(static_cast<unsigned char*>(data32));
        EXPECT_EQ(size32, static_cast<int32_t>(c.bytes.size()));
    }
}

TEST(XmlDataObjectTest, ReadDataIntoReportsSizesAndNeverOverruns)
{
    CXmlDataObject object("Root", 0);
    object.WriteData("d", "hello", 5);
    object.WriteString("bad", "abcde");

    // Size is both input and output: it carries the capacity in and the needed number of bytes
    // out. With a null buffer the call is a query, and it succeeds although the capacity is 0.
    size_t size = 0;
    EXPECT_TRUE(object.ReadDataInto("d", nullptr, size));
    EXPECT_EQ(size, 5u);

    unsigned char buffer[8];
    std::memset(buffer, 0xEE, sizeof buffer);
    // Four bytes cannot take the five of "hello". The call fails, reports 5 so that the caller can
    // retry, and writes nothing, as the 0xEE filler shows.
    size = 4;
    EXPECT_FALSE(object.ReadDataInto("d", buffer, size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(buffer[0], 0xEE);

    size = sizeof buffer;
    EXPECT_TRUE(object.ReadDataInto("d", buffer, size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(buffer, "hello", 5), 0);
    EXPECT_EQ(buffer[5], 0xEE);

    // A text whose length is not a multiple of 4 decodes to nothing.
    size = sizeof buffer;
    EXPECT_TRUE(object.ReadDataInto("bad", buffer, size));
    EXPECT_EQ(size, 0u);
    // The odd start value shows that data is set to null. The two overloads differ in the size:
    // the size_t one leaves 77 in place, the int32_t one stores 0.
    void* data = reinterpret_cast<void*>(1);
    size_t unchanged = 77;
    EXPECT_TRUE(object.ReadData("bad", data, unchanged));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(unchanged, 77u);
    int32_t size32 = 77;
    EXPECT_TRUE(object.ReadData("bad", data, size32));
    EXPECT_EQ(size32, 0);

    EXPECT_FALSE(object.ReadDataInto("missing", buffer, size));
}

TEST(XmlDataObjectTest, AWriteReplacesWhateverTheNameHeld)
{
    CXmlDataObject object("Preset", 0);
    object.WriteInt32("a", 5);
    object.WriteString("a", "x");
    EXPECT_EQ(Saved(object), std::string(kDeclaration) + "<Preset a=\"x\"/>");
    int32_t value = 9;
    // The integer is gone, so reading the text "x" as a number succeeds and gives 0 instead of the
    // old 5.
    EXPECT_TRUE(object.ReadInt32("a", value));
    EXPECT_EQ(value, 0);

    CLambdaObject nested;
    nested.write = [](IWriteDataStream& stream) { return stream.WriteInt32("i", 1); };
    object.WriteObject("p", nested);
    // In mode 0 an object is a child element and a boolean an attribute, so this write must also
    // remove the element; otherwise "p" would exist in both places.
    object.WriteBool("p", true);
    EXPECT_EQ(Saved(object), std::string(kDeclaration) + "<Preset a=\"x\" p=\"1\"/>");

    // Values appear in the order of their last write.
    object.WriteInt32("a", 2);
    EXPECT_EQ(Saved(object), std::string(kDeclaration) + "<Preset p=\"1\" a=\"2\"/>");

    EXPECT_TRUE(object.HasValue("p"));
    EXPECT_TRUE(object.RemoveValue("p"));
    // Removing a name that was not there counts as success.
    EXPECT_TRUE(object.RemoveValue("never"));
    EXPECT_FALSE(object.HasValue("p"));
    object.WriteObject("child", nested);
    object.Clear();
    EXPECT_EQ(Saved(object), std::string(kDeclaration) + "<Preset/>");
}

TEST(XmlDataObjectTest, NamesTheMarkupCannotHoldAreRefused)
{
    CLambdaObject nested;
    const double half = 0.5;
    // One entry per kind of write, so that a bad name is tried against each of them. Modes 0 and 1
    // turn the name into an attribute or element name, which makes the XML naming rules apply.
    const std::function<bool(CXmlBaseDataObject&, const char*)> writes[] = {
        [](CXmlBaseDataObject& o, const char* n) { return o.WriteBool(n, true); },
        [](CXmlBaseDataObject& o, const char* n) { return o.WriteInt32(n, 1); },
        [](CXmlBaseDataObject& o, const char* n) { return o.WriteInt64(n, 1); },
        [](CXmlBaseDataObject& o, const char* n) { return o.WriteFloat(n, 1.0f); },
        [&](CXmlBaseDataObject& o, const char* n) { return o.WriteDouble(n, half); },
        [](CXmlBaseDataObject& o, const char* n) { return o.WriteString(n, "t"); },
        [](CXmlBaseDataObject& o, const char* n) { return o.WriteData(n, "d", 1); },
        [&](CXmlBaseDataObject& o, const char* n) { return o.WriteObject(n, nested); },
    };
    const char* badNames[] = {"a b", "", "1x", "x\"y", "<t>"};
    for (int mode : {0, 1})
    {
        CXmlDataObject object("Root", mode);
        object.WriteInt32("kept", 7);
        const std::string before = Saved(object);
        for (const char* name : badNames)
            for (const auto& write : writes)
                EXPECT_FALSE(write(object, name)) << "mode " << mode << " name " << name;
        // Equal text shows that a refused write left no half-made attribute or element, and that
        // it did not disturb "kept".
        EXPECT_EQ(Saved(object), before) << "mode " << mode;
        // Letters outside ASCII are valid in names; this one is UTF-8. The reload confirms that
        // the saved markup can be parsed again.
        EXPECT_TRUE(object.WriteInt32("\xC3\xA9t\xC3\xA9", 2)) << "mode " << mode;
        CXmlDataObject reloaded("Root", mode);
        EXPECT_TRUE(reloaded.LoadFromString(Saved(object).c_str())) << "mode " << mode;
    }

    // Mode 2 keeps names in an attribute value, where any text can stand.
    CXmlDataObject typed("Root", 2);
    for (const char* name : badNames)
        EXPECT_TRUE(typed.WriteString(name, name)) << name;
    CXmlDataObject reloaded("Root", 2);
    ASSERT_TRUE(reloaded.LoadFromString(Saved(typed).c_str()));
    for (const char* name : badNames)
        EXPECT_EQ(ReadText(reloaded, name), name);
}

TEST(XmlDataObjectTest, LayoutModesUseTheirElementNames)
{
    struct Case
    {
        int32_t mode;
        const char* body;
    };
    // The same eight values in three layouts: mode 0 uses attributes for simple values and child
    // elements for objects, mode 1 an element named after each value, mode 2 an element named
    // after the type with the value's name in an attribute. In mode 2 the reader has to look at
    // that attribute to find a value.
    const Case cases[] = {
        {0, "<Root b=\"1\" i=\"-3\" l=\"4\" f=\"0.5\" d=\"0.25\" s=\"t&lt;x\" x=\"YQ==\"><o k=\"1\"/></Root>"},
        {1, "<Root><b>1</b><i>-3</i><l>4</l><f>0.5</f><d>0.25</d><s>t&lt;x</s><x>YQ==</x><o><k>1</k></o></Root>"},
        {2, "<Root><BOOL name=\"b\">1</BOOL><INTEGER name=\"i\">-3</INTEGER><INTEGER64 name=\"l\">4</INTEGER64>"
            "<FLOAT name=\"f\">0.5</FLOAT><DOUBLE name=\"d\">0.25</DOUBLE><STRING name=\"s\">t&lt;x</STRING>"
            "<DATA name=\"x\">YQ==</DATA><OBJECT name=\"o\"><INTEGER name=\"k\">1</INTEGER></OBJECT></Root>"},
    };
    for (const Case& c : cases)
    {
        CXmlDataObject object("Root", c.mode);
        CLambdaObject nested;
        nested.write = [](IWriteDataStream& stream) { return stream.WriteInt32("k", 1); };
        int32_t readBack = 0;
        // The lambda captures readBack by reference, so the value read in the nested element can
        // be checked outside it.
        nested.read = [&](const IReadDataStream& stream) { return stream.ReadInt32("k", readBack); };

        object.WriteBool("b", true);
        object.WriteInt32("i", -3);
        object.WriteInt64("l", 4);
        object.WriteFloat("f", 0.5f);
        object.WriteDouble("d", 0.25);
        object.WriteString("s", "t<x");
        object.WriteData("x", "a", 1);
        object.WriteObject("o", nested);
        EXPECT_EQ(Saved(object), std::string(kDeclaration) + c.body) << "mode " << c.mode;

        // Write again under the same names: each name still holds one value.
        object.WriteInt32("i", -3);
        object.WriteObject("o", nested);
        // The root name given here does not matter, because loading replaces it, but the mode must
        // match the layout of the text.
        CXmlDataObject reloaded("Other", c.mode);
        ASSERT_TRUE(reloaded.LoadFromString((std::string(kDeclaration) + c.body).c_str()));
        bool b = false;
        int32_t i = 0;
        int64_t l = 0;
        float f = 0;
        double d = 0;
        EXPECT_TRUE(reloaded.ReadBool("b", b) && b);
        EXPECT_TRUE(reloaded.ReadInt32("i", i) && i == -3);
        EXPECT_TRUE(reloaded.ReadInt64("l", l) && l == 4);
        EXPECT_TRUE(reloaded.ReadFloat("f", f) && f == 0.5f);
        EXPECT_TRUE(reloaded.ReadDouble("d", d) && d == 0.25);
        EXPECT_EQ(ReadText(reloaded, "s"), "t<x");
        EXPECT_EQ(ReadText(reloaded, "x"), "YQ==");
        EXPECT_TRUE(reloaded.ReadObject("o", nested));
        EXPECT_EQ(readBack, 1);
        EXPECT_FALSE(reloaded.ReadObject("missing", nested));
    }
}

TEST(XmlDataObjectTest, ReadStringOfAValueWithoutTextIsEmpty)
{
    CXmlDataObject named("Root", 1);
    // Both spellings of an element without text read as "", which differs from a name that is
    // absent.
    ASSERT_TRUE(named.LoadFromString("<Root><empty/><e2></e2></Root>"));
    EXPECT_EQ(ReadText(named, "empty"), "");
    EXPECT_EQ(ReadText(named, "e2"), "");
    EXPECT_EQ(ReadText(named, "missing"), "<missing>");

    // In mode 0 a child element counts as a value without text; scalars ignore it.
    CXmlDataObject attributes("Root", 0);
    ASSERT_TRUE(attributes.LoadFromString("<Root><child>12</child></Root>"));
    EXPECT_EQ(ReadText(attributes, "child"), "");
    int32_t value = 5;
    // The child's text "12" is a valid number, yet in mode 0 numbers are looked up among the
    // attributes, so the read reports a missing value and leaves 5 in place.
    EXPECT_FALSE(attributes.ReadInt32("child", value));
    EXPECT_EQ(value, 5);
}

TEST(XmlDataObjectTest, EmptyValuesReadAsEmptyTextsInEveryMode)
{
    // An empty text is a text: an empty block of 0 bytes, a scalar left as it
    // was, not a value without text.
    for (int mode = 0; mode < 3; ++mode)
    {
        CXmlDataObject object("Root", mode);
        // A null pointer is accepted together with a size of 0 and still creates the value.
        ASSERT_TRUE(object.WriteData("d", nullptr, 0));
        ASSERT_TRUE(object.WriteString("s", ""));

        void* data = nullptr;
        size_t size = 77;
        ASSERT_TRUE(object.ReadData("d", data, size)) << "mode " << mode;
        const std::unique_ptr<unsigned char[]> owned(static_cast<unsigned char*>(data));
        EXPECT_NE(owned, nullptr) << "mode " << mode;
        EXPECT_EQ(size, 0u) << "mode " << mode;
        size_t needed = 77;
        // A size query on the empty block succeeds with 0, so a caller cannot mistake it for a
        // missing value.
        EXPECT_TRUE(object.ReadDataInto("d", nullptr, needed));
        EXPECT_EQ(needed, 0u) << "mode " << mode;

        int32_t value = 7;
        EXPECT_TRUE(object.ReadInt32("s", value)) << "mode " << mode;
        EXPECT_EQ(value, 7) << "mode " << mode;
        EXPECT_EQ(ReadText(object, "s"), "") << "mode " << mode;
    }
}

TEST(XmlDataObjectTest, TextsKeepMarkupCharactersAndWhiteSpace)
{
    // Markup characters need escaping, doubled and outer spaces must not be collapsed, and
    // multi-byte characters, line breaks and tabs must pass unchanged. Mode 0 tests this in
    // attributes, modes 1 and 2 in element text.
    const std::string texts[] = {"a<b>&\"c'", "  two  spaces  ", "caf\xc3\xa9 \xe2\x99\xab", "line\nbreak\ttab", ""};
    for (int mode = 0; mode < 3; ++mode)
    {
        CXmlDataObject object("Root", mode);
        for (size_t i = 0; i < std::size(texts); ++i)
            object.WriteString(("t" + std::to_string(i)).c_str(), texts[i].c_str());
        CXmlDataObject reloaded("Root", mode);
        ASSERT_TRUE(reloaded.LoadFromString(Saved(object).c_str()));
        for (size_t i = 0; i < std::size(texts); ++i)
        {
            const std::string name = "t" + std::to_string(i);
            EXPECT_EQ(ReadText(reloaded, name.c_str()), texts[i]) << "mode " << mode << " " << name;
        }
    }
}

TEST(XmlDataObjectTest, LoadingReplacesTheDocument)
{
    CXmlDataObject object("Preset", 0);
    object.WriteInt32("old", 1);
    ASSERT_TRUE(object.LoadFromString("<?xml version=\"1.0\"?><Root x=\"2\"/>"));
    EXPECT_STREQ(object.GetRootName(), "Root");
    EXPECT_FALSE(object.HasValue("old"));

    // Only the given length is parsed.
    const std::string twoDocuments = "<A v=\"1\"/>garbage";
    // The length 10 ends right behind the closing bracket of the element A, so the rest, which
    // would make the load fail, is not looked at.
    ASSERT_TRUE(object.LoadFromString(twoDocuments.c_str(), 10));
    EXPECT_STREQ(object.GetRootName(), "A");

    // A failed load leaves an object that holds nothing and accepts nothing.
    for (const char* bad : {"<Root", "", "<!-- only a comment -->"})
    {
        EXPECT_FALSE(object.LoadFromString(bad)) << bad;
        int32_t value = 3;
        EXPECT_FALSE(object.ReadInt32("x", value));
        EXPECT_FALSE(object.HasValue("x"));
        EXPECT_FALSE(object.WriteInt32("x", 1));
        EXPECT_FALSE(object.RemoveValue("x"));
        // Clear must cope with an object that has no root element, since a failed load leaves it
        // that way.
        object.Clear();
        EXPECT_EQ(object.GetRootName(), nullptr);
    }
    EXPECT_FALSE(object.LoadFromString(nullptr));
}

// A document loads whole or not at all, from a string or a file: content past
// the root that the library would stop at or skip fails the load with a
// reason, so nothing loaded in part is saved back shorter or copied empty.
TEST(XmlDataObjectTest, ContentAfterTheRootFailsTheLoadWithAReason)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    struct SCase
    {
        std::string text;
        bool loads;
    };
    // A large state, as a plug-in with many stored values saves it.
    std::string values;
    // Each element takes 5 bytes, which makes 500,000 bytes of content, used both inside the root
    // and behind it.
    for (int i = 0; i < 100000; ++i)
        values += "<v" + std::to_string(i % 7) + "/>";
    const SCase cases[] = {
        {"<state a=\"1\">" + values + "</state>\n", true},
        {"<state a=\"1\">" + values + "</state></state>" + values, false},
        {"<state a=\"1\"/>tail</oops><more b=\"2\"/>", false},
        {"<state a=\"1\"/></oops>", false},
        {"<state a=\"1\"></state></state>", false},
        {"<state a=\"1\"/>tail", false},
        {"<state a=\"1\"/><more b=\"2\"/>", false},
        {"<state a=\"1\"/><!DOCTYPE x>", false},
        {"<?xml version=\"1.0\"?>\n<state a=\"1\"/>\n", true},
        {"<state a=\"1\"/> \t\r\n<!-- saved -->\n", true},
        // A document that holds the end mark's own name before a stray end tag.
        {"<state a=\"1\"><b/></state><orrin.end-of-text/></x><c>lost</c>", false},
        {"<state a=\"1\"/>\n<orrin.end-of-text/></x>\n<c>lost</c>", false},
        {"<state a=\"1\"/>\r<orrin.end-of-text/>\r</x><c>lost</c>", false},
        {"<state a=\"1\"><orrin.end-of-text/></state>", true},
        {"<state a=\"1\"/><!-- <orrin.end-of-text/> -->", true},
        {"<state a=\"1\">\r\n<![CDATA[\n\n]]>\n<!-- \n -->\n<b c=\"\n\n\"/></state>\n", true},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.text.substr(0, 60));
        // Both loaders get the same bytes and must reach the same verdict; the file is overwritten
        // for each case.
        const std::string path = folder.WriteFile("state.xml", test.text);
        CXmlDataObject fromText("Other", 0);
        CXmlDataObject fromFile("Other", 0);
        EXPECT_EQ(fromText.LoadFromString(test.text.c_str()), test.loads);
        EXPECT_EQ(fromFile.LoadFromFile(path.c_str()), test.loads);
        for (const CXmlDataObject* object : {&fromText, &fromFile})
        {
            EXPECT_EQ(*object->GetLoadError() == '\0', test.loads) << object->GetLoadError();
            int32_t value = 0;
            // Reading goes through a copy, so that copying a document that failed to load is
            // covered as well. Such a copy must not yield a value, and value stays 0.
            EXPECT_EQ(CXmlDataObject(*object).ReadInt32("a", value), test.loads);
            EXPECT_EQ(value, test.loads ? 1 : 0);
        }
    }
}

// A document cut short or followed by what the library would skip is refused
// for the reason that applies: the end of the text is found by where the
// parse stopped, never by a name a document may hold itself.
TEST(XmlDataObjectTest, ARefusedDocumentSaysWhyItIsRefused)
{
    struct SCase
    {
        std::string text;
        const char* reason;
    };
    // The texts with a NUL byte need an explicit length, because a C string would end at that
    // byte: the first is 4 + 1 + 11 = 16 bytes long.
    const SCase cases[] = {
        {"<a><b/></a><orrin.end-of-text/></x><c>lost</c>", "an end tag closes no element"},
        {"<a/></x>", "an end tag closes no element"},
        {std::string("<a/>\0<c>lost</c>", 16), "a NUL byte"},
        {std::string("<a/>\0\0\0\0", 8), "a NUL byte"},
        {std::string("<a>\0</a>", 8), "a NUL byte"},
        {"<a/><!DOCTYPE x ", "not closed"},
        {"<a/><!DOCTYPE x>", "content after the root element"},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.text);
        CXmlDataObject object("Root");
        EXPECT_FALSE(object.LoadFromString(test.text.data(), test.text.size()));
        // A search for the key phrase leaves the rest of the message free to change.
        EXPECT_NE(std::string(object.GetLoadError()).find(test.reason), std::string::npos) << object.GetLoadError();
    }
    // A C string's own terminator counted in the length is no text after it.
    CXmlDataObject terminated("Root");
    // Four characters plus the terminator make 5. One final NUL is accepted, whereas the four in
    // the table are refused.
    EXPECT_TRUE(terminated.LoadFromString("<a/>", 5));
}

TEST(XmlDataObjectTest, FilesAreIndentedAndReadBack)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    CXmlDataObject object("GlobalSettings", 0);
    CLambdaObject nested;
    nested.write = [](IWriteDataStream& stream) { return stream.WriteString("skin", "default.xml"); };
    object.WriteObject("gui", nested);
    object.WriteDouble("rate", 30.0);
    const std::string path = folder / "settings.xml";
    ASSERT_TRUE(object.SaveToFile(path.c_str()));
    const std::string content = CScopedTempDirectory::ReadFile(path);
    // A result of 0 from rfind with start position 0 means that the file begins with the
    // declaration.
    EXPECT_EQ(content.rfind(kDeclaration, 0), 0u);
    EXPECT_NE(content.find("\n"), std::string::npos);

    CXmlDataObject loaded("Other", 0);
    ASSERT_TRUE(loaded.LoadFromFile(path.c_str()));
    EXPECT_STREQ(loaded.GetRootName(), "GlobalSettings");
    std::string skin;
    nested.read = [&](const IReadDataStream& stream) {
        skin = ReadText(stream, "skin");
        return true;
    };
    EXPECT_TRUE(loaded.ReadObject("gui", nested));
    EXPECT_EQ(skin, "default.xml");

    // A file that cannot be opened empties the object too: the root loaded before is gone.
    EXPECT_FALSE(loaded.LoadFromFile((folder / "missing.xml").c_str()));
    EXPECT_EQ(loaded.GetRootName(), nullptr);
    EXPECT_FALSE(object.SaveToFile((folder / "no/such/dir.xml").c_str()));
}

TEST(XmlDataObjectTest, AReplacingSaveLeavesOnlyTheNewFileOrTheOldOne)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder / "state.xml";
    CXmlDataObject first("Global", 0);
    first.WriteInt32("value", 1);
    ASSERT_TRUE(first.SaveToFile(path.c_str()));
    CXmlDataObject second("Global", 0);
    second.WriteInt32("value", 2);
    ASSERT_TRUE(second.SaveToFile(path.c_str()));
    CXmlDataObject loaded("Global", 0);
    ASSERT_TRUE(loaded.LoadFromFile(path.c_str()));
    int32_t value = 0;
    EXPECT_TRUE(loaded.ReadInt32("value", value));
    EXPECT_EQ(value, 2);

    // A target that cannot be replaced stays as it was, with nothing beside it.
    const std::string blocked = folder.MakeDirectory("blocked");
    // A refusal leaves the system's reason in errno.
    for (const auto& [target, error] : {std::pair{blocked, EISDIR}, {folder / "no/such/dir.xml", ENOENT}})
    {
        // Successful calls need not clear errno, so a value left from earlier could otherwise pass
        // for the reason of this failure. A directory as the target gives EISDIR, a missing parent
        // directory ENOENT.
        errno = 0;
        EXPECT_FALSE(second.SaveToFile(target.c_str())) << target;
        EXPECT_EQ(errno, error) << target;
    }
    EXPECT_FALSE(second.SaveToFile(nullptr));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted first. Comparing the full
    // list also shows that no temporary file was left behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blocked", "state.xml"}));
}

TEST(XmlDataObjectTest, NestedStreamsShareContextAndPartialFlag)
{
    CNamedAttributes context;
    context.SetValue("ApplicativeContext", "Preset");
    CXmlDataObject object("Preset", 0);
    object.SetContext(&context);

    // Counts the streams that hand out the context set on the document: one in outer and one in
    // inner, so 2 is expected.
    int checked = 0;
    CLambdaObject inner;
    inner.write = [&](IWriteDataStream& stream) {
        checked += stream.GetContext() == &context;
        return true;
    };
    CLambdaObject outer;
    outer.write = [&](IWriteDataStream& stream) {
        checked += stream.GetContext() == &context;
        return stream.WriteObject("inner", inner);
    };
    EXPECT_TRUE(object.WriteObject("outer", outer));
    EXPECT_EQ(checked, 2);

    // A failing object still leaves its element in place.
    CLambdaObject failing;
    failing.write = [](IWriteDataStream& stream) {
        stream.WriteInt32("partial", 1);
        return false;
    };
    EXPECT_FALSE(object.WriteObject("failed", failing));
    EXPECT_TRUE(object.HasValue("failed"));

    // The view gets its context and flag as arguments, and both must reach the nested stream that
    // ReadObject creates.
    CXmlBaseDataObject partial(object.GetElement(), 0, &context, true);
    bool sawPartial = false;
    CLambdaObject reader;
    reader.read = [&](const IReadDataStream& stream) {
        sawPartial = stream.IsPartialData() && stream.GetContext() == &context;
        return true;
    };
    EXPECT_TRUE(partial.ReadObject("outer", reader));
    EXPECT_TRUE(sawPartial);

    const CXmlDataObject copy(object);
    EXPECT_EQ(copy.GetContext(), &context);
    EXPECT_EQ(Saved(copy), Saved(object));
    // The copy shares the context pointer but has its own elements, so changing one document does
    // not affect the other.
    EXPECT_NE(copy.GetElement(), object.GetElement());
}

TEST(XmlDataObjectTest, EveryModeBehavesAsANameToValueMap)
{
    // Random writes, removals and clears against a std::map model, over enough
    // names that the element indexes them; values stay in the order of their
    // last write, attributes before child elements. The values live in the
    // document's root, or in a nested object written and read through
    // WriteObject and ReadObject (whose elements are indexed).
    constexpr int kNames = 40;
    for (int mode = 0; mode < 3; ++mode)
        for (bool inNested : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (inNested ? " nested" : " root"));
            // Seeding by mode makes a run repeatable, and the root and nested variants of a mode
            // replay the same sequence.
            std::mt19937 random(1000 + mode);
            CXmlDataObject document("Root", mode);
            std::map<std::string, std::string> model; // "i:<n>", "s:<text>" or "o:<n>"
            // Holds the names in the order of their last write; the map sorts by name and cannot
            // tell this.
            std::vector<std::string> order;
            CLambdaObject nested;
            int nestedValue = 0;
            nested.write = [&](IWriteDataStream& stream) { return stream.WriteInt32("n", nestedValue); };
            const auto edit = [&](CXmlBaseDataObject& object) {
                for (int step = 0; step < 2000; ++step)
                {
                    const std::string name = "v" + std::to_string(random() % kNames);
                    const int value = static_cast<int>(random() % 1000);
                    // A clear comes up in about one of 200 steps, roughly ten times in a run,
                    // which leaves time for many names to collect in between.
                    if (random() % 200 == 0)
                    {
                        object.Clear();
                        model.clear();
                        order.clear();
                        continue;
                    }
                    // The name leaves its place before the operation is chosen. A write appends it
                    // at the end again, while a removal skips that push_back through continue,
                    // which goes on with the for loop and not the switch.
                    std::erase(order, name);
                    switch (random() % 4)
                    {
                    case 0:
                        object.WriteInt32(name.c_str(), value);
                        model[name] = "i:" + std::to_string(value);
                        break;
                    case 1:
                        object.WriteString(name.c_str(), ("s" + std::to_string(value)).c_str());
                        model[name] = "s:s" + std::to_string(value);
                        break;
                    case 2:
                        // The nested lambda reads nestedValue when WriteObject calls it, so it has
                        // to be set first.
                        nestedValue = value;
                        object.WriteObject(name.c_str(), nested);
                        model[name] = "o:" + std::to_string(value);
                        break;
                    default:
                        object.RemoveValue(name.c_str());
                        model.erase(name);
                        continue;
                    }
                    order.push_back(name);
                }
                return true;
            };
            CLambdaObject holder;
            // The cast gives access to the concrete object that edit expects; a stream of another
            // class would raise std::bad_cast and fail the test.
            holder.write = [&](IWriteDataStream& stream) { return edit(dynamic_cast<CXmlBaseDataObject&>(stream)); };
            if (inNested)
                ASSERT_TRUE(document.WriteObject("Nested", holder));
            else
                edit(document);

            // Mode 0 holds all but objects as attributes, the other modes hold
            // every value as a child element.
            std::vector<std::string> expectedOrder;
            // Two passes build the order: first the values stored as attributes, then those stored
            // as elements. In mode 0, "i:5" falls into the first pass and "o:5" into the second;
            // in modes 1 and 2 the first pass matches nothing.
            for (bool attributes : {true, false})
                for (const std::string& name : order)
                    if ((mode == 0 && model[name][0] != 'o') == attributes)
                        expectedOrder.push_back(name);
            const auto* element = document.GetElement();
            if (inNested)
                element = element->FirstChildElement();
            std::vector<std::string> written;
            // (A typed nested object's element names it in an attribute.)
            for (const auto* a = element->FirstAttribute(); a && !(inNested && mode == 2); a = a->Next())
                written.emplace_back(a->Name());
            for (const auto* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
                written.emplace_back(mode == 2 ? c->Attribute("name") : c->Name());
            EXPECT_EQ(written, expectedOrder);

            const auto check = [&](const CXmlBaseDataObject& read) {
                // The loop runs over all 40 names, not over the model, so a removed value that can
                // still be found fails the test.
                for (int k = 0; k < kNames; ++k)
                {
                    const std::string name = "v" + std::to_string(k);
                    const auto it = model.find(name);
                    EXPECT_EQ(read.HasValue(name.c_str()), it != model.end()) << name;
                    if (it == model.end())
                        continue;
                    const std::string& expected = it->second;
                    if (expected[0] == 'o')
                    {
                        int32_t n = -1;
                        CLambdaObject reader;
                        reader.read = [&](const IReadDataStream& stream) { return stream.ReadInt32("n", n); };
                        EXPECT_TRUE(read.ReadObject(name.c_str(), reader));
                        EXPECT_EQ("o:" + std::to_string(n), expected) << name;
                    }
                    else if (expected[0] == 'i')
                    {
                        int32_t n = -1;
                        EXPECT_TRUE(read.ReadInt32(name.c_str(), n));
                        EXPECT_EQ("i:" + std::to_string(n), expected) << name;
                    }
                    else
                        EXPECT_EQ("s:" + ReadText(read, name.c_str()), expected) << name;
                }
                return true;
            };
            CLambdaObject reader;
            reader.read = [&](const IReadDataStream& stream) {
                return check(dynamic_cast<const CXmlBaseDataObject&>(stream));
            };
            CXmlDataObject reloaded("Root", mode);
            ASSERT_TRUE(reloaded.LoadFromString(Saved(document).c_str()));
            // The live document and one rebuilt from its saved text must give the same answers.
            for (const CXmlDataObject* read : {&document, &reloaded})
            {
                if (inNested)
                    EXPECT_TRUE(read->ReadObject("Nested", reader));
                else
                    check(*read);
            }
        }
}

TEST(XmlDataObjectTest, ANestedObjectSeesItsElementChangedElsewhere)
{
    // A value's own code writes and reads many values through the nested
    // object, then changes the element behind it (directly or through another
    // object on it), then goes on writing and reading. The document's root,
    // whose element is never indexed, is the reference for every case.
    using Edit = std::function<void(tinyxml2::XMLElement&)>;
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"last removed", [](tinyxml2::XMLElement& e) { e.DeleteAttribute("v39"); }},
        {"first removed", [](tinyxml2::XMLElement& e) { e.DeleteAttribute("v0"); }},
        {"added", [](tinyxml2::XMLElement& e) { e.SetAttribute("x", "1"); }},
        {"last removed and added again",
         [](tinyxml2::XMLElement& e) {
             // v39 was the last attribute, so removing and adding it gives the same count and the
             // same order as before. The attribute itself and its value are new, a change that
             // counts or positions alone would not reveal.
             e.DeleteAttribute("v39");
             e.SetAttribute("v39", "-1");
         }},
        {"all removed", [](tinyxml2::XMLElement& e) { CXmlBaseDataObject(&e, 0).Clear(); }},
        {"through another object",
         [](tinyxml2::XMLElement& e) {
             // The edit goes through a second object that is separate from the first: v39
             // disappears, v3 moves to the end with the value -3, and y is new.
             CXmlBaseDataObject other(&e, 0);
             other.RemoveValue("v39");
             other.WriteInt32("v3", -3);
             other.WriteInt32("y", 2);
         }},
    };
    // Lists name and value in document order, so that a comparison also detects attributes that
    // ended up in different places.
    const auto attributes = [](const tinyxml2::XMLElement& element) {
        std::vector<std::string> list;
        for (const auto* a = element.FirstAttribute(); a; a = a->Next())
            list.push_back(std::string(a->Name()) + "=" + a->Value());
        return list;
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.first);
        const Edit& change = edit.second;
        std::vector<std::string> reads[2];
        // The sequence is run once on the document root and once inside a nested object, and the
        // logged reads and the final attributes have to agree. Running the same lambda for both
        // keeps the steps identical.
        const auto use = [&](IWriteDataStream& stream, std::vector<std::string>& read) {
            auto& object = dynamic_cast<CXmlBaseDataObject&>(stream);
            const auto readAll = [&] {
                // The names v40 to v45 do not exist until the later writes, so the first two
                // passes log them as "-" and also cover lookups that fail.
                for (int i = 0; i < 46; ++i)
                {
                    int32_t value = -100;
                    const std::string name = "v" + std::to_string(i);
                    read.push_back(name + (object.ReadInt32(name.c_str(), value) ? std::to_string(value) : "-"));
                }
            };
            for (int i = 0; i < 40; ++i)
                object.WriteInt32(("v" + std::to_string(i)).c_str(), i);
            readAll();
            change(*object.GetElement());
            readAll();
            // The range mixes replacing and adding: v39 may have been removed by the edit, while
            // v40 to v45 are new in each case.
            for (int i = 38; i < 46; ++i)
                object.WriteInt32(("v" + std::to_string(i)).c_str(), 100 + i);
            object.RemoveValue("v20");
            readAll();
            return true;
        };
        CXmlDataObject reference("Root");
        use(reference, reads[0]);
        CXmlDataObject document("Root");
        CLambdaObject value;
        value.write = [&](IWriteDataStream& stream) { return use(stream, reads[1]); };
        ASSERT_TRUE(document.WriteObject("Nested", value));
        EXPECT_EQ(attributes(*document.GetElement()->FirstChildElement()), attributes(*reference.GetElement()));
        EXPECT_EQ(reads[1], reads[0]);

        // Reading: the values are read, changed behind the reader, read again.
        std::vector<std::string> seen[2];
        for (int i = 0; i < 2; ++i)
        {
            CXmlDataObject loaded("Root");
            ASSERT_TRUE(loaded.LoadFromString(Saved(reference).c_str()));
            CLambdaObject reader;
            reader.read = [&](const IReadDataStream& stream) {
                const auto& object = dynamic_cast<const CXmlBaseDataObject&>(stream);
                for (int pass = 0; pass < 2; ++pass)
                {
                    for (int k = 0; k < 46; ++k)
                    {
                        int32_t v = -100;
                        const std::string name = "v" + std::to_string(k);
                        // A trailing "+" records what HasValue says, so a disagreement between the
                        // two lookups is visible too. For example, v5 holding 5 is logged as
                        // "v55+", and a missing v5 as "v5-".
                        seen[i].push_back(name + (object.ReadInt32(name.c_str(), v) ? std::to_string(v) : "-") +
                                          (object.HasValue(name.c_str()) ? "+" : ""));
                    }
                    // The change comes between the passes, when the reader has already looked up
                    // every name once; the second pass must see the element as it is now.
                    if (pass == 0)
                        change(*object.GetElement());
                }
                return true;
            };
            if (i == 0)
                reader.DeSerialize(loaded);
            else
            {
                CXmlDataObject outer("Root");
                // The declaration is cut off so that the saved root can stand inside another
                // element. Both elements are called Root, and ReadObject finds the inner one as a
                // value of the outer.
                ASSERT_TRUE(outer.LoadFromString(("<Root>" + Saved(reference).substr(std::strlen(kDeclaration)) +
                                                  "</Root>")
                                                     .c_str()));
                EXPECT_TRUE(outer.ReadObject("Root", reader));
            }
        }
        EXPECT_EQ(seen[1], seen[0]);
    }
}

TEST(XmlDataObjectTest, ElementsWithManyAttributesLoadAsTheLibraryParsesThem)
{
    // Elements with many attributes are parsed in pieces; the document must be
    // the one the library builds from the same text, or refused as it is.
    std::string many;
    // Builds attributes a0 to a299, each with its number as the value, so a lost or shifted
    // attribute shows up in the comparison.
    for (int i = 0; i < 300; ++i)
        many += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    // Collects forms that are easy to cut in the wrong place: character references including an
    // unknown one, both quote styles, line breaks inside a value, spaces around the equals sign,
    // angle brackets in a value, and two attributes with nothing between them.
    const std::string odd = " e=\"&amp;&lt;&#x41;&#66;&unknown;\" q='say \"hi\"' \r\n n=\"line\r\nnext\rlast\"w = 'x'"
                            "v=\"<>\" u=\"\xc3\xa9\" _:-.9=\"1\"";
    const std::vector<std::pair<std::string, bool>> texts = {
        {"<R" + many + "/>", true},
        {"<R" + many + odd + " >text</R>", true},
        {"<?xml version=\"1.0\"?>\n<!-- <C" + many + "/> -->\n<R><![CDATA[<D" + many + "/>]]><!DOCTYPE x><S" + many +
             ">\n<T" + many + "/>\n</S>\n<U line=\"1\"/></R>",
         true},
        {"\xef\xbb\xbf<R" + many + ">< S" + many + "/></R >", true},
        {"<R" + many + std::string("/>\0", 3), true},
        {"<R" + many + " a5=\"again\"/>", false},
        {"<R" + many + " 1a=\"x\"/>", false},
        {"<R" + many + " a=x/>", false},
        {"<R" + many, false},
        {"<R" + many + "></Q>", false},
    };
    for (const auto& [text, loads] : texts)
    {
        SCOPED_TRACE(text.substr(0, 20));
        // These settings decode entities and keep white space; with others, the nodes and texts
        // compared below could differ for reasons unrelated to parsing in pieces.
        tinyxml2::XMLDocument library(true, tinyxml2::PRESERVE_WHITESPACE);
        // The expected result is checked against tinyxml2 first, so the table records what the
        // library does and a change in its behaviour is noticed here.
        ASSERT_EQ(library.Parse(text.c_str(), text.size()) == tinyxml2::XML_SUCCESS, loads);
        CXmlDataObject object("Root");
        ASSERT_EQ(object.LoadFromString(text.c_str(), text.size()), loads);
        if (!loads)
            continue;
        // The same elements, attributes (decoded values) and line numbers.
        std::string expected;
        std::string loaded;
        for (auto [document, out] : {std::pair{&library, &expected}, std::pair{object.GetElement()->GetDocument(), &loaded}})
        {
            // Walks the tree in document order without recursion: to the first child if there is
            // one, otherwise up until a node has a next sibling. The document node has neither
            // sibling nor parent, which ends the loop.
            for (const tinyxml2::XMLNode* node = document->FirstChild(); node;)
            {
                if (const auto* element = node->ToElement())
                {
                    *out += std::string("<") + element->Name() + "@" + std::to_string(element->GetLineNum());
                    for (const auto* a = element->FirstAttribute(); a; a = a->Next())
                        *out += std::string(" ") + a->Name() + "=[" + a->Value() + "]@" + std::to_string(a->GetLineNum());
                    *out += "\n";
                }
                else
                    *out += std::string("#") + (node->Value() ? node->Value() : "") + "\n";
                if (node->FirstChild())
                    node = node->FirstChild();
                else
                {
                    while (node && !node->NextSibling())
                        node = node->Parent();
                    node = node ? node->NextSibling() : nullptr;
                }
            }
        }
        EXPECT_EQ(loaded, expected);
        // The compact output of the library serves as the reference text. A document loaded
        // without a declaration is therefore expected to be saved without one.
        tinyxml2::XMLPrinter printer(nullptr, true);
        library.Print(&printer);
        EXPECT_EQ(Saved(object), printer.CStr());
    }
}
