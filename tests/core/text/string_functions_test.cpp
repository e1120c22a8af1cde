/*
 * The tests cover the free functions on plain C strings: null handling, searching, buffer
 * replacement, case changes, number parsing and token lookup. Search and parse cases sit in tables
 * that pair an input with its expected index or consumed length. Several functions treat null,
 * empty text and a start at the length differently, and the tables fix those differences.
 */
#include "core/text/string_functions.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Orrin::Core;

namespace {

TEST(StringFunctionsTest, NullTextsAreHandledAsDocumented)
{
    EXPECT_TRUE(IsEmptyString(nullptr));
    EXPECT_TRUE(IsEmptyString(""));
    EXPECT_FALSE(IsEmptyString(" "));
    EXPECT_EQ(StringLength(nullptr), 0);
    EXPECT_EQ(StringLength("abc"), 3);
    EXPECT_STREQ(NonNullString(nullptr), "");
    EXPECT_EQ(DuplicateString(nullptr), nullptr);
    EXPECT_FALSE(HasWildcards(nullptr));
    EXPECT_EQ(CommonPrefixLength(nullptr, "abc"), 0);
    EXPECT_EQ(FindCharInString(nullptr, 'a', 0), -1);
    EXPECT_EQ(FindInString(nullptr, "", 0), -1);
    EXPECT_EQ(FindFirstOf(nullptr, "a", 0), -1);
    EXPECT_EQ(ReverseFindCharInString(nullptr, 'a', -1), -1);
    UpperFirstChar(nullptr);
    ToUpperString(nullptr);

    struct EqualCase
    {
        const char* a;
        const char* b;
        bool equal;
    };
    // Null equals just null here and not "", unlike the comparisons of CCharString.
    const EqualCase equalCases[] = {
        {nullptr, nullptr, true}, {nullptr, "", false}, {"", nullptr, false}, {"a", "a", true}, {"a", "A", false},
    };
    for (const EqualCase& c : equalCases)
        EXPECT_EQ(StringsEqual(c.a, c.b), c.equal) << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");

    int i = 5;
    double d = 5;
    EXPECT_EQ(ParseInt(nullptr, i), 0);
    EXPECT_EQ(ParseDouble(nullptr, d), 0);
    // Null input leaves the output variable as it was, whereas text without a number sets it to 0,
    // as the parsing test shows.
    EXPECT_EQ(i, 5);
    EXPECT_EQ(d, 5);
}

TEST(StringFunctionsTest, SearchesHonourTheirStartAndLimits)
{
    struct Case
    {
        const char* what;
        int result;
        int expected;
    };
    // The failure values differ by function. FindFirstOf gives the length when no character
    // matches, but -1 when the start is already at the length. FindInString accepts an empty
    // pattern inside the text, though not at its end. For ReverseFindCharInString a start of 0
    // means the whole text, so '/' in "a/b/c" is found at 3, unlike the 0 given to CCharString's
    // ReverseFindChar.
    const Case cases[] = {
        {"FindCharInString", FindCharInString("a,b,c", ',', 0), 1},
        {"FindCharInString from 2", FindCharInString("a,b,c", ',', 2), 3},
        {"FindCharInString NUL at the length", FindCharInString("abc", '\0', 3), 3},
        {"FindCharInString past the length", FindCharInString("abc", 'c', 4), -1},
        {"FindCharInString negative start", FindCharInString("abc", 'a', -1), -1},
        {"FindInString", FindInString("abcabc", "ca", 0), 2},
        {"FindInString at the length", FindInString("abc", "", 3), -1},
        {"FindInString empty pattern", FindInString("abc", "", 1), 1},
        {"FindInString absent", FindInString("abc", "x", 0), -1},
        {"FindFirstOf", FindFirstOf("key=value;x", "=;", 0), 3},
        {"FindFirstOf from 4", FindFirstOf("key=value;x", "=;", 4), 9},
        {"FindFirstOf none gives the length", FindFirstOf("abc", "xyz", 1), 3},
        {"FindFirstOf at the length", FindFirstOf("abc", "a", 3), -1},
        {"ReverseFindCharInString from the end", ReverseFindCharInString("a/b/c", '/', -1), 3},
        {"ReverseFindCharInString from 2", ReverseFindCharInString("a/b/c", '/', 2), 1},
        {"ReverseFindCharInString from 0 searches everything", ReverseFindCharInString("a/b/c", '/', 0), 3},
        {"ReverseFindCharInString past the length", ReverseFindCharInString("a/b/c", '/', 9), 3},
        {"ReverseFindCharInString at index 1", ReverseFindCharInString("/bc", '/', 1), 0},
        {"ReverseFindCharInString absent", ReverseFindCharInString("abc", '/', -1), -1},
        {"CountStringOccurrences", CountStringOccurrences("aaaa", "aa"), 2},
        {"CountStringOccurrences empty pattern", CountStringOccurrences("aaaa", ""), 0},
        {"CountStringOccurrences null", CountStringOccurrences(nullptr, "a"), 0},
        {"CommonPrefixLength", CommonPrefixLength("prefix-a", "prefix-b"), 7},
        {"CommonPrefixLength whole", CommonPrefixLength("abc", "abc"), 3},
        {"CommonPrefixLength none", CommonPrefixLength("abc", "xbc"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(StringFunctionsTest, BuffersAndInPlaceCaseChanges)
{
    char* buffer = DuplicateString("first");
    // The copy has to be made before the old buffer is released, or "rst" would be read from freed
    // memory.
    ReplaceStringBuffer(buffer, buffer + 2); // the source lies in the buffer that is freed
    EXPECT_STREQ(buffer, "rst");
    ReplaceStringBuffer(buffer, buffer); // same pointer: nothing happens
    EXPECT_STREQ(buffer, "rst");
    // Null resets the pointer, so the test has no buffer left to delete.
    ReplaceStringBuffer(buffer, nullptr);
    EXPECT_EQ(buffer, nullptr);

    char word[] = "hello world";
    UpperFirstChar(word);
    EXPECT_STREQ(word, "Hello world");
    ToUpperString(word);
    EXPECT_STREQ(word, "HELLO WORLD");
    char empty[] = "";
    UpperFirstChar(empty);
    EXPECT_STREQ(empty, "");
}

TEST(StringFunctionsTest, ParsingReportsTheCharactersConsumed)
{
    struct IntCase
    {
        const char* text;
        int base;
        int consumed;
        int value;
    };
    // The consumed length includes the sign and prefix, so "-0x10" uses 5 characters. "777" in
    // base 8 is 448 + 56 + 7 = 511. The number too large for int is clamped, yet its ten digits
    // count as consumed.
    const IntCase ints[] = {
        {"123abc", 10, 3, 123}, {"-0x10", 16, 5, -16}, {"abc", 10, 0, 0}, {"777", 8, 3, 511}, {"5000000000", 10, 10, 2147483647},
    };
    for (const IntCase& c : ints)
    {
        // Starting at -1 shows that "abc" writes 0 although it consumes nothing.
        int value = -1;
        EXPECT_EQ(ParseInt(c.text, value, c.base), c.consumed) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }

    struct DoubleCase
    {
        const char* text;
        int consumed;
        double value;
    };
    // A result of 0 consumed characters is what tells "x" from a real zero. The comma ends the
    // number, so "1,5" consumes one character.
    const DoubleCase doubles[] = {
        {"2.5", 3, 2.5}, {"-1e-3 rest", 5, -0.001}, {"1,5", 1, 1.0}, {".5", 2, 0.5}, {"x", 0, 0.0},
    };
    for (const DoubleCase& c : doubles)
    {
        double value = -1;
        EXPECT_EQ(ParseDouble(c.text, value), c.consumed) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(StringFunctionsTest, ContainsTokenFindsWholeItemsOnly)
{
    struct Case
    {
        const char* word;
        const char* text;
        char separator;
        bool found;
    };
    // A match counts when both of its sides are the separator or an end of the text. In "aaa aa"
    // the places inside "aaa" touch another "a" and are passed over, and the one at 4 is accepted.
    // Null or empty words are not found.
    const Case cases[] = {
        {"b", "a b c", ' ', true},
        {"b", "a bc", ' ', false},
        {"a", "a b", ' ', true},
        {"c", "a b c", ' ', true},
        {"ab", "ab", ' ', true},
        {"ab", "xab ab", ' ', true}, // the first candidate is rejected, the second accepted
        {"aa", "aaa aa", ' ', true},
        {"b", "a,b", ' ', false},
        {"b", "a,b", ',', true},
        {"", "a b", ' ', false},
        {"a", "", ' ', false},
        {"abc", "ab", ' ', false},
        {nullptr, "a", ' ', false},
        {"a", nullptr, ' ', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContainsToken(c.word, c.text, c.separator), c.found)
            << (c.word ? c.word : "null") << " in " << (c.text ? c.text : "null");

    EXPECT_TRUE(HasWildcards("a*"));
    EXPECT_TRUE(HasWildcards("?"));
    EXPECT_FALSE(HasWildcards("abc"));
}

} // namespace
