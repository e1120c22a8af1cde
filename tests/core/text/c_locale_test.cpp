/*
 * These tests check that number parsing uses a decimal point even when the calling thread runs
 * under a comma locale. The fixture installs such a locale for each test and puts the old one back
 * afterwards; its tests then parse through the library or open CCLocale scopes and look at strtod
 * and uselocale. The last test needs no comma locale and covers a thread that has no locale of its
 * own.
 */
#include "core/text/c_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale.h>

#include "core/text/char_string.h"
#include "core/text/string_functions.h"

using namespace Orrin::Core;

namespace {

// Switches only the test's thread to a locale with a decimal comma.
class CommaLocaleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t(0));
        if (!m_comma)
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        m_previous = uselocale(m_comma);
        // Make sure the switch is real: strtod now stops at the ".".
        ASSERT_EQ(std::strtod("1.5", nullptr), 1.0);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when no switch took place and there is nothing
        // to undo.
        if (!m_comma)
            return;
        // The thread has to leave m_comma before it is freed, or it would go on using a destroyed
        // locale.
        uselocale(m_previous);
        freelocale(m_comma);
    }

    locale_t m_comma = locale_t(0);
    locale_t m_previous = locale_t(0);
};

TEST_F(CommaLocaleTest, NumbersParseWithADecimalPointWhateverTheThreadLocale)
{
    double value = 0;
    EXPECT_TRUE(CCharString("1.5e3x").ToDouble(value));
    EXPECT_EQ(value, 1500.0);
    EXPECT_EQ(ParseDouble("-0.25;", value), 5);
    EXPECT_EQ(value, -0.25);
    EXPECT_EQ(ParseDouble("1,5", value), 1);
    EXPECT_EQ(value, 1.0);
}

TEST_F(CommaLocaleTest, TheThreadGetsItsOwnLocaleBackAfterNestedScopes)
{
    {
        const CCLocale outer;
        ASSERT_TRUE(outer.IsActive());
        EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
        {
            const CCLocale inner;
            EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
        }
        // The inner scope must hand back what it found, which is the outer "C" locale and not the
        // comma locale.
        EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
    }
    EXPECT_EQ(uselocale(locale_t(0)), m_comma);
    EXPECT_EQ(std::strtod("1,5", nullptr), 1.5);
}

TEST(CLocaleTest, AThreadFollowingTheProcessLocaleReturnsToIt)
{
    // uselocale with a zero argument just queries the thread's locale and changes nothing.
    ASSERT_EQ(uselocale(locale_t(0)), LC_GLOBAL_LOCALE);
    {
        const CCLocale cLocale;
        EXPECT_NE(uselocale(locale_t(0)), LC_GLOBAL_LOCALE);
    }
    EXPECT_EQ(uselocale(locale_t(0)), LC_GLOBAL_LOCALE);
}

} // namespace
