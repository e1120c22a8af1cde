/*
 * Checks a builder that turns a string of labels into an enumeration on a parameter's info.
 * Setting the string installs a converter and moves the maximum to the last label, and an empty
 * string brings back the fallback converter if there is one. The builder also follows changes of
 * the minimum, and on leaving gives the info a converter of its own.
 */
#include <gtest/gtest.h>

#include "datamodel/values/param_text_enum_value_builder_string.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::ShowValue;

class EnumValueBuilderTest : public ::testing::Test
{
protected:
    EnumValueBuilderTest() { info.SetMax(5.0); }

    CParamInfo info{kParamTypeInteger};
    // A builder that receives this pointer takes it over. A test that does not pass it on has to
    // delete it itself.
    IParamValueToText* fallback = new CParamValueToText("%.0f", false, "#{value}");
};

TEST_F(EnumValueBuilderTest, LabelsMakeAnEnumerationAndClearingRestoresTheFallback)
{
    CParamTextEnumValueBuilderString builder(&info, fallback);
    EXPECT_EQ(ShowValue(info.GetValueToText(), 1.0), "#1");

    Testing::CChangeCounter changed(builder.GetValueChangedEvent());
    builder.SetValue("Off;On");
    EXPECT_EQ(changed.count, 1);
    // Two labels counted from minimum 0 end at 0 + 2 - 1 = 1.
    EXPECT_EQ(info.GetMax(), 1.0);
    EXPECT_EQ(ShowValue(info.GetValueToText(), 0.0), "Off");
    EXPECT_EQ(ShowValue(info.GetValueToText(), 1.0), "On");
    double value = -1.0;
    // Labels are matched without regard to case.
    EXPECT_TRUE(info.GetValueToText().TextToValue("on", value));
    EXPECT_EQ(value, 1.0);

    builder.SetValue("");
    EXPECT_EQ(&info.GetValueToText(), fallback);
    // The converter is restored, the earlier maximum of 5 is not.
    EXPECT_EQ(info.GetMax(), 1.0);
}

TEST_F(EnumValueBuilderTest, ANewMinimumRenumbersTheLabelsAndKeepsTheMaximum)
{
    CParamTextEnumValueBuilderString builder(&info, fallback);
    builder.SetValue("Off;On");
    info.SetMin(1.0);
    EXPECT_EQ(ShowValue(info.GetValueToText(), 1.0), "Off");
    EXPECT_EQ(ShowValue(info.GetValueToText(), 2.0), "On");
    // The labels now stand for 1 and 2, but a new minimum alone does not move the maximum.
    EXPECT_EQ(info.GetMax(), 1.0);

    // The minimum is rounded half away from zero; the next text counts from it.
    info.SetMin(-1.5);
    builder.SetValue("a;b;c");
    EXPECT_EQ(ShowValue(info.GetValueToText(), -2.0), "a");
    // -1.5 rounds to -2, and three labels end at -2 + 3 - 1 = 0.
    EXPECT_EQ(info.GetMax(), 0.0);
}

TEST_F(EnumValueBuilderTest, WithoutFallbackAnEmptyTextIsAnEnumerationOfNoLabels)
{
    CParamTextEnumValueBuilderString builder(&info, nullptr);
    info.SetMin(2.0);
    builder.SetValue("");
    // No labels would put the end at 2 + 0 - 1 = 1, below the minimum, so the maximum stops at the
    // minimum.
    EXPECT_EQ(info.GetMax(), 2.0);
    builder.SetOutOfBoundsText("none");
    EXPECT_EQ(ShowValue(info.GetValueToText(), 2.0), "none");
    delete fallback;
}

TEST_F(EnumValueBuilderTest, AnInfoOutlivingTheBuilderKeepsAnEqualConverterOfItsOwn)
{
    {
        CParamTextEnumValueBuilderString builder(&info, fallback);
        builder.SetValue("Off;On");
    }
    // The builder is gone here, so the info must not refer to a converter that the builder owned.
    EXPECT_EQ(ShowValue(info.GetValueToText(), 1.0), "On");

    {
        CParamTextEnumValueBuilderString builder(&info, new CParamValueToText("%.0f", false, "#{value}"));
        builder.Disconnect();
        EXPECT_EQ(ShowValue(info.GetValueToText(), 3.0), "#3");
        builder.SetValue("x;y"); // no info any more: nothing is shaped
    }
    EXPECT_EQ(ShowValue(info.GetValueToText(), 3.0), "#3");
    // This maximum comes from the "Off;On" of the first block, and the fallback of the second
    // builder left it in place.
    EXPECT_EQ(info.GetMax(), 1.0);
}

} // namespace
} // namespace Orrin::DataModel::Objects
