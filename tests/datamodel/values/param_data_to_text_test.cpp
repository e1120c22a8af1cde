/*
 * Checks the formatter that expands a text template with a parameter's name, unit, range, value
 * and texts. Some tokens are printed with the formatter's own number format, others come from the
 * converter in the parameter's info or from its objects factory. Changes to the template or to the
 * inner number converter reach listeners through a single changed event.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/param_data_to_text.h"
#include "tests/datamodel/values/change_counter.h"
#include "tests/datamodel/values/model_test_support.h"

namespace Orrin::DataModel::Objects {
namespace {

// The formatter returns the same new array that it stores in the reference. The caller has to free
// it, which happens here after the returned string has copied the text.
std::string Format(const CParamDataToText& formatter, const IConstCaptureParam& param)
{
    char* text = nullptr;
    const std::unique_ptr<char[]> owned(formatter.Format(param, text));
    EXPECT_EQ(owned.get(), text);
    return text;
}

class ParamDataToTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CParamInfo& info = gain.GetWritableInfo();
        info.SetName("Gain");
        info.SetUnit("dB");
        info.SetDescription("Output level");
        info.SetMax(10.0);
        info.SetDefault(2.0);
        gain.SetValue(1.5);

        CParamInfo& modeInfo = mode.GetWritableInfo();
        modeInfo.SetName("Mode");
        modeInfo.SetType(kParamTypeInteger);
        modeInfo.SetMax(1.0);
        // The second argument hands the converter to the info, which then deletes it.
        modeInfo.SetValueToText(new CEnumToText("Off;On"), true);
        mode.SetValue(1.0);

        // Makes a new string for each request. The formatter has to give it back, and the shared
        // released count shows whether it did.
        displayName.Add<IConstCaptureString>("display_name", [] { return new CCaptureString("Output Gain"); });
        named.GetWritableInfo().SetName("Gain");
        named.GetWritableInfo().SetObjectsFactory(&displayName);
    }

    CCaptureParam gain;
    CCaptureParam mode;
    CCaptureParam named;
    Testing::CTestMetadata displayName;
};

TEST_F(ParamDataToTextTest, ExpandsTheTemplate)
{
    struct SCase
    {
        const char* textTemplate;
        const CCaptureParam* param;
        const char* expected;
    };
    // {value}, {min}, {max} and {default} use the formatter's "%.1f", while {as_string} and
    // {text_value} use the info's converter, hence "1.50 dB" next to "1.5". In "{{value}}" the
    // first two braces become one literal brace and the rest is copied as it stands. Token names
    // are case-sensitive, and {display_name} falls back to the name when the parameter has no
    // factory.
    const SCase cases[] = {
        {"{name}: {value} {unit}", &gain, "Gain: 1.5 dB"},
        {"{min}..{max} ({default}) {comment}", &gain, "0.0..10.0 (2.0) Output level"},
        {"{as_string}", &gain, "1.50 dB"},
        {"{{value}}", &gain, "{value}}"},
        {"a {foo} b {Value}", &gain, "a {foo} b {Value}"},
        {"{name} {value", &gain, "Gain {value"},
        {"{", &gain, "{"},
        {"", &gain, ""},
        {"{display_name}", &gain, "Gain"},
        {"{display_name}", &named, "Output Gain"},
        {"{text_value} / {value}", &mode, "On / 1.0"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.textTemplate);
        const CParamDataToText formatter("%.1f", false, c.textTemplate);
        EXPECT_EQ(Format(formatter, *c.param), c.expected);
    }
    // Just one case uses the parameter with a factory, so one object is made and one released.
    EXPECT_EQ(displayName.Shared().released, 1); // the display name went back
}

TEST_F(ParamDataToTextTest, TemplateAndNumberSettingsRaiseTheChangedEvent)
{
    CParamDataToText formatter("%.1f", false, "{value}");
    Testing::CChangeCounter changed(formatter.GetChangedEvent());
    formatter.SetTemplate("{value}");
    EXPECT_EQ(changed.count, 0);
    formatter.SetTemplate("{value} {unit}");
    EXPECT_EQ(changed.count, 1);
    // The inner converter raises its own event, and the formatter passes it on as a change of the
    // whole text.
    formatter.GetValueToText().SetFormat("%.3f");
    EXPECT_EQ(changed.count, 2);
    EXPECT_EQ(Format(formatter, gain), "1.500 dB");
}

} // namespace
} // namespace Orrin::DataModel::Objects
