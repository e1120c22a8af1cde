#include "core/text/xml_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <random>
#include <string>

using namespace Orrin::Core;

namespace {

std::string Take(char* text)
{
    std::unique_ptr<char[]> owned(text);
    return owned ? std::string(owned.get()) : std::string("<null>");
}

// True when the text holds a numeric reference the unescaping would convert
// ("&#", optional "x", digits of the base, ";").
bool HoldsCompleteReference(const std::string& text)
{
    for (size_t at = text.find("&#"); at != std::string::npos; at = text.find("&#", at + 1))
    {
        size_t i = at + 2;
        const bool hex = i < text.size() && text[i] == 'x';
        if (hex)
            ++i;
        while (i < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                                       : std::isdigit(static_cast<unsigned char>(text[i]))))
            ++i;
        if (i < text.size() && text[i] == ';')
            return true;
    }
    return false;
}

} // namespace

TEST(XmlTextTest, EscapesMarkupAndControlBytes)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a<b", "a&lt;b"},
        {"& x", "&amp; x"},
        {"\"'>", "&quot;&apos;&gt;"},
        {"\t\n", "&#x09;&#x0A;"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        // A complete hexadecimal reference is already escaped text.
        {"&#x4A;", "&#x4A;"},
        {"a&#x4a;&#xff;b", "a&#x4a;&#xff;b"},
        // A decimal reference is not kept: its "&" is escaped.
        {"&#65;", "&amp;#65;"},
        // Incomplete references are escaped so they survive unescaping intact.
        {"&#x4", "&amp;#x4"},
        {"&#x4 rest", "&amp;#x4 rest"},
        {"&#x;", "&amp;#x;"},
        {"&#xZZ;", "&amp;#xZZ;"},
        {"&#x", "&amp;#x"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Take(EscapeXMLText(c.in)), c.out) << (c.in ? c.in : "null");
}

TEST(XmlTextTest, UnescapesReferences)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a &lt; b", "a < b"},
        {"&amp;&gt;&quot;&apos;", "&>\"'"},
        {"&#65;&#x42;", "AB"},
        {"&#x4a;&#X;", "J"},     // upper-case X is not the hex marker
        {"&#321;", "A"},          // 321 modulo 256
        {"AT&T", "AT&T"},
        {"a&#", "a&#"},
        {"x&#zz;y", "x"},         // a bad digit ends the conversion
        {"x&#x4", "x"},           // no ";"
        {"x&#x", "x"},            // nothing after "&#x"
        {"x&#;y", "x"},           // byte 0 ends the text
        {"&#zz;", "<null>"},      // malformed at the very start
        {"", "<null>"},
        {nullptr, "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Take(UnescapeXMLText(c.in)), c.out) << (c.in ? c.in : "null");
}

TEST(XmlTextTest, EscapeThenUnescapeGivesBackTextsWithoutReferences)
{
    // Texts built from the characters that matter, "&", "#", "x", digits and ";"
    // included, so incomplete references are frequent; complete ones are skipped.
    const std::string alphabet = "&#x;0aA<>\"' \t\nz\x7f\xc3\xa9";
    std::mt19937 random(7);
    int checked = 0;
    for (int i = 0; i < 5000; ++i)
    {
        std::string text;
        const size_t length = 1 + random() % 12;
        for (size_t k = 0; k < length; ++k)
            text += alphabet[random() % alphabet.size()];
        if (HoldsCompleteReference(text))
            continue;
        std::unique_ptr<char[]> escaped(EscapeXMLText(text.c_str()));
        EXPECT_EQ(Take(UnescapeXMLText(escaped.get())), text);
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

TEST(XmlTextTest, NamesFollowTheXmlNameRules)
{
    for (const char* name : {"a", "Preset", "_x", ":ns", "a1", "a-b.c", "x:y", "\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5"})
        EXPECT_TRUE(IsXMLName(name)) << name;
    for (const char* name : {"", "a b", "1x", "-a", ".a", "x\"y", "<t>", "a&b", "a=b", "a\tb", "\xC3", "\xC3\x28",
                             "\xC3\x97x"})
        EXPECT_FALSE(IsXMLName(name)) << name;
    EXPECT_FALSE(IsXMLName(nullptr));
}
