/*
 * The tests check that FormatDoubleC writes doubles with 20 significant digits and a decimal point
 * while both the thread's locale and the global C++ locale use a comma. They also check that the
 * written text parses back to the identical double.
 */
#include "core/text/format_double_c.h"

#include <cmath>
#include <limits>
#include <locale>

#include <gtest/gtest.h>

#include "tests/core/comma_locale.h"

namespace Orrin::Core {
namespace {

std::string Format(double value, bool fixed = false)
{
    CCharString text;
    EXPECT_TRUE(FormatDoubleC(value, text, false, fixed));
    return text.GetString();
}

TEST(FormatDoubleCTest, TwentySignificantDigitsWithAPointWhateverTheLocale)
{
    Testing::CCommaLocaleScope comma;
    // This check has to come before the std::locale below, whose constructor throws when the named
    // locale is missing.
    if (!comma.IsActive())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // The process-wide C++ locale too: the stream must not take it.
    const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));

    // Twenty digits are more than a double holds, so the tail shows the stored value and not a
    // longer row of threes.
    EXPECT_EQ(Format(1.0 / 3.0), "0.33333333333333331483");
    EXPECT_EQ(Format(0.25), "0.25");
    EXPECT_EQ(Format(3.0), "3");
    EXPECT_EQ(Format(-1234567.5), "-1234567.5");
    EXPECT_EQ(Format(1e21), "1e+21");
    EXPECT_EQ(Format(0.5, true), "0.50000000000000000000");
    EXPECT_EQ(Format(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(Format(std::nan("")), "nan");

    // What it writes reads back as the same double.
    const double value = 0.1 + 0.2;
    CCharString text;
    FormatDoubleC(value, text);
    double back = 0;
    ASSERT_TRUE(text.ToDouble(back));
    EXPECT_EQ(back, value);

    std::locale::global(previous);
}

} // namespace
} // namespace Orrin::Core
