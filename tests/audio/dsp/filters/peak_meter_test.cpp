/*
 * Checks a meter that tracks the peak, held peak, maximum and clipping of its input channels and
 * reports them as parameters. The fixture sets the meter up with a sample rate, takes a property
 * set from it and then passes blocks to Process; ComputeOutputData turns the levels into output
 * values before they are read. The plain tests build meters without Setup, to check the parameter
 * lists, the behaviour without a sample rate, and cloning.
 */
#include "audio/dsp/filters/peak_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/dsp/dynamic_audio_stream.h"
#include "audio/dsp/empty_stream.h"
#include "tests/audio/dsp/stream_test_support.h"

namespace Orrin::Audio::DSP::Filters {
namespace {

// The meterList setting decides where the results are published: on the filter's output parameters
// or on its separate meter parameters.
PeakMeterSettings Channels(int32_t channels, bool meterList = false)
{
    PeakMeterSettings settings;
    settings.channels = channels;
    settings.meterList = meterList;
    return settings;
}

// Copies the names into std::string so that the lists compare by content, not by pointer.
std::vector<std::string> Names(const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& infos)
{
    std::vector<std::string> names;
    for (int i = 0; i < infos.GetCount(); ++i)
        names.push_back(infos.GetItem(i).GetName());
    return names;
}

// A meter set up at 44100 Hz with its default parameters, fed blocks of
// samples on its channels with a host value of 1.
class PeakMeterBlocks : public ::testing::Test
{
protected:
    explicit PeakMeterBlocks(int32_t channels = 1) : meter(Channels(channels))
    {
        FilterSetupData setup;
        setup.applyDefaults = true;
        setup.maximumBlockSize = 64;
        meter.Setup(setup, 44100.0);
        // Starts from the meter's own defaults, so SetParameter can pass the complete set with
        // just one value altered.
        properties.InitFromFilter(meter);
        inputs.Resize(channels);
        // The process data points at the fixture's members; a test that swaps in its own streams
        // must keep them alive through Process.
        data.inputs = &inputs;
        data.outputs = &noOutputs;
        // Blocks with a host value of 0 reset the levels instead of being measured.
        data.hostValue = 1;
    }

    // Puts the same samples on all channels. The stream lengths and the frame count come from the
    // one vector, so they cannot disagree.
    void Feed(std::vector<float> samples)
    {
        for (int i = 0; i < inputs.GetCount(); ++i)
        {
            CDynamicAudioStream& stream = inputs.GetVector()[i];
            stream.SetLength(static_cast<int32_t>(samples.size()));
            std::copy(samples.begin(), samples.end(), stream.GetWriteBuffer());
        }
        data.frames = static_cast<int32_t>(samples.size());
        meter.Process(data);
    }

    // The set keeps its values between calls, so successive calls on one index form a sequence.
    // The clip reset test relies on this, since its result depends on the previous value.
    void SetParameter(int index, double value)
    {
        properties.GetParamsValues().SetValue(index, value);
        meter.ApplyProperties(properties);
    }

    // The output values come from the current levels through ComputeOutputData, so it has to run
    // before the read.
    double Output(int index)
    {
        meter.ComputeOutputData();
        return meter.GetOutputParamsValues().GetValue(index);
    }

