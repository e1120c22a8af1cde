#include "datamodel/wrappers/value_format_wrapper.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel {
namespace {

using Testing::ShowValue;

// A parameter's info with its enumeration builder, whose fallback is the
// value-format converter the string writes, as the elements make them.
class ValueFormatTest : public ::testing::Test
{
protected:
    ValueFormatTest()
    {
        info.SetMax(10.0);
        converter->SetValueFormat(".2");
        format.reset(NewValueFormatString(*converter, "gain.value_format"));
        rebuild = NewValueFormatRebuild(*format, builder);
    }
    ~ValueFormatTest() override
    {
        delete rebuild.registration;
        delete rebuild.command;
    }

    Objects::CParamInfo info;
    Objects::CParamValueToText* converter = new Objects::CParamValueToText("%.1f");
    Objects::CParamTextEnumValueBuilderString builder{&info, converter};
    std::unique_ptr<CValueFormatWrapper> format;
    SValueFormatRebuild rebuild{};
};

TEST_F(ValueFormatTest, AWrittenFormatReachesTheConverterAndTheInfo)
{
    EXPECT_STREQ(format->GetInfo().GetDefaultValue(), "%.2f");
    EXPECT_STREQ(format->GetValue(), ".2");

    Testing::CChangeCounter changes(format->GetValueChangedEvent());
    format->SetValue(".3");
    EXPECT_STREQ(converter->GetFormat(), "%.3f");
    EXPECT_EQ(ShowValue(info.GetValueToText(), 1.23456), "1.235");

    format->SetValue("");
    EXPECT_STREQ(converter->GetFormat(), "%.1f");
    EXPECT_EQ(ShowValue(info.GetValueToText(), 1.23456), "1.2");
    EXPECT_EQ(changes.count, 2);
}

TEST_F(ValueFormatTest, EveryWriteRebuildsTheEnumerationConverter)
{
    // Labels make the info an enumeration; a format write keeps them.
    builder.SetValue("low;mid;high");
    format->SetValue(".3");
    EXPECT_EQ(ShowValue(info.GetValueToText(), 1.0), "mid");

    // Without labels the info shows values through the converter again, also
    // after a write that leaves the format as it was.
    builder.CCaptureString::SetValue("");
    info.SetValueToText(new Objects::CParamValueToText("%.0f"), true);
    format->SetValue(".3");
    EXPECT_EQ(ShowValue(info.GetValueToText(), 1.0), "1.000");
}

} // namespace
} // namespace Orrin::DataModel
