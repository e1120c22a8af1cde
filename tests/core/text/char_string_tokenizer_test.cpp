/*
 * The tests walk a CCharStringTokenizer over short comma-separated texts and compare the tokens it
 * yields. Two helpers collect a full pass in each direction, and the backward pass must be the
 * exact reverse of the forward one. A second test changes direction in mid-walk and steps in and
 * out of the end state. In that state IsEnd is true and the current token is empty.
 */
#include "core/text/char_string_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Orrin::Core::CCharString;
using Orrin::Core::CCharStringTokenizer;

namespace {

using Tokens = std::vector<std::string>;

// An empty token may be a real item, so the loop has to ask IsEnd and not look at the token's
// text.
Tokens Forward(CCharStringTokenizer& tokens)
{
    Tokens out;
    for (tokens.First(); !tokens.IsEnd(); tokens.Next())
        out.push_back(tokens.GetToken().GetString());
    return out;
}

Tokens Backward(CCharStringTokenizer& tokens)
{
    Tokens out;
    for (tokens.Last(); !tokens.IsEnd(); tokens.Previous())
        out.push_back(tokens.GetToken().GetString());
    return out;
}

TEST(CharStringTokenizerTest, SplitsAtEverySeparatorInBothDirections)
{
    struct Case
    {
        const char* source;
        Tokens forward;
    };
    // The number of tokens is the number of separators plus one, so ",," gives three empty tokens.
    // The empty source is the exception and gives none.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"abc,de", {"abc", "de"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {",,", {"", "", ""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        const CCharString source(c.source);
        CCharStringTokenizer tokens(source, ',');
        EXPECT_EQ(Forward(tokens), c.forward);
        EXPECT_TRUE(tokens.GetToken().IsEmpty());
        const Tokens backward(c.forward.rbegin(), c.forward.rend());
        EXPECT_EQ(Backward(tokens), backward);
    }
}

TEST(CharStringTokenizerTest, TurningRoundGivesTheNeighbourOfTheCurrentToken)
{
    const CCharString source("a,b,,d");
    CCharStringTokenizer tokens(source, ',');
    struct Move
    {
        bool (CCharStringTokenizer::*step)();
        const char* token; // null: the end state
    };
    // Read the moves row by row, since each starts where the one before it stopped. Stepping back
    // from "a" reaches the end state, and Last leaves it. Stepping forward from "d" reaches it
    // too, and Previous then returns to "d".
    const Move moves[] = {
        {&CCharStringTokenizer::First, "a"},    {&CCharStringTokenizer::Next, "b"},
        {&CCharStringTokenizer::Next, ""},      {&CCharStringTokenizer::Previous, "b"},
        {&CCharStringTokenizer::Previous, "a"}, {&CCharStringTokenizer::Next, "b"},
        {&CCharStringTokenizer::Previous, "a"}, {&CCharStringTokenizer::Previous, nullptr},
        {&CCharStringTokenizer::Last, "d"},     {&CCharStringTokenizer::Previous, ""},
        {&CCharStringTokenizer::Next, "d"},     {&CCharStringTokenizer::Next, nullptr},
        {&CCharStringTokenizer::Previous, "d"}, {&CCharStringTokenizer::Previous, ""},
    };
    int index = 0;
    for (const Move& move : moves)
    {
        const bool moved = (tokens.*move.step)();
        EXPECT_EQ(moved, move.token != nullptr) << "move " << index;
        EXPECT_EQ(tokens.IsEnd(), move.token == nullptr) << "move " << index;
        EXPECT_STREQ(tokens.GetToken().GetString(), move.token ? move.token : "") << "move " << index;
        ++index;
    }

    // The moves stop at the empty third token, where Next would give "d". After SetEnd it has to
    // fail instead.
    tokens.SetEnd();
    EXPECT_TRUE(tokens.IsEnd());
    EXPECT_TRUE(tokens.GetToken().IsEmpty());
    EXPECT_FALSE(tokens.Next());
}

} // namespace
