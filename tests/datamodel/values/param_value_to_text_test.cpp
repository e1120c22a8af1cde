/*
 * Checks the conversion between numbers and text. Formatting rounds to significant digits, chooses
 * an SI prefix, prints through a checked printf format, may drop trailing zeros and places the
 * result in a template. Reading goes the other way and leaves the caller's value alone when the
 * text is refused. Format strings pass a validity check before they reach printf, and refused ones
 * are replaced by "%.1f". The free functions read and print by parameter type, and number text
 * uses a decimal point in whatever locale the thread runs.
 */
#include "datamodel/values/param_value_to_text.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/core/comma_locale.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;
using Testing::ShowValue;

// One value with its expected text, first with trailing zeros kept and then with them dropped.
struct SPrefixCase
{
    double value;
    const char* shown;
    const char* withoutTrailingZeros;
};

// "%.2f" with SI prefixes. The prefix follows the decimal exponent truncated
// toward zero, grouped by three and truncated again.
const SPrefixCase kPrefixCases[] = {
    {1500.0, "1.50k", "1.5k"},
    {1000.0, "1.00k", "1k"},            // exactly 10^3: the first value with "k"
    {999.999, "1000.00", "1000"},       // exponent still 2: no prefix
    {1e6, "1.00M", "1M"},
    {2.5e9, "2.50G", "2.5G"},
    {1e12, "1.00T", "1T"},
    {1e15, "1000000000000000.00", "1000000000000000"}, // beyond "T": no prefix
    {1.5, "1.50", "1.5"},
    {999.0, "999.00", "999"},
    {0.001, "1.00m", "1m"},             // exponent -3
    {0.00099, "0.99m", "0.99m"},
    {0.0005, "0.50m", "0.5m"},
    {0.0015, "0.00", "0"},              // exponent -2 truncates to group 0
    {1e-6, "1.00u", "1u"},
    {2e-9, "0.00u", "0u"},              // exponent -8: group -2
    {5e-10, "0.50n", "0.5n"},
    {1e-12, "0.00", "0"},               // beyond "n": no prefix
    {0.0, "0.00", "0"},
    {-2000.0, "-2000.00", "-2000"},     // negative values never get a prefix
    {-0.0005, "-0.00", "-0"},
};

// The group is trunc(trunc(log10(x)) / 3). For 0.0005 the logarithm is about -3.3, truncated to
// -3, which is group -1: "m" and 0.50. For 0.0015 it is about -2.8, truncated to -2, which is
// group 0: no prefix, and two decimals show "0.00".
TEST(ParamValueToText, SIPrefixesFollowTheTruncatedExponent)
{
    CParamValueToText converter("%.2f", true, "{value}");
    for (const SPrefixCase& c : kPrefixCases)
        EXPECT_EQ(ShowValue(converter, c.value), c.shown) << c.value;

    // Zeros are dropped from the number before the prefix is added, so "1.00k" becomes "1k". Zeros
    // in front of the point stay, as in "1000".
    converter.SetDropTrailingZeros(true);
    for (const SPrefixCase& c : kPrefixCases)
        EXPECT_EQ(ShowValue(converter, c.value), c.withoutTrailingZeros) << c.value;
}

TEST(ParamValueToText, ValuesWithoutALogarithmGetNoPrefix)
{
    const CParamValueToText converter("%.2f", true, "{value}");
    const double inf = std::numeric_limits<double>::infinity();
    // The logarithm of infinity is infinite and cannot be turned into an exponent, and negative
    // infinity has no logarithm at all.
    EXPECT_EQ(ShowValue(converter, inf), "inf");
    EXPECT_EQ(ShowValue(converter, -inf), "-inf");
    const std::string nan = ShowValue(converter, std::numeric_limits<double>::quiet_NaN());
    // Platforms may print a sign or extra text around "nan", so the test searches for the word.
    // The second search starts three characters later, because the "n" of "nan" is itself a prefix
    // letter.
    EXPECT_NE(nan.find("nan"), std::string::npos) << nan;
    EXPECT_EQ(nan.find_first_of("numkMGT", nan.find("nan") + 3), std::string::npos) << nan;
}

