/*
 * Pins the rules by which a set of name patterns accepts names, expands a pattern into its
 * prefixes and hands its content to another set. Matching is tested directly with Matches; the
 * stored form is read by passing a recording sink to ForEachPattern, which delivers through the
 * sink's AddPattern.
 */
#include "skin/skin_model_exposure.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Orrin::AppEngine {
namespace {

// Records what ForEachPattern hands over.
class CRecordingSink : public ISkinModelExposure
{
public:
    void AddPattern(const char* pattern) override { patterns.emplace_back(pattern); }
    bool Matches(const char*) const override { return false; }
    void ForEachPattern(ISkinModelExposure*, const char*, const char*) const override {}

    // The order among exact names is no part of the contract tested here, so comparisons use a
    // sorted copy and leave the delivered order in patterns.
    std::vector<std::string> Sorted() const
    {
        std::vector<std::string> sorted = patterns;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    std::vector<std::string> patterns;
};

TEST(SkinModelExposureTest, MatchesNamesUnderPatternsWithPrefixExpansion)
{
    struct SCase
    {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // Expansion is why "a.b.*" also accepts "a" and "a.b", while "a.bc" fails for lack of the
    // point. The text between brackets is ignored, so "list[12].gain" equals "list[].gain"; an
    // unclosed bracket, as in "a[0", is compared as it stands.
    const SCase cases[] = {
        {"a.b.*", "a", true},            {"a.b.*", "a.b", true},           {"a.b.*", "a.b.c", true},
        {"a.b.*", "a.b.c.d", true},      {"a.b.*", "a.bc", false},         {"list[*].gain", "list[0].gain", true},
        {"list[*].gain", "list[12].gain", true}, {"list[*].gain", "list[].gain", true}, {"list[*].gain", "list", true},
        {"list[*].gain", "list[]", true}, {"list[*].gain", "list[0].gai", false}, {"*", "", true},
        {"*", "anything.at[3].all", true}, {"gain", "Gain", false},     {"gain", "gain", true},
        {"a[0", "a[0", true},            {"a[0", "a", true},               {"a[]", "a[0", false},
        {"x?z", "xyz", true},            {"x?z", "xz", false},
    };
    for (const SCase& c : cases)
    {
        // A new set per case, since a pattern such as "*" would make later negative cases match.
        CSkinModelExposure set(true);
        set.AddPattern(c.pattern);
        EXPECT_EQ(set.Matches(c.name), c.matches) << c.pattern << " / '" << c.name << "'";
    }
}

TEST(SkinModelExposureTest, WithoutExpansionOnlyThePatternItselfIsAdded)
{
    CSkinModelExposure set(false);
    set.AddPattern("a.b[*].c");
    EXPECT_TRUE(set.Matches("a.b[7].c"));
    EXPECT_FALSE(set.Matches("a"));
    EXPECT_FALSE(set.Matches("a.b"));
    set.AddPattern(nullptr);
    set.AddPattern("");
    CRecordingSink sink;
    set.ForEachPattern(&sink, nullptr, nullptr);
    // Null and empty patterns add nothing, and "[*]" is stored as "[]".
    EXPECT_EQ(sink.patterns, std::vector<std::string>{"a.b[].c"});
}

TEST(SkinModelExposureTest, ExpansionAddsEveryPrefixBeforeAPointAndABracket)
{
    CSkinModelExposure set(true);
    set.AddPattern("a.b[*].c[*].d");
    CRecordingSink sink;
    set.ForEachPattern(&sink, "", nullptr);
    // The cuts run left to right: before the first point "a", before the first bracket "a.b",
    // before the next point "a.b[]", and so on up to the whole pattern.
    EXPECT_EQ(sink.Sorted(), (std::vector<std::string>{"a", "a.b", "a.b[]", "a.b[].c", "a.b[].c[]", "a.b[].c[].d"}));
}

TEST(SkinModelExposureTest, ForEachPatternReplacesALeadingPrefix)
{
    CSkinModelExposure set(false);
    for (const char* pattern : {"sub.x", "subx", "x", "sub.*"})
        set.AddPattern(pattern);

    CRecordingSink replaced;
    set.ForEachPattern(&replaced, "sub", "main");
    // "subx" stays, as the prefix counts only when a point follows it.
    EXPECT_EQ(replaced.Sorted(), (std::vector<std::string>{"main.*", "main.x", "subx", "x"}));
    // Wildcard patterns come after the exact names.
    EXPECT_EQ(replaced.patterns.back(), "main.*");

    CRecordingSink removed;
    set.ForEachPattern(&removed, "sub", nullptr);
    // Without a replacement the point goes too, so "sub.x" becomes a second "x"; the sink keeps
    // both.
    EXPECT_EQ(removed.Sorted(), (std::vector<std::string>{"*", "subx", "x", "x"}));
}

TEST(SkinModelExposureTest, ClearEmptiesTheSetAndKeepsExpansion)
{
    CSkinModelExposure set(true);
    set.AddPattern("a.b");
    set.Clear();
    EXPECT_FALSE(set.Matches("a.b"));
    set.AddPattern("c.d");
    // "c" matches only if the expansion chosen in the constructor survived Clear.
    EXPECT_TRUE(set.Matches("c"));
}

} // namespace
} // namespace Orrin::AppEngine
