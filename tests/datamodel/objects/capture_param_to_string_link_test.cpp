/*
 * Covers CCaptureParamToStringLink, which renders a parameter through a text template into a
 * string object. The tests change the value, the template, the unit or the source and read the
 * resulting string. What triggers a rewrite depends on the mode: value changes need an enabled
 * link, template and info changes also work on a disabled one, and modify-only mode leaves value
 * changes as the sole trigger.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_param_to_string_link.h"
#include "datamodel/objects/capture_string.h"
#include "tests/datamodel/objects/link_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;

struct ParamToStringFixture : ::testing::Test
{
    ParamToStringFixture()
    {
        Testing::SetRange(param, 0, 1, 0.37);
        param.GetWritableInfo().SetUnit("dB");
    }

    std::string ValueAsText() const
    {
        // GetValueAsText returns an array owned by the caller. The copy into std::string is made
        // before it is freed.
        const std::unique_ptr<char[]> text(param.GetValueAsText());
        return text.get();
    }

    CCaptureParam param;
    CCaptureString text;
};

TEST_F(ParamToStringFixture, TheDefaultTemplateGivesTheParametersValueText)
{
    CCaptureParamToStringLink link(&param, &text);
    EXPECT_EQ(ValueAsText(), "0.37 dB");
    // The link is not enabled, yet constructing it with both ends already writes the string.
    EXPECT_STREQ(text.GetValue(), "0.37 dB");

    link.GetTextFormatter().SetTemplate("{value}");
    // Used alone, the placeholder gives one decimal and no unit, so 0.37 becomes 0.4.
    EXPECT_STREQ(text.GetValue(), "0.4");
}

TEST_F(ParamToStringFixture, ValueChangesAreWrittenOnlyWhileEnabled)
{
    CCaptureParamToStringLink link(&param, &text);
    param.SetValue(0.5);
    // The new 0.5 is not written yet. It appears with the next rewrite, which the template change
    // below causes.
    EXPECT_STREQ(text.GetValue(), "0.37 dB");

    // Template and info changes rewrite the string of a disabled link.
    link.GetTextFormatter().SetTemplate("{value} {unit}");
    EXPECT_STREQ(text.GetValue(), "0.5 dB");
    param.GetWritableInfo().SetUnit("Hz");
    EXPECT_STREQ(text.GetValue(), "0.5 Hz");

    link.SetEnabled(true);
    param.SetValue(0.25);
    // 0.25 lies exactly between two results at one decimal and comes out as 0.2, not 0.3.
    EXPECT_STREQ(text.GetValue(), "0.2 Hz");
    link.Pause(true);
    param.SetValue(0.75);
    EXPECT_STREQ(text.GetValue(), "0.2 Hz");
}

TEST_F(ParamToStringFixture, InModifyOnlyModeOnlyValueChangesRewrite)
{
    CCaptureParamToStringLink link(nullptr, nullptr);
    // Set before the ends are attached, because attaching them would otherwise write the string at
    // once.
    link.SetModifyOnly(true);
    link.SetEnabled(true);
    link.SetSource(&param);
    link.SetTarget(&text);
    EXPECT_STREQ(text.GetValue(), "");

    link.GetTextFormatter().SetTemplate("{value}");
    param.GetWritableInfo().SetUnit("Hz");
    EXPECT_STREQ(text.GetValue(), "");

    param.SetValue(0.5);
    EXPECT_STREQ(text.GetValue(), "0.5");
}

TEST_F(ParamToStringFixture, AMissingEndWritesNothing)
{
    CCaptureParamToStringLink noSource(nullptr, &text);
    noSource.SetEnabled(true);
    // Even an explicit update leaves the string untouched without a source.
    noSource.Update();
    EXPECT_STREQ(text.GetValue(), "");
}

TEST_F(ParamToStringFixture, ANewSourceRewritesAndTheOldOneIsLetGo)
{
    CCaptureParam other;
    Testing::SetRange(other, 0, 1, 0.9);
    CCaptureParamToStringLink link(&param, &text);
    link.GetTextFormatter().SetTemplate("{value}");

    link.SetSource(&other);
    // Setting a source rewrites the string although the link is disabled.
    EXPECT_STREQ(text.GetValue(), "0.9");
    CChangeCounter changes(text.GetValueChangedEvent());
    // An info change of the current source would cause a rewrite, but one of the replaced source
    // must not.
    param.GetWritableInfo().SetUnit("Hz");
    EXPECT_EQ(changes.count, 0);
}

TEST_F(ParamToStringFixture, GesturesOnTheParameterBecomeGesturesOnTheString)
{
    CCaptureParamToStringLink link(&param, &text);
    link.SetEnabled(true);
    param.BeginCapture();
    // The string's gesture opens and closes in the same call as the parameter's, so no Update is
    // needed.
    EXPECT_TRUE(text.IsCapturing());
    param.EndCapture();
    EXPECT_FALSE(text.IsCapturing());
}

} // namespace
} // namespace Orrin::DataModel::Objects