TEST(ParamValueToText, SpaceAfterValueComesBeforeThePrefixOrAlone)
{
    CParamValueToText converter("%.2f", true, "{value}");
    converter.SetAddSpaceAfterValue(true);
    EXPECT_EQ(ShowValue(converter, 1500.0), "1.50 k");
    // Without a prefix the space still follows the number and ends the text.
    EXPECT_EQ(ShowValue(converter, 12.5), "12.50 ");
}

// A printf format with the two settings that change its output. Negative digits mean no rounding
// to significant digits.
struct SDigitsCase
{
    const char* format;
    int digits;
    bool drop;
    double value;
    const char* shown;
};

TEST(ParamValueToText, SignificantDigitsAndTrailingZeros)
{
    // Rounding comes before printing: 0.0123 at two digits becomes 0.01 and "%.4f" prints
    // "0.0100", just as -123 becomes -120. Dropping zeros works on the printed text, so it needs a
    // decimal point to tell removable zeros from the digits of 100.
    const SDigitsCase cases[] = {
        {"%.3f", 3, true, 1.0, "1.00"},     // keeps digits + 1 characters
        {"%.3f", -1, true, 2.0, "2"},
        {"%.0f", -1, true, 100.0, "100"},   // no point: zeros are digits
        {"%.4f", 2, false, 0.0123, "0.0100"},
        {"%.1f", 2, false, 123.0, "120.0"},
        {"%.2f", 2, true, -123.0, "-120"},
        {"%#.0f", -1, true, 100.0, "100"},  // a lone point goes too
        {"%.3e", -1, true, 1500.0, "1.5e+03"}, // the exponent keeps its zeros
        {"%.3e", -1, true, 1.0, "1e+00"},
        {"%.2f dB", -1, true, 1.5, "1.50 dB"}, // trailing literal text: nothing to drop
    };
    for (const SDigitsCase& c : cases)
    {
        CParamValueToText converter(c.format, false, "{value}");
        converter.SetSignificantDigits(c.digits);
        converter.SetDropTrailingZeros(c.drop);
        EXPECT_EQ(ShowValue(converter, c.value), c.shown) << c.format << " " << c.digits << " " << c.value;
    }
}

