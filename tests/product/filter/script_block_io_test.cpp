/*
 * Checks three conversions between a script and the host: doubles to float samples, four raw bytes
 * to a MIDI event, and a percentage to a parameter's range. The first and last take a flag that
 * can change the result, so both settings are tried. MIDI events go to a recording target whose
 * list is then matched by index against the case table.
 */
#include "product/filter/script_block_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/product/filter/dsp_script_test_support.h"

namespace PluginsFilters {
namespace {

TEST(ScriptBlockIO, ConvertsScriptSamplesToHostSamples)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        float source;
        float native;
    };
    // 1e-40 is too small for a normal float and becomes 0 either way; 1e39 is too large and
    // becomes 0 or infinity depending on the flag.
    const Case cases[] = {
        {1e-40, 0.0f, 0.0f},
        {-1e-40, 0.0f, 0.0f},
        {1e-45, 0.0f, 0.0f},
        {1e39, 0.0f, std::numeric_limits<float>::infinity()},
        {-inf, 0.0f, -std::numeric_limits<float>::infinity()},
        {0.5, 0.5f, 0.5f},
        {-1e-30, -1e-30f, -1e-30f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ScriptSampleToFloat(c.value, false), c.source) << c.value;
        EXPECT_EQ(ScriptSampleToFloat(c.value, true), c.native) << c.value;
    }
    EXPECT_TRUE(std::isnan(ScriptSampleToFloat(std::nan(""), false)));
    EXPECT_TRUE(std::isnan(ScriptSampleToFloat(std::nan(""), true)));
}

TEST(ScriptBlockIO, CountsFourBytesOnlyForSystemExclusiveData)
{
    struct Case
    {
        uint8_t bytes[4];
        int size;
    };
    const Case cases[] = {
        {{0x90, 0x3C, 0x64, 0x00}, 3},
        {{0xF0, 0x7E, 0x01, 0xF7}, 4},
        {{0x01, 0x02, 0x03, 0x04}, 4},
        {{0xF7, 0x00, 0x00, 0x00}, 4},
        {{0x01, 0x02, 0x03, 0xFE}, 3},
    };
    Testing::CRecordingMIDITarget target;
    for (const Case& c : cases)
        SendScriptMIDIEvent(target, c.bytes, 2.5);
    ASSERT_EQ(target.events.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(target.events[i].GetSize(), cases[i].size) << i;
        EXPECT_EQ(target.events[i].GetTimeStamp(), 2.5);
        // All four bytes are compared, even where the size is 3.
        EXPECT_EQ(std::memcmp(target.events[i].GetData(), cases[i].bytes, 4), 0) << i;
    }
}

TEST(ScriptBlockIO, MapsPercentagesThroughTheSinglePrecisionFactor)
{
    CKorvaneFilter::ScriptParamInfo info;
    info.min = -12.0;
    info.max = 12.0;
    info.customRange = true;
    // The factor is 0.01 rounded to single precision, so 50 percent lands about 2.7e-7 below the
    // centre 0 instead of on it.
    const double expected = -12.0 + 24.0 * (50.0 * 0.009999999776482582);
    EXPECT_EQ(ScriptParamValue(info, false, 50.0), expected);
    EXPECT_NE(expected, 0.0);
    // The value passes through unmapped here because both the flag and customRange are set;
    // clearing customRange below brings the mapping back.
    EXPECT_EQ(ScriptParamValue(info, true, 3.0), 3.0);
    info.customRange = false;
    EXPECT_EQ(ScriptParamValue(info, true, 50.0), expected);
}

} // namespace
} // namespace PluginsFilters
