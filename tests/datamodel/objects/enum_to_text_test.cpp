/*
 * Checks the conversion between numbers and the labels of a semicolon-separated list, in both
 * directions. Towards text, the value is rounded and its distance from the first value picks the
 * label; anything outside the list gives a separate text. Towards numbers, the labels are tried
 * first, then the text is read as a number, whole or real depending on the third constructor
 * argument. A failed read leaves the output as it was.
 */
#include "datamodel/objects/enum_to_text.h"

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::ShowValue;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(EnumToText, ValuesRoundToTheirLabel)
{
    const CEnumToText onOff("Off;On", 0, false);
    // -0.4 rounds to 0 and shows "Off", while -0.6 rounds to -1, below the first label. NaN, the
    // infinities and values beyond the int range have to be caught before a conversion to int,
    // which is undefined for them.
    const struct
    {
        double value;
        const char* shown;
    } cases[] = {
        {0.0, "Off"},
        {1.0, "On"},
        {0.6, "On"},
        {-0.4, "Off"},
        {-0.6, "Out Of Bounds"},
        {2.0, "Out Of Bounds"},
        {std::nan(""), "Out Of Bounds"},
        {3e9, "Out Of Bounds"}, // beyond the int range
        {-3e9, "Out Of Bounds"},
        {1e300, "Out Of Bounds"},
        {kInf, "Out Of Bounds"},
        {-kInf, "Out Of Bounds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShowValue(onOff, c.value), c.shown) << c.value;
}

TEST(EnumToText, FirstValueShiftsTheLabels)
{
    const CEnumToText fromOne("wireframe;solid", 1, false);
    EXPECT_EQ(ShowValue(fromOne, 1.0), "wireframe");
    // The index is 2 - 1 = 1, the second label.
    EXPECT_EQ(ShowValue(fromOne, 2.0), "solid");
    EXPECT_EQ(ShowValue(fromOne, 0.0), "Out Of Bounds");

    // Near the end of the int range the index is still exact.
    const CEnumToText atTheTop("A;B", INT_MAX - 1, false);
    EXPECT_EQ(ShowValue(atTheTop, INT_MAX - 1.0), "A");
    EXPECT_EQ(ShowValue(atTheTop, static_cast<double>(INT_MAX)), "B");
    // The 1.0 makes this a double sum; in int it would overflow. Its index is 2, just past the two
    // labels.
    EXPECT_EQ(ShowValue(atTheTop, INT_MAX + 1.0), "Out Of Bounds");

    const CEnumToText fromBottom("A;B", INT_MIN, false);
    EXPECT_EQ(ShowValue(fromBottom, static_cast<double>(INT_MIN)), "A");
    // Also computed in double: one below the lowest int, so it must not wrap round to a valid
    // index.
    EXPECT_EQ(ShowValue(fromBottom, INT_MIN - 1.0), "Out Of Bounds");
}

TEST(EnumToText, ListsSplitAtEverySemicolon)
{
    CEnumToText labels("A;;B", 0, false);
    EXPECT_EQ(labels.GetTextCount(), 3);
    // The empty label between the semicolons counts and keeps its index, which puts "B" at 2.
    EXPECT_EQ(ShowValue(labels, 1.0), "");
    EXPECT_EQ(ShowValue(labels, 2.0), "B");

    labels.SetTexts("", 5);
    // An empty list has no labels at all, not one empty label.
    EXPECT_EQ(labels.GetTextCount(), 0);
    EXPECT_EQ(labels.GetFirstValue(), 5);
    EXPECT_EQ(ShowValue(labels, 5.0), "Out Of Bounds");

    labels.SetTexts("x;y", -1);
    labels.SetOutOfBoundsText("?");
    EXPECT_EQ(ShowValue(labels, -1.0), "x");
    // 1 - (-1) = 2 is past the two labels, so the replaced text shows.
    EXPECT_EQ(ShowValue(labels, 1.0), "?");
}

TEST(EnumToText, TextMatchesLabelsThenReadsNumbers)
{
    CEnumToText onOff("Off;On", 0, false);
    // "1.6" is cut to 1, not rounded to 2, because this object reads whole numbers. "7" is
    // accepted although no label stands for it.
    const struct
    {
        const char* text;
        bool read;
        double value;
    } ignoringCase[] = {
        {"on", true, 1.0}, {"OFF", true, 0.0}, {"1", true, 1.0}, {"7", true, 7.0},
        {"1.6", true, 1.0}, {"maybe", false, 0.0}, {"", false, 0.0},
    };
    for (const auto& c : ignoringCase)
    {
        // 42 is a marker that a failed read must leave in place.
        double value = 42.0;
        EXPECT_EQ(onOff.TextToValue(c.text, value), c.read) << c.text;
        EXPECT_EQ(value, c.read ? c.value : 42.0) << c.text;
    }

    // From here labels match only in their exact case, while numbers are still read.
    onOff.SetOption(true);
    double value = 42.0;
    EXPECT_FALSE(onOff.TextToValue("on", value));
    EXPECT_EQ(value, 42.0);
    EXPECT_TRUE(onOff.TextToValue("On", value));
    EXPECT_EQ(value, 1.0);
    EXPECT_TRUE(onOff.TextToValue("1", value));
    EXPECT_EQ(value, 1.0);

    const CEnumToText fromOne("Off;On", 1, false);
    EXPECT_TRUE(fromOne.TextToValue("On", value));
    // "On" has index 1, and adding the first value 1 gives 2.
    EXPECT_EQ(value, 2.0);

    const CEnumToText realFallback("Off;On", 0, true);
    EXPECT_TRUE(realFallback.TextToValue("1.6", value));
    EXPECT_EQ(value, 1.6);
    // Even where real numbers are read, text that spells NaN is refused.
    EXPECT_FALSE(realFallback.TextToValue("nan", value));
}

TEST(EnumToText, CloneCopiesEveryField)
{
    CEnumToText original("Dots;Curve", 3, true);
    original.SetOption(true);
    original.SetOutOfBoundsText("none");
    const std::unique_ptr<IParamValueToText> clone(original.Clone());
    // Changed after cloning, so a clone that shared its labels would now fail.
    original.SetTexts("changed", 0);

    EXPECT_EQ(ShowValue(*clone, 4.0), "Curve");
    EXPECT_EQ(ShowValue(*clone, 9.0), "none");
    double value = 0.0;
    // Refusing "dots" shows that the case option was cloned; reading 2.5 further down shows the
    // same for the real-number setting.
    EXPECT_FALSE(clone->TextToValue("dots", value));
    EXPECT_TRUE(clone->TextToValue("Dots", value));
    EXPECT_EQ(value, 3.0);
    EXPECT_TRUE(clone->TextToValue("2.5", value));
    EXPECT_EQ(value, 2.5);
}

} // namespace
} // namespace Orrin::DataModel::Objects