TEST(ParamValueToText, TemplateExpansion)
{
    // A doubled brace gives one literal brace, and what follows it is plain text. In
    // "a{{b}{value}c" the "b}" is therefore copied, and the next single brace opens a real token.
    // A null template acts like an empty one.
    const struct
    {
        const char* textTemplate;
        const char* shown;
    } cases[] = {
        {"{value} dB", "1.50 dB"},
        {"{{value}", "{value}"},            // escaped brace: literal text
        {"a{{b}{value}c", "a{b}1.50c"},
        {"Gain {value", "Gain {value"},     // never closed: copied as written
        {"{unit} {value}", "{unit} 1.50"},  // other tokens stay as written
        {"{value}{value}", "1.501.50"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases)
    {
        const CParamValueToText converter("%.2f", false, c.textTemplate);
        // Streaming a null char pointer is undefined, so the message names it instead.
        EXPECT_EQ(ShowValue(converter, 1.5), c.shown) << (c.textTemplate ? c.textTemplate : "null");
    }
}

TEST(ParamValueToText, TextToValueReadsNumbersWithPrefixes)
{
    const CParamValueToText withPrefixes("%.2f", true, "{value}");
    // One prefix letter after the number scales it, with or without a space between: "2 M" is 2 *
    // 1e6. An unknown letter, as in "4x", is ignored, and a number's own exponent is read as part
    // of the number.
    const struct
    {
        const char* text;
        double value;
    } read[] = {
        {"1.5k", 1500.0}, {"2 M", 2e6}, {"1e3", 1000.0}, {"-3m", -0.003},
        {"5u", 5e-6},     {"7n", 7e-9}, {"3 G", 3e9},    {"1T", 1e12},
        {"12", 12.0},     {"4x", 4.0},
    };
    for (const auto& c : read)
    {
        double value = 0.0;
        ASSERT_TRUE(withPrefixes.TextToValue(c.text, value)) << c.text;
        // Scaling by a factor such as 1e-3 can round in the last bit, so an exact comparison would
        // be too strict.
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }

    // 1e300 is a double, but not once the prefix scales it by 1e12.
    const std::string hugeWithPrefix = "1" + std::string(300, '0') + " T";
    for (const char* refused : {"k", "M", "", "nan", "inf", "-infinity", "1e999", "abc", hugeWithPrefix.c_str()})
    {
        // The start value shows whether a refused text wrote to the output.
        double value = 42.0;
        EXPECT_FALSE(withPrefixes.TextToValue(refused, value)) << refused;
        EXPECT_EQ(value, 42.0) << refused;
    }
    double value = 42.0;
    EXPECT_FALSE(withPrefixes.TextToValue(nullptr, value));

    const CParamValueToText plain("%.2f", false, "{value}");
    // With prefixes off the "k" is just trailing text, and reading stops before it.
    ASSERT_TRUE(plain.TextToValue("1.5k", value));
    EXPECT_EQ(value, 1.5);
}

TEST(ParamValueToText, SetValueFormatAndSetFormat)
{
    CParamValueToText converter("%.2f", false, "{value}");
    CChangeCounter changes(converter.GetChangedEvent());

    // Still empty: an unusable text counts as empty and changes nothing.
    converter.SetValueFormat("abc");
    // An unusable text is the same as the empty value format already in place, so even the old
    // "%.2f" survives.
    EXPECT_STREQ(converter.GetFormat(), "%.2f");
    EXPECT_EQ(changes.count, 0);

    // The value format is the part between "%" and "f", so ".3" builds "%.3f".
    converter.SetValueFormat(".3");
    EXPECT_STREQ(converter.GetFormat(), "%.3f");
    EXPECT_STREQ(converter.GetValueFormat(), ".3");
    EXPECT_EQ(ShowValue(converter, 0.5), "0.500");
    EXPECT_EQ(changes.count, 1);

    converter.SetValueFormat(".3");
    EXPECT_EQ(changes.count, 1);

    for (const char* unusable : {"abc", "", static_cast<const char*>(nullptr)})
    {
        // Sets a usable format again on each pass. If the value format were already empty, the
        // unusable one would count as no change and the fallback to "%.1f" would not happen.
        converter.SetValueFormat(".3");
        converter.SetValueFormat(unusable);
        EXPECT_STREQ(converter.GetFormat(), "%.1f");
        EXPECT_STREQ(converter.GetValueFormat(), "");
    }

    CParamValueToText whole("%.0f", false, "{value}");
    whole.SetFormat("%.2f");
    // SetFormat works backwards and takes the value format out of the printf format. "%e" does not
    // end in "f", so it has no value format and the text is left empty.
    EXPECT_STREQ(whole.GetValueFormat(), ".2");
    whole.SetFormat("%e");
    EXPECT_STREQ(whole.GetValueFormat(), "");
    CChangeCounter wholeChanges(whole.GetChangedEvent());
    whole.SetFormat("%e");
    EXPECT_EQ(wholeChanges.count, 0);
}

TEST(ParamValueToText, OtherSettersNotifyOnlyOnChange)
{
    CParamValueToText converter("%.2f", false, "{value}");
    CChangeCounter changes(converter.GetChangedEvent());
    // These four calls repeat the settings a new converter starts with, so none of them counts as
    // a change.
    converter.SetUseSIPrefixes(false);
    converter.SetSignificantDigits(-1);
    converter.SetDropTrailingZeros(false);
    converter.SetAddSpaceAfterValue(false);
    EXPECT_EQ(changes.count, 0);
    converter.SetUseSIPrefixes(true);
    converter.SetSignificantDigits(3);
    converter.SetDropTrailingZeros(true);
    converter.SetAddSpaceAfterValue(true);
    EXPECT_EQ(changes.count, 4);
}

TEST(ParamValueToText, OnlyOneBoundedFloatingConversionReachesPrintf)
{
    // One e, f or g conversion in either case is accepted, with flags, a width and a precision of
    // up to 512, and literal text around it. "%%" prints a percent sign and does not count as a
    // conversion.
    for (const char* accepted : {"%.2f", "%f", "%e", "%10.3E", "%+g", "%G", "%F", "%-08.1f", "% #.0f",
                                 "Gain: %.1f dB", "%.1f %%", "%% %f", "%.512f", "%512f", "%.f"})
        EXPECT_TRUE(IsValidNumberFormat(accepted)) << accepted;
    // printf receives one double. A second conversion or a "*" would read an argument that was not
    // passed, "%s" and "%d" would read the double as another type, "%Lf" expects a long double,
    // and "%n" writes through a pointer. "%%" alone is refused because it prints no number.
    for (const char* refused : {"", "abc", "%%", "%s", "%n", "%d", "%x", "%p", "%*f", "%.*f", "%f %f", "%lf",
                                "%Lf", "%", "%.2f%", "%513f", "%.513f", "%99999999999f", "%1$f", "%.2f%s"})
        EXPECT_FALSE(IsValidNumberFormat(refused)) << refused;
    EXPECT_FALSE(IsValidNumberFormat(nullptr));

    // Refused formats never reach printf: the converter falls back to "%.1f".
    for (const char* refused : {"%s", "%n", "%*f", "%f %f", "%513f"})
    {
        // The constructor and SetFormat are two ways in, and both have to apply the check.
        const CParamValueToText built(refused, false, "{value}");
        EXPECT_STREQ(built.GetFormat(), "%.1f") << refused;
        EXPECT_EQ(ShowValue(built, 0.5), "0.5") << refused;

        CParamValueToText set("%.3f", false, "{value}");
        set.SetFormat(refused);
        EXPECT_STREQ(set.GetFormat(), "%.1f") << refused;
    }

    // Value formats that start like a printf field but would build one of them.
    for (const char* refused : {".3s%n", " %n", "-*", "9999", ".2f%s", "5%"})
    {
        // The text is placed between "%" and "f" before the check: "-*" would build "%-*f", "9999"
        // would build "%9999f", and ".3s%n" would build "%.3s%nf". The usable ".3" comes first so
        // that the refusal is a change.
        CParamValueToText converter("%.2f", false, "{value}");
        converter.SetValueFormat(".3");
        converter.SetValueFormat(refused);
        EXPECT_STREQ(converter.GetFormat(), "%.1f") << refused;
        EXPECT_STREQ(converter.GetValueFormat(), "") << refused;
    }
}

TEST(ParamValueToText, LongNumbersArePrintedWhole)
{
    CParamValueToText converter("%.2f", false, "{value}");
    // 1e308 has 309 digits before the point, then come the point and two decimals. A small fixed
    // buffer would cut this off.
    EXPECT_EQ(ShowValue(converter, 1e308).size(), 309u + 3u);

    converter.SetValueFormat(".400");
    const std::string third = ShowValue(converter, 1.0 / 3.0);
    // "0." and 400 decimals.
    ASSERT_EQ(third.size(), 402u);
    EXPECT_EQ(third.substr(0, 8), "0.333333");

    converter.SetFormat("%512.512f");
    // The text is 822 characters long, already more than the minimum width of 512, so no padding
    // is added.
    EXPECT_EQ(ShowValue(converter, 1e308).size(), 309u + 1u + 512u);
}

TEST(ParamValueToText, CloneCopiesSettingsButNotListeners)
{
    CParamValueToText original("%.3f", true, "[{value}]");
    original.SetSignificantDigits(2);
    original.SetDropTrailingZeros(true);
    original.SetAddSpaceAfterValue(true);
    // Replaces the "%.3f" from the constructor with "%.1f", which is the format the clone must
    // report.
    original.SetValueFormat(".1");
    CChangeCounter originalChanges(original.GetChangedEvent());

    const std::unique_ptr<IParamValueToText> clone(original.Clone());
    auto& copy = dynamic_cast<CParamValueToText&>(*clone);
    EXPECT_EQ(ShowValue(copy, 1234.0), ShowValue(original, 1234.0));
    // 1234 is shown in thousands as 1.2, followed by the added space, the prefix and the brackets
    // of the template.
    EXPECT_EQ(ShowValue(copy, 1234.0), "[1.2 k]");
    EXPECT_STREQ(copy.GetFormat(), "%.1f");
    // The clone takes over the finished printf format, but not the value format it was built from.
    EXPECT_STREQ(copy.GetValueFormat(), "");

    copy.SetFormat("%.2f");
    // The clone has an event of its own, so changing it does not reach listeners of the original.
    EXPECT_EQ(originalChanges.count, 0);
}

TEST(TextToParamValue, ReadsByType)
{
    // Types 0 and 3 accept the exact lower-case words yes, no, true and false, and also numbers,
    // which are not snapped: "7" stays 7. Type 1 cuts the fraction off instead of rounding, so
    // "1.7" gives 1. In "0x10" reading stops at the "x" and gives 0. Type 7 is unknown and is read
    // like type 2.
    const struct
    {
        unsigned type;
        const char* text;
        bool read;
        double value;
    } cases[] = {
        {0, "yes", true, 1.0},   {0, "no", true, 0.0},      {0, "true", true, 1.0},  {0, "false", true, 0.0},
        {0, "Yes", false, 0.0},  {0, "TRUE", false, 0.0},   {0, "yesno", false, 0.0}, {0, " yes", false, 0.0},
        {0, "7", true, 7.0},     {3, "true", true, 1.0},    {3, "no", true, 0.0},    {3, "False", false, 0.0},
        {1, "1.7", true, 1.0},   {1, "-4", true, -4.0},     {1, "yes", false, 0.0},  {1, "abc", false, 0.0},
        {2, "1.5", true, 1.5},   {2, "-2.5e2", true, -250}, {2, ".5", true, 0.5},    {2, "  3", true, 3.0},
        {2, "true", false, 0.0}, {2, "nan", false, 0.0},    {2, "inf", false, 0.0},  {2, "1e999", false, 0.0},
        {2, "0x10", true, 0.0},  {2, "", false, 0.0},       {7, "1.25", true, 1.25}, {7, "2.9", true, 2.9},
    };
    for (const auto& c : cases)
    {
        // 42 is not the result of any case, so it shows that a refused text leaves the output
        // alone.
        double value = 42.0;
        EXPECT_EQ(TextToParamValue(c.text, value, c.type), c.read) << c.type << " '" << c.text << "'";
        EXPECT_EQ(value, c.read ? c.value : 42.0) << c.type << " '" << c.text << "'";
    }
    double value = 42.0;
    EXPECT_FALSE(TextToParamValue(nullptr, value, 0));
    EXPECT_EQ(value, 42.0);
}

TEST(ParamValueText, DefaultFormatsByTypeAndNumericText)
{
    // Types 0, 1 and 3 print without decimals. Type 2 and the unknown types 4 and -1 print two.
    const struct
    {
        int type;
        double value;
        const char* shown;
    } cases[] = {{0, 0.75, "1"}, {1, 2.6, "3"}, {2, 0.5, "0.50"}, {3, 0.25, "0"}, {4, 1.0, "1.00"}, {-1, 1.0, "1.00"}};
    for (const auto& c : cases)
    {
        char* text = nullptr;
        char* returned = FormatValueCLocale(text, c.type, c.value);
        // The function allocates the text and the caller frees it. The returned pointer is the
        // same array, so it must not be freed a second time.
        const std::unique_ptr<char[]> owned(text);
        EXPECT_EQ(returned, text);
        EXPECT_STREQ(text, c.shown) << c.type;
    }

    // The start of the text decides: "9x" passes although "x" is no digit, while "e1" and ",5" do
    // not. Null and empty text pass as well.
    for (const char* numeric : {static_cast<const char*>(nullptr), "", ".2", "#", "+1", "-", " ", "0", "9x"})
        EXPECT_TRUE(IsNumericText(numeric)) << (numeric ? numeric : "null");
    for (const char* other : {"abc", "%.2f", "e1", ",5"})
        EXPECT_FALSE(IsNumericText(other)) << other;
}

TEST(ParamValueText, NumberTextIgnoresTheThreadLocale)
{
    Testing::CCommaLocaleScope comma;
    // Without a locale that writes a decimal comma the checks below would pass without proving
    // anything, so the test is skipped.
    if (!comma.IsActive())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";

    CParamValueToText converter("%.2f", true, "{value}");
    EXPECT_EQ(ShowValue(converter, 1.5), "1.50");
    EXPECT_EQ(ShowValue(converter, 1500.0), "1.50k");

    double value = 0.0;
    ASSERT_TRUE(converter.TextToValue("2.5k", value));
    EXPECT_EQ(value, 2500.0);
    ASSERT_TRUE(converter.TextToValue("1,5", value));
    // The comma is not a decimal separator even in this locale. Reading stops there and gives 1.
    EXPECT_EQ(value, 1.0);
    ASSERT_TRUE(TextToParamValue("0.25", value, 2));
    EXPECT_EQ(value, 0.25);

    char* text = nullptr;
    // The free function prints without a converter, so its independence from the locale is checked
    // separately.
    FormatValueCLocale(text, 2, 0.25);
    const std::unique_ptr<char[]> owned(text);
    EXPECT_STREQ(text, "0.25");
}

} // namespace
} // namespace Orrin::DataModel::Objects
