/*
 * Checks wildcard matching and the rewriting of a text from one wildcard pattern to another. Both
 * tests loop over a table with EXPECT macros, so a failing row does not hide the rows after it.
 * The first table pins down which texts match, including where the result departs from a full
 * glob; the second pins down how the text taken by the source's stars fills the target's.
 */
#include "core/text/wildcard_match.h"

#include <gtest/gtest.h>

using namespace Orrin::Core;

namespace {

TEST(WildcardMatchTest, MatchesByTheResumeAtTheLastStarRule)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        bool caseSensitive;
        char terminator;
        bool matches;
    };
    const Case cases[] = {
        // plain characters, `?` and `*`
        {"", "", true, 0, true},
        {"", "*", true, 0, true},
        {"", "?", true, 0, false},
        {"a", "", true, 0, false},
        {"abc", "abc", true, 0, true},
        {"abc", "abcd", true, 0, false},
        {"abcd", "abc", true, 0, false},
        {"abc", "*", true, 0, true},
        {"ab", "a?c", false, 0, false},
        {"Name.Value", "Name.*", false, 0, true},
        {"a*c", "a*c", true, 0, true},
        // backtracking to later candidates for the part after a star
        {"mississippi", "m*i*i*i", false, 0, true},
        {"abcabd", "*abd", true, 0, true},
        {"aaab", "*aab", true, 0, true},
        {"aXbXc", "a*b*c", true, 0, true},
        {"aXbXd", "a*b*c", true, 0, false},
        {"ab", "a**b", true, 0, true},
        {"ab", "a*b*", true, 0, true},
        // where a `?` follows a star, unlike a full glob
        {"a", "*?", true, 0, true},
        {"ab", "*?", true, 0, false},
        {"abc", "a*?", true, 0, false},
        {"xab", "*?b", true, 0, true},
        // case folding of the ASCII letters only
        {"abc", "A?C", false, 0, true},
        {"abc", "A?C", true, 0, false},
        {"ABC", "a*", false, 0, true},
        {"@", "`", false, 0, false},
        {"[", "{", false, 0, false},
        {"\xC3\x84", "\xC3\xA4", false, 0, false},
        // the terminator ends both texts
        {"a/b", "a", true, '/', true},
        {"a/b", "a/b", true, '/', true},
        {"ab/x", "a*/y", true, '/', true},
        {"a/b", "a", true, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.text, c.pattern, c.caseSensitive, c.terminator), c.matches)
            << '"' << c.text << "\" ~ \"" << c.pattern << "\" case " << c.caseSensitive << " terminator "
            << (c.terminator ? c.terminator : '0');

    // A null pointer counts as an empty string on either side.
    EXPECT_TRUE(WildcardMatch(nullptr, nullptr));
    EXPECT_TRUE(WildcardMatch(nullptr, "*"));
    EXPECT_FALSE(WildcardMatch("a", nullptr));
}

TEST(WildcardMatchTest, MapCarriesWhatEachStarMatchedIntoTheTarget)
{
    struct Case
    {
        const char* text;
        const char* source;
        const char* target;
        // When true, a star may not take a longer run: "a1b2" fits "a*b*", but "a12b" fails "a*b"
        // because the star would need "12".
        bool oneCharacterGaps;
        bool ok;
        const char* expected;
    };
    // Surplus stars in the target take nothing, so "gain" into "a*b*c" gives "againbc". A target
    // without a star gets the matched text appended, as in "slidergain". An empty source pattern
    // accepts "abc" and carries nothing over.
    const Case cases[] = {
        {"knob_gain", "knob_*", "slider_*", false, true, "slider_gain"},
        {"QQa", "*a", "*x", false, true, "QQx"},
        {"PreMiddlePost", "Pre*Post", "New*Name", false, true, "NewMiddleName"},
        {"abXcdYef", "ab*cd*ef", "1*2*3", false, true, "1X2Y3"},
        {"a12b", "a**b", "x**y", false, true, "x12y"},
        {"knob_gain", "knob_*", "slider", false, true, "slidergain"},
        {"knob_gain", "knob_*", "a*b*c", false, true, "againbc"},
        {"abc", "abc", "xyz", false, true, "xyz"},
        {"abc", "", "x*y", false, true, "xy"},
        {"abc", "x*", "y*", false, false, ""},
        {"a1b2", "a*b*", "x*y*", true, true, "x1y2"},
        {"a12b", "a*b", "x*y", true, false, ""},
    };
    for (const Case& c : cases)
    {
        // Starts non-empty so that the failing rows prove the old content is cleared.
        CCharString result("previous");
        EXPECT_EQ(MapWildcardMatch(result, c.text, c.source, c.target, '*', c.oneCharacterGaps), c.ok) << c.text;
        EXPECT_STREQ(result.GetString(), c.expected) << c.text << " " << c.source << " -> " << c.target;
    }
}

} // namespace
