/*
 * Feeds valid and broken UTF-8 to a text collector in blocks and checks that the result does not
 * depend on where the blocks are cut. The expected text comes from utf8::replace_invalid run over
 * the whole input at once. Append can hold back an unfinished sequence, so the text is complete
 * only after Finish.
 */
#include "actions/model/utf8_block_text.h"

#include <utf8.h>

#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace Orrin::AppEngine::ModelActions {
namespace {

std::string RepairedWhole(const std::string& bytes)
{
    std::string text;
    utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(text));
    return text;
}

// Valid and broken sequences of every length, trail bytes after a broken
// sequence, overlong forms, surrogates, code points beyond U+10FFFF and
// sequences cut by the end.
const char* const kTexts[] = {
    "plain ascii",
    "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
    "a\xff" "b\xc3(",
    "\x80\x80\x80x",
    "\xc3\xa9\x80\x80y",
    "\xe2\x82(\x80\x80z",
    "\xc0\x80\x80\x80",
    "\xed\xa0\x80\x80q",
    "\xf5\x80\x80\x80\x80",
    "\xf0\x9f\x98",
    "ab\xe2\x82",
    "\xf8\x80\x80",
};

TEST(UTF8BlockText, GivesTheWholeRepairForEverySplitIntoTwoAndIntoSingleBytes)
{
    for (const char* input : kTexts)
    {
        const std::string bytes(input);
        const std::string expected = RepairedWhole(bytes);
        // The cut runs from 0 to the size inclusive, so an empty first block and an empty second
        // block are covered too.
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
        {
            SCOPED_TRACE(testing::Message() << '"' << input << "\" cut at " << cut);
            CUTF8BlockText text;
            text.Append(bytes.data(), cut);
            text.Append(bytes.data() + cut, bytes.size() - cut);
            text.Finish();
            EXPECT_EQ(text.GetText(), expected);
        }
        CUTF8BlockText single;
        for (char byte : bytes)
            single.Append(&byte, 1);
        single.Finish();
        EXPECT_EQ(single.GetText(), expected) << input;
    }
}

TEST(UTF8BlockText, HoldsACutSequenceUntilItsEndArrives)
{
    CUTF8BlockText text;
    // E2 82 are the first two of the three bytes of U+20AC, so only the x may show yet.
    text.Append("x\xe2\x82", 3);
    EXPECT_EQ(text.GetText(), "x");
    text.Append("\xac", 1);
    EXPECT_EQ(text.GetText(), "x\xe2\x82\xac");
    text.Clear();
    text.Append("\xe2", 1);
    // No more bytes will come, so the lone lead byte becomes U+FFFD, which is EF BF BD in UTF-8.
    text.Finish();
    EXPECT_EQ(text.GetText(), "\xef\xbf\xbd");
}

} // namespace
} // namespace Orrin::AppEngine::ModelActions