    CPeakMeter meter;
    CFilterProperties properties;
    CDynamicAudioStreams inputs;
    CEmptyStreams noOutputs;
    FilterProcessData data;
};

TEST(PeakMeter, NamesItsOutputsPerChannel)
{
    CPeakMeter mono(Channels(1));
    EXPECT_EQ(Names(mono.GetOutputParamsInfos()),
              (std::vector<std::string>{"Peak", "Peak Hold", "Peak Max", "Clipped"}));
    EXPECT_EQ(mono.GetOutputParamsValues().GetCount(), 4);

    CPeakMeter stereo(Channels(2));
    EXPECT_EQ(Names(stereo.GetOutputParamsInfos()),
              (std::vector<std::string>{"Peak(1)", "Peak Hold(1)", "Peak Max(1)", "Clipped(1)", "Peak(2)",
                                        "Peak Hold(2)", "Peak Max(2)", "Clipped(2)"}));
    // Four outputs per channel are stored channel by channel, so index 4 is the second channel's
    // peak and index 7 its clip flag.
    const DataModel::Objects::IConstParamInfo& peak = stereo.GetOutputParamsInfos().GetItem(4);
    EXPECT_EQ(peak.GetType(), 2u);
    EXPECT_STREQ(peak.GetUnit(), "dB");
    EXPECT_EQ(peak.GetMin(), -60.0);
    EXPECT_EQ(peak.GetMax(), 0.0);
    EXPECT_EQ(peak.GetDefault(), -60.0);
    // ValueToText leaves its result in a buffer that the test frees with delete[]. One decimal is
    // kept, so -6.02 reads "-6.0".
    char* text = nullptr;
    EXPECT_STREQ(peak.GetValueToText().ValueToText(text, -6.02), "-6.0");
    delete[] text;
    EXPECT_STREQ(stereo.GetOutputParamsInfos().GetItem(7).GetValueToText().ValueToText(text, 1.0), "Clip");
    delete[] text;

    // On the meter list the output list stays empty, and so do its values.
    CPeakMeter listed(Channels(2, true));
    EXPECT_EQ(listed.GetOutputParamsInfos().GetCount(), 0);
    EXPECT_EQ(listed.GetOutputParamsValues().GetCount(), 0);
    EXPECT_EQ(listed.GetMeterParamsInfos().GetCount(), 8);
    EXPECT_EQ(listed.GetMeterParamsValues().GetCount(), 8);
    EXPECT_EQ(listed.GetProcessInfo().GetInputs().GetCount(), 2);
    EXPECT_EQ(listed.GetProcessInfo().GetOutputs().GetCount(), 0);
}

TEST(PeakMeter, DescribesItselfAndItsInputs)
{
    CPeakMeter meter(Channels(1));
    const IConstFilterProductInfo& info = meter.GetProductInfo();
    EXPECT_STREQ(info.GetName(), "Peak Meter");
    EXPECT_STREQ(info.GetDescription(), "Peak Level Meter");
    EXPECT_STREQ(info.GetManufacturer(), "Quenlo Audio");
    EXPECT_STREQ(info.GetVersion(), "1.0");
    // In the filter category table 13 is "Undefined", not "Analysis".
    EXPECT_EQ(info.GetKind(), 13);
    // Equal addresses show that meters with different channel counts share one product info
    // object.
    EXPECT_EQ(&info, &CPeakMeter(Channels(3)).GetProductInfo());

    EXPECT_EQ(Names(meter.GetInputParamsInfos()),
              (std::vector<std::string>{"Attack", "Hold", "Release", "Meter Hold", "Hold Reset Speed", "Clip Reset",
                                        "Max Peak Reset"}));
    const DataModel::Objects::IConstParamInfo& release = meter.GetInputParamsInfos().GetItem(2);
    EXPECT_EQ(release.GetMax(), 3000.0);
    EXPECT_EQ(release.GetDefault(), 400.0);
    EXPECT_STREQ(meter.GetInputParamsInfos().GetItem(4).GetUnit(), "dB/s");
    EXPECT_STREQ(meter.GetInputParamsInfos().GetItem(5).GetDescription(), "Resets the Clip Memory when value changes");
}

TEST_F(PeakMeterBlocks, DefaultsAt44100HzGiveTheLengthsAndTail)
{
    // The length is the time in frames: the 400 ms release default at 44100 Hz gives 0.4 * 44100 =
    // 17640.
    EXPECT_EQ(meter.GetReleaseLength(), 17640);
    EXPECT_EQ(meter.GetHoldLength(), 0);
    EXPECT_EQ(meter.GetMeterHoldLength(), 66150);
    EXPECT_EQ(meter.GetHoldResetLength(), 58800);
    // Equals the meter hold length plus three hold reset lengths: 66150 + 3 * 58800 = 242550.
    EXPECT_EQ(meter.GetTailSize(), 242550);
}

TEST_F(PeakMeterBlocks, ClipsOnlyAboveFullScaleAndClipResetClearsAtEachCrossing)
{
    // Exactly 1.0 in either direction is still full scale. The next block uses the nearest float
    // beyond it, so the comparison has to be strict and work on the magnitude.
    Feed({0.5f, 1.0f, -1.0f});
    EXPECT_FALSE(meter.IsClipped(0));
    EXPECT_EQ(Output(CPeakMeter::kClipped), 0.0);
    Feed({-1.0000001f});
    EXPECT_TRUE(meter.IsClipped(0));
    EXPECT_EQ(Output(CPeakMeter::kClipped), 1.0);

    // A reset fires when the value changes sides of 0.5, with 0.5 itself on the lower side. Going
    // from 1.0 to 0.7 stays above and from 0.0 to 0.5 stays below, so neither clears; 0.7 to 0.0
    // and 0.5 to 0.51 do.
    const struct
    {
        double value;
        bool clears;
    } steps[] = {{1.0, true}, {1.0, false}, {0.7, false}, {0.0, true}, {0.5, false}, {0.51, true}};
    for (const auto& step : steps)
    {
        // Clips again before each step, so the flag afterwards reflects that step's value alone.
        Feed({2.0f});
        SetParameter(CPeakMeter::kClipReset, step.value);
        EXPECT_EQ(meter.IsClipped(0), !step.clears) << step.value;
    }

    // Max Peak Reset works the same way on the largest level.
    EXPECT_GT(meter.GetMaximumLevel(0), 1.0);
    SetParameter(CPeakMeter::kMaxPeakReset, 1.0);
    EXPECT_EQ(meter.GetMaximumLevel(0), 0.0);
}

TEST_F(PeakMeterBlocks, LevelsReadAsDecibelsWithinTheRange)
{
    // A level of 0 has no finite decibel value and reads as the lower limit. Likewise 4.0, about
    // +12 dB, reads as the upper limit of 0 below.
    EXPECT_EQ(Output(CPeakMeter::kPeak), -60.0);
    Feed({0.5f});
    // 20 * log10(0.5) is about -6.0206.
    EXPECT_NEAR(Output(CPeakMeter::kPeak), -6.0206, 1e-4);
    EXPECT_NEAR(Output(CPeakMeter::kPeakHold), -6.0206, 1e-4);
    Feed({4.0f});
    EXPECT_EQ(Output(CPeakMeter::kPeak), 0.0);
    EXPECT_EQ(Output(CPeakMeter::kPeakMax), 0.0);

    // Release 0 makes the level jump to the current magnitude after the hold;
    // a hold reset speed of 0 keeps the hold level where it is.
    SetParameter(CPeakMeter::kRelease, 0.0);
    SetParameter(CPeakMeter::kHoldResetSpeed, 0.0);
    SetParameter(CPeakMeter::kMeterHold, 0.0);
    EXPECT_EQ(meter.GetReleaseCoefficient(), 0.0);
    EXPECT_EQ(meter.GetHoldFallCoefficient(), 1.0);
    Feed({0.25f, 0.125f});
    // With a release coefficient of 0 nothing remains of the earlier 4.0, so the level ends at the
    // last sample. The hold level is multiplied by 1 and keeps the 4.0.
    EXPECT_EQ(meter.GetPeakLevel(0), 0.125);
    EXPECT_EQ(meter.GetHoldLevel(0), 4.0);
}

TEST_F(PeakMeterBlocks, AGatedMeterResetsItsLevelsOnBlocksWithoutHostValue)
{
    Feed({0.5f});
    data.hostValue = 0;
    // 0.9 exceeds the earlier 0.5, so the unchanged maximum below shows that the block was not
    // measured.
    Feed({0.9f});
    EXPECT_EQ(meter.GetPeakLevel(0), 0.0);
    EXPECT_EQ(meter.GetHoldLevel(0), 0.0);
    EXPECT_EQ(meter.GetMaximumLevel(0), 0.5);
}

TEST_F(PeakMeterBlocks, ASilentChannelAtTheFloorIsNotReadAndKeepsItsClipFlagAndMaximum)
{
    Feed({1.5f});
    // The gated block brings the peak and hold levels to 0 but leaves the clip flag and maximum
    // from the 1.5 sample, which is the state this test needs.
    data.hostValue = 0;
    Feed({0.0f});
    data.hostValue = 1;

    Testing::CCountingStream silent(16);
    silent.SetSilent(true);
    Testing::CStreamList streams{&silent};
    data.inputs = &streams;
    data.frames = 16;
    meter.Process(data);
    // The stream counts requests for its buffer; none means that the silent flag alone was enough
    // to skip the samples.
    EXPECT_EQ(silent.Calls(Testing::CCountingStream::kGetBuffer), 0);
    EXPECT_TRUE(meter.IsClipped(0));
    EXPECT_EQ(meter.GetMaximumLevel(0), 1.5);
}

TEST(PeakMeter, WithoutASampleRateNewValuesChangeNothing)
{
    // Setup is left out, so the meter has no sample rate. Processing still detects the clip, which
    // gives the resets below something to clear.
    CPeakMeter meter(Channels(1));
    CFilterProperties properties;
    properties.InitFromFilter(meter);

    CDynamicAudioStreams inputs(1);
    inputs.GetVector()[0].SetLength(1);
    inputs.GetVector()[0].GetWriteBuffer()[0] = 3.0f;
    CEmptyStreams outputs;
    FilterProcessData data;
    data.inputs = &inputs;
    data.outputs = &outputs;
    data.frames = 1;
    data.hostValue = 1;
    meter.Process(data);
    ASSERT_TRUE(meter.IsClipped(0));

    properties.GetParamsValues().SetValue(CPeakMeter::kClipReset, 1.0);
    properties.GetParamsValues().SetValue(CPeakMeter::kMaxPeakReset, 1.0);
    // With a sample rate, going from the default to 1.0 would clear both the clip flag and the
    // maximum. Here the new values are not taken up, so the lengths stay 0 as well.
    meter.ApplyProperties(properties);
    EXPECT_EQ(meter.GetReleaseLength(), 0);
    EXPECT_EQ(meter.GetMeterHoldLength(), 0);
    EXPECT_EQ(meter.GetReleaseCoefficient(), 0.0);
    EXPECT_TRUE(meter.IsClipped(0));
    EXPECT_EQ(meter.GetMaximumLevel(0), 3.0);
}

TEST(PeakMeter, ACloneCarriesTheStateAndSettings)
{
    CPeakMeter meter(Channels(2, true));
    CDynamicAudioStreams inputs(2);
    for (int i = 0; i < 2; ++i)
    {
        inputs.GetVector()[i].SetLength(1);
        // Gives the channels different levels, 0.5 and 1.0, so a clone that mixed up its channels
        // would be noticed.
        inputs.GetVector()[i].GetWriteBuffer()[0] = 0.5f * static_cast<float>(i + 1);
    }
    CEmptyStreams outputs;
    FilterProcessData data;
    data.inputs = &inputs;
    data.outputs = &outputs;
    data.frames = 1;
    data.hostValue = 1;
    meter.Process(data);

    std::unique_ptr<IFilter> clone(meter.Clone());
    // Casting to a reference throws if the clone has another type, so the checks below cannot run
    // on a null pointer.
    auto& copy = dynamic_cast<CPeakMeter&>(*clone);
    EXPECT_EQ(copy.GetPeakLevel(1), 1.0);
    EXPECT_EQ(copy.GetMeterParamsInfos().GetCount(), 8);
    copy.ComputeOutputData();
    // Index 4 is the second channel's peak: 1.0 is 0 dB, whereas a clone without the levels would
    // read -60.
    EXPECT_NEAR(copy.GetMeterParamsValues().GetValue(4), 0.0, 1e-12);
}

} // namespace
} // namespace Orrin::Audio::DSP::Filters
