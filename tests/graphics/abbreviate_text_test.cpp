#include "graphics/abbreviate_text.h"

#include <gtest/gtest.h>

#include <string>

namespace Orrin::Graphics {
namespace {

std::string Abbreviate(const char* text, int target)
{
    return AbbreviateText(Core::CCharString(text), target).GetString();
}

std::string WithoutLastSpaces(const char* text, int target)
{
    return RemoveLastSpaces(Core::CCharString(text), target).GetString();
}

TEST(AbbreviateTextTest, TheSpacesNearestTheEndGoFirst)
{
    EXPECT_EQ(WithoutLastSpaces("a b c d", 5), "a bcd");
    EXPECT_EQ(WithoutLastSpaces("a b c d", 7), "a b c d");
    // Consecutive spaces are empty words between them.
    EXPECT_EQ(WithoutLastSpaces("a  b", 3), "a b");
    EXPECT_EQ(Abbreviate("a b c d", 6), "a b cd");
    EXPECT_EQ(Abbreviate("Low Pass", 7), "LowPass");
}

TEST(AbbreviateTextTest, WordsLosePunctuationVowelsDoublesAndInteriorsFromTheEnd)
{
    struct SCase
    {
        const char* text;
        int target;
        const char* result;
    };
    const SCase cases[] = {
        {"Low Frequency", 6, "LwFrqc"},
        {"Low Frequency", 13, "Low Frequency"},
        {"Low Frequency", 40, "Low Frequency"},
        {"Gain", 4, "Gain"},
        // Punctuation other than parentheses goes before vowels.
        {"Rate-(x)", 7, "Rate(x)"},
        {"Volume", 5, "Volum"},
        {"Volume", 3, "Vlm"},
        // Doubles after vowels: "Buffer" loses e and u, then the second f.
        {"Buffer", 4, "Bffr"},
        {"Buffer", 3, "Bfr"},
        // Interiors, then last letters; the first letter stays.
        {"Mix Dry", 2, "MD"},
        // Capitals and digits stay until the final cut at the end.
        {"ABC123", 3, "ABC"},
        {"", 0, ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Abbreviate(c.text, c.target), c.result) << c.text << " to " << c.target;
}

TEST(AbbreviateTextTest, MultiByteCharactersAreKeptWholeOrCutWhole)
{
    // Ä Ö Ü are two bytes each: a cut to 3 bytes keeps Ä alone.
    EXPECT_EQ(Abbreviate("\xC3\x84\xC3\x96\xC3\x9C", 3), "\xC3\x84");
    // The passes step over the bytes of ö and ß: e goes, then the interior r.
    EXPECT_EQ(Abbreviate("Gr\xC3\xB6\xC3\x9F" "e", 5), "G\xC3\xB6\xC3\x9F");
    EXPECT_EQ(GetLengthWithoutLastCharacter("a\xE2\x82\xAC", 4), 1);
    EXPECT_EQ(GetLengthWithoutLastCharacter("ab", 2), 1);
    EXPECT_EQ(GetLengthWithoutLastCharacter("", 0), 0);
}

} // namespace
} // namespace Orrin::Graphics
