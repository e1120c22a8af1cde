/*
 * Covers the helpers that read typed values out of a CNamedAttributes set, build paths from them,
 * expand delimited variable references and copy prefixed entries. The tests build their sets with
 * Attributes, call a helper and compare the outcome with a table or literal. Typed reads take a
 * default for absent or unreadable text, and expansion looks names up in a separate resolver set.
 * Path strings handed back as char* pass through Take, which frees them.
 */
#include "core/containers/named_attribute_functions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/core/comma_locale.h"

using namespace Orrin::Containers;
using Orrin::Core::CCharString;
using Orrin::Core::CColor;

namespace {

CNamedAttributes Attributes(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    CNamedAttributes attributes;
    // A null value is stored as a present attribute without text, which differs from a missing
    // name: GetCount still includes it.
    for (const auto& [name, value] : pairs)
        attributes.SetValue(name, value);
    return attributes;
}

std::string Take(char* text)
{
    std::unique_ptr<char[]> owned(text);
    return owned ? std::string(owned.get()) : std::string("<null>");
}

} // namespace

TEST(NamedAttributeFunctionsTest, IntegerReads)
{
    struct Case
    {
        const char* text;
        int loose;
        int strict;
    };
    // The default -7 is no case's parsed value, so it stands for a refused or absent one. Loose
    // reading stops at the first character that does not fit, giving 12 for 12px and 1 for 1.9;
    // strict reading refuses both. The words true and false count as 1 and 0, but TRUE is refused.
    const Case cases[] = {
        {"12", 12, 12},   {"12px", 12, -7},  {" 12", 12, 12},   {"-3", -3, -3}, {"true", 1, 1},
        {"false", 0, 0},  {"TRUE", -7, -7},  {"", -7, -7},      {"px", -7, -7}, {"1.9", 1, -7},
        {nullptr, -7, -7},
    };
    for (const Case& c : cases)
    {
        const CNamedAttributes attributes = c.text ? Attributes({{"v", c.text}}) : Attributes({});
        EXPECT_EQ(GetIntAttribute(attributes, "v", -7), c.loose) << (c.text ? c.text : "absent");
        EXPECT_EQ(GetStrictIntAttribute(attributes, "v", -7), c.strict) << (c.text ? c.text : "absent");
    }
}

TEST(NamedAttributeFunctionsTest, RealReadsIgnoreTheThreadsLocale)
{
    // Must stay in scope until the last read; its destructor restores the thread's locale, also
    // when the test is skipped.
    const Orrin::Testing::CCommaLocaleScope comma;
    if (!comma.IsActive())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    struct Case
    {
        const char* text;
        double loose;
        double strict;
    };
    // Under this locale a locale-aware parser would read 0,5 as one half and stop 0.5 at the dot.
    // Here the comma ends the number instead: loose gives 0, strict the default.
    const Case cases[] = {
        {"0.5", 0.5, 0.5}, {"1.5e3", 1500.0, 1500.0}, {"2.5db", 2.5, -1.0}, {"0,5", 0.0, -1.0},
        {"true", 1.0, 1.0}, {"false", 0.0, 0.0},       {"abc", -1.0, -1.0},
    };
    for (const Case& c : cases)
    {
        const CNamedAttributes attributes = Attributes({{"v", c.text}});
        EXPECT_DOUBLE_EQ(GetDoubleAttribute(attributes, "v", -1.0), c.loose) << c.text;
        EXPECT_DOUBLE_EQ(GetStrictDoubleAttribute(attributes, "v", -1.0), c.strict) << c.text;
        EXPECT_FLOAT_EQ(GetFloatAttribute(attributes, "v", -1.0f), static_cast<float>(c.loose)) << c.text;
    }
}

