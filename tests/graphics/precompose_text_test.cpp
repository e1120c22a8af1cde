#include "graphics/precompose_text.h"

#include <gtest/gtest.h>

namespace Orrin::Graphics {
namespace {

TEST(PrecomposeTextTest, ComposesCanonicallyAndReplacesInvalidSequences)
{
    struct SCase
    {
        const char* text;
        const char* expected;
    };
    const SCase cases[] = {
        {"e\xCC\x81", "\xC3\xA9"},                           // e + combining acute -> U+00E9
        {"plain", "plain"},
        {"", ""},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},                  // a byte that starts nothing
        {"\xC3", "\xEF\xBF\xBD"},                            // a sequence cut short
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // an overlong form
    };
    char* buffer = nullptr;
    for (const SCase& c : cases)
    {
        EXPECT_STREQ(PrecomposeText(buffer, c.text), c.expected) << c.text;
    }
    EXPECT_STREQ(PrecomposeText(buffer, nullptr), "");
    FreeTextBuffer(buffer);
    EXPECT_EQ(buffer, nullptr);
    FreeTextBuffer(buffer);
}

} // namespace
} // namespace Orrin::Graphics