TEST(NamedAttributeFunctionsTest, BooleansEqualityAndColours)
{
    const CNamedAttributes attributes = Attributes(
        {{"t", "true"}, {"one", "1"}, {"f", "false"}, {"zero", "0"}, {"c", "#ff8000"}, {"bare", "ff8000"}, {"n", nullptr}});
    EXPECT_TRUE(IsAttributeTrue(attributes, "t"));
    EXPECT_TRUE(IsAttributeTrue(attributes, "one"));
    EXPECT_FALSE(IsAttributeTrue(attributes, "f"));
    EXPECT_FALSE(IsAttributeTrue(attributes, "missing"));
    EXPECT_TRUE(IsAttributeFalse(attributes, "f"));
    EXPECT_TRUE(IsAttributeFalse(attributes, "zero"));
    // A missing attribute is neither true nor false, so one query is not the negation of the
    // other.
    EXPECT_FALSE(IsAttributeFalse(attributes, "missing"));
    EXPECT_TRUE(AttributeEquals(attributes, "t", "true"));
    EXPECT_FALSE(AttributeEquals(attributes, "t", "True"));
    // Null matches both a missing attribute and one stored with a null value.
    EXPECT_TRUE(AttributeEquals(attributes, "missing", nullptr));
    EXPECT_TRUE(AttributeEquals(attributes, "n", nullptr));

    const CColor fallback(1, 2, 3);
    EXPECT_EQ(GetColorAttribute(attributes, "c", fallback), CColor(255, 128, 0));
    EXPECT_EQ(GetColorAttribute(attributes, "bare", fallback), fallback);
    EXPECT_EQ(GetColorAttribute(attributes, "missing", fallback), fallback);
}

TEST(NamedAttributeFunctionsTest, PathAttributes)
{
    // The relative value holds backslashes, which act as separators; single-dot segments are
    // dropped, a double dot removes the segment before it, and repeated slashes merge. An absolute
    // value ignores the base.
    const CNamedAttributes attributes =
        Attributes({{"rel", "sub\\.\\file.png"}, {"abs", "/abs//x/../file.png"}, {"up", "../file.png"}});
    EXPECT_EQ(Take(GetPathAttribute(attributes, "rel", "/skins/main/")), "/skins/main/sub/file.png");
    EXPECT_EQ(Take(GetPathAttribute(attributes, "abs", "/skins/main")), "/abs/file.png");
    EXPECT_EQ(Take(GetPathAttribute(attributes, "up", "/skins/main")), "/skins/file.png");
    EXPECT_EQ(Take(GetPathAttribute(attributes, "missing", "/skins")), "<null>");
}

TEST(NamedAttributeFunctionsTest, ExpandVariablesWithTheCallersDelimiter)
{
    const CNamedAttributes resolver = Attributes({{"a", "A"}, {"b", "B"}, {"x", "base"}, {"empty", ""}});
    struct Case
    {
        const char* text;
        char delimiter;
        bool expanded;
        const char* result;
    };
    // An unresolved name stays in the text, and its closing delimiter may open the next reference:
    // in %q%a% the q is unknown, so %q is kept and %a% becomes A. A found but empty value still
    // counts as an expansion.
    const Case cases[] = {
        {"%a%%b%", '%', true, "AB"},
        {"$x$/y", '$', true, "base/y"},
        {"pre %a% mid %b% post", '%', true, "pre A mid B post"},
        {"%unknown%", '%', false, "%unknown%"},
        {"%unknown%%a%", '%', true, "%unknown%A"},
        // The delimiter closing a replaced reference also opens the next candidate.
        {"%a%b%", '%', true, "AB"},
        {"%x%a%", '%', true, "baseA"},
        {"%q%a%", '%', true, "%qA"},
        {"%a", '%', false, "%a"},
        {"no delimiter", '%', false, "no delimiter"},
        {"50%", '%', false, "50%"},
        {"[%empty%]", '%', true, "[]"},
        {"%a%", '$', false, "%a%"},
        {"", '%', false, ""},
    };
    for (const Case& c : cases)
    {
        CCharString text(c.text);
        EXPECT_EQ(ExpandVariables(resolver, text, c.delimiter), c.expanded) << c.text;
        EXPECT_STREQ(text.GetString(), c.result) << c.text;
    }
}

TEST(NamedAttributeFunctionsTest, ExpandVariablesInAttributesWritesChangedValuesBack)
{
    const CNamedAttributes resolver = Attributes({{"dir", "/skins"}, {"w", "40"}});
    CNamedAttributes attributes =
        Attributes({{"image", "$dir$/knob.png"}, {"width", "$w$"}, {"plain", "text"}, {"none", nullptr}});
    EXPECT_TRUE(ExpandVariablesInAttributes(resolver, attributes, '$'));
    EXPECT_STREQ(attributes.GetValue("image"), "/skins/knob.png");
    EXPECT_STREQ(attributes.GetValue("width"), "40");
    EXPECT_STREQ(attributes.GetValue("plain"), "text");
    EXPECT_EQ(attributes.GetValue("none"), nullptr);
    EXPECT_EQ(attributes.GetCount(), 4);
    EXPECT_FALSE(ExpandVariablesInAttributes(resolver, attributes, '$'));
}

TEST(NamedAttributeFunctionsTest, AnExpansionWithinAnAllowanceIsMadeAndChargedAndOneBeyondItIsNot)
{
    const CNamedAttributes resolver = Attributes({{"e", ""}, {"v", "abc"}});
    const std::string x100(100, 'x');
    struct Case
    {
        std::string text;
        bool made;
        bool tooLong;
        // Taken from an allowance of 100: what was looked up or made.
        size_t charged;
    };
    // One lookup is charged 16. A result that is made is charged its own length, 97 or 100, and
    // one that would exceed 100 costs just the lookup. Seven delimiters enclose six names, 6 * 16
    // = 96, which fits; eight enclose seven, 112, so the text is turned down with nothing taken.
    const Case cases[] = {
        {"$e$" + x100.substr(3), true, false, 97},
        {"$e$" + x100, true, false, 100},
        // An empty value before a tail longer than the allowance.
        {"$e$" + x100 + "x", false, true, 16},
        {"$e$" + std::string(1000, 'x'), false, true, 16},
        {"$v$" + std::string(1000, 'x'), false, true, 16},
        // Names cost at least kNameLookupBytes each to look up.
        {std::string(7, '$'), false, false, 96},
        {std::string(8, '$'), false, true, 0},
    };
    for (const Case& c : cases)
    {
        bool tooLong = false;
        CCharString text(c.text.c_str());
        EXPECT_EQ(ExpandVariables(resolver, text, '$', 100, &tooLong), c.made) << c.text;
        EXPECT_EQ(tooLong, c.tooLong) << c.text;
        EXPECT_LE(static_cast<size_t>(text.GetLength()), c.made ? size_t{100} : c.text.size()) << c.text;

        CNamedAttributes attributes = Attributes({{"w", c.text.c_str()}});
        size_t allowance = 100;
        tooLong = false;
        EXPECT_EQ(ExpandVariablesInAttributes(resolver, attributes, '$', &allowance, &tooLong), c.made) << c.text;
        EXPECT_EQ(100 - allowance, c.charged) << c.text;
        // The expansions that are made replace $e$ by nothing, hence three characters fewer; a
        // refused text is left whole.
        EXPECT_EQ(std::string(attributes.GetValue("w")).size(), c.made ? c.text.size() - 3 : c.text.size()) << c.text;
    }
}

TEST(NamedAttributeFunctionsTest, CopyPrefixedAttributes)
{
    const CNamedAttributes source = Attributes({{"knob.size", "10"}, {"size", "20"}, {"knob.", "bare"}, {"knob.n", nullptr}});
    CNamedAttributes target;
    CopyPrefixedAttributes(source, target, "knob.");
    // GetValue gives null for a missing name too, so this count is what proves that knob.n was
    // copied.
    EXPECT_EQ(target.GetCount(), 3);
    EXPECT_STREQ(target.GetValue("size"), "10");
    EXPECT_STREQ(target.GetValue(""), "bare");
    EXPECT_EQ(target.GetValue("n"), nullptr);

    for (const char* prefix : {"", static_cast<const char*>(nullptr)})
    {
        CNamedAttributes all;
        CopyPrefixedAttributes(source, all, prefix);
        EXPECT_EQ(all.GetCount(), 4);
        EXPECT_STREQ(all.GetValue("knob.size"), "10");
    }

    // Copying a set into itself with a prefix adds the stripped names.
    CNamedAttributes self = Attributes({{"p.a", "1"}});
    // Source and target are the same set, so adding names must not disturb the reading of the
    // existing ones.
    CopyPrefixedAttributes(self, self, "p.");
    EXPECT_STREQ(self.GetValue("a"), "1");
    EXPECT_STREQ(self.GetValue("p.a"), "1");
}
