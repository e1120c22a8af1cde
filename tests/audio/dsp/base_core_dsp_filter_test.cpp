/*
 * Drives a test filter through setup, regular blocks and silent blocks, and checks what reached
 * it, mostly by its log. TakeLog() hands over the entries gathered since the last call and empties
 * the log, so preparing steps are followed by a call whose result is dropped. For silent blocks
 * the order matters: a setup resets the filter, a regular block starts the tail, and the silent
 * frames after it are counted against the tail size. The outputs tell a processed block from a
 * skipped one, which leaves them flagged silent.
 */
#include "audio/dsp/base_core_dsp_filter.h"

#include <gtest/gtest.h>

#include "audio/dsp/dynamic_audio_stream.h"
#include "audio/dsp/filter_properties_variations.h"
#include "audio/midi/buffer_midi_target.h"
#include "tests/audio/dsp/filter_test_support.h"

namespace Orrin::Audio::DSP {
namespace {

using Log = std::vector<std::string>;
using Testing::CTestFilter;

// Negative channel counts ask for all the channels of the configuration, so a test names only the
// values it varies. The sample rate is not part of this data; it goes to Setup() on its own.
FilterSetupData SetupFor(int32_t index, int32_t inputs = -1, int32_t outputs = -1, int32_t blockSize = 64)
{
    FilterSetupData setup;
    setup.ioConfigurationIndex = index;
    setup.inputChannels = inputs;
    setup.outputChannels = outputs;
    setup.maximumBlockSize = blockSize;
    return setup;
}

// A filter set up on its stereo configuration, with two 64-frame output
// streams that hold audio until something clears them.
class SilentBlocks : public ::testing::Test
{
protected:
    // The closing TakeLog() drops the entries of the setup, so a test sees only its own. The
    // inputs in data stay unset, which a silent block has to cope with.
    void SetUp() override
    {
        filter.Setup(SetupFor(0), 48000);
        outputs.Resize(2);
        data.outputs = &outputs;
        data.frames = 64;
        FillOutputs();
        filter.TakeLog();
    }

    // Called again before each block whose outputs are checked in a loop, because a skipped block
    // leaves the streams silent and the next check needs them to start out with audio.
    void FillOutputs()
    {
        for (int i = 0; i < 2; ++i)
        {
            outputs.GetVector()[i].SetLength(64);
            outputs.GetVector()[i].GetWriteBuffer()[0] = 1.0f;
        }
    }

    bool OutputsSilent() { return outputs.GetVector()[0].IsSilent() && outputs.GetVector()[1].IsSilent(); }

    // Starts the tail, as a silent block right after a setup would be skipped. The log is emptied
    // so that the silent blocks stand alone in it.
    void ProcessRegularBlock()
    {
        filter.Process(data);
        filter.TakeLog();
    }

    CTestFilter filter;
    CDynamicAudioStreams outputs;
    FilterProcessData data;
};

TEST(BaseCoreDSPFilter, AnIndexOutsideTheConfigurationsGivesTheMainConfiguration)
{
    CTestFilter filter;
    const IProcessInfo& processInfo = filter.GetProcessInfo();
    // The process information is itself the main configuration, so its address is the one expected
    // for an index outside the list. Comparing addresses tells it apart from a list entry with the
    // same channel counts.
    const IIOConfiguration& main = processInfo;
    const struct
    {
        int32_t index;
        const IIOConfiguration* expected;
    } cases[] = {{-1, &main},
                 {0, &processInfo.GetIOConfigurations().GetItem(0)},
                 {1, &processInfo.GetIOConfigurations().GetItem(1)},
                 {2, &main},
                 {3, &main},
                 {-5, &main}};
    for (const auto& c : cases)
    {
        filter.Setup(SetupFor(c.index), 48000);
        EXPECT_EQ(&filter.GetCurrentIOConfiguration(), c.expected) << c.index;
        // The index is kept as requested even when it selects no entry: after -5 the filter runs
        // on the main configuration but still reports -5.
        EXPECT_EQ(filter.GetIOConfigurationIndex(), c.index);
    }
}

TEST(BaseCoreDSPFilter, SetupUsesAllChannelsForANegativeCountAndNeverMoreThanTheConfigurationHas)
{
    const struct
    {
        // Entry 0 has two channels each way, entry 1 has one. A count of 0 is a real request, so
        // {0, 1, 0} gives one input and no output, while {1, -1, 2} takes the single input and
        // cuts two outputs to one.
        int32_t index, inputs, outputs, expectedInputs, expectedOutputs;
    } cases[] = {{0, -1, -1, 2, 2}, {0, 8, 8, 2, 2}, {0, 1, 0, 1, 0}, {1, -1, 2, 1, 1}, {-1, -3, 5, 2, 2}};
    for (const auto& c : cases)
    {
        CTestFilter filter;
        filter.Setup(SetupFor(c.index, c.inputs, c.outputs), 44100);
        EXPECT_EQ(filter.GetInputChannelsCount(), c.expectedInputs) << c.index << " " << c.inputs;
        EXPECT_EQ(filter.GetOutputChannelsCount(), c.expectedOutputs) << c.index << " " << c.outputs;
    }
}

TEST(BaseCoreDSPFilter, SetupTellsWhetherAnythingChangedThenResets)
{
    CTestFilter filter;
    filter.Setup(SetupFor(0), 48000);
    EXPECT_EQ(filter.TakeLog(), (Log{"setup changed", "reset"}));
    filter.Setup(SetupFor(0), 48000);
    EXPECT_EQ(filter.TakeLog(), (Log{"setup unchanged", "reset"}));
    // Each remembered value on its own.
    filter.Setup(SetupFor(0), 44100);
    filter.Setup(SetupFor(1), 44100);
    // From here one value changes per call: the inputs go from 1 to 0, then the outputs from 1 to
    // 0, then the block size from 64 to 128.
    filter.Setup(SetupFor(1, 0), 44100);
    filter.Setup(SetupFor(1, 0, 0), 44100);
    filter.Setup(SetupFor(1, 0, 0, 128), 44100);
    EXPECT_EQ(filter.TakeLog(), (Log{"setup changed", "reset", "setup changed", "reset", "setup changed", "reset",
                                     "setup changed", "reset", "setup changed", "reset"}));
    // A request that limits to the same channel count is no change.
    filter.Setup(SetupFor(1, 5, 7, 128), 44100);
    // The 5 and 7 above were cut to the one channel of entry 1. The limited counts are what the
    // filter remembers and compares, so asking for 1 and 1 changes nothing.
    filter.Setup(SetupFor(1, 1, 1, 128), 44100);
    EXPECT_EQ(filter.TakeLog(), (Log{"setup changed", "reset", "setup unchanged", "reset"}));
}

TEST(BaseCoreDSPFilter, SetupWithDefaultsAppliesEveryInputDefault)
{
    CTestFilter filter;
    FilterSetupData setup = SetupFor(0);
    setup.applyDefaults = true;
    filter.Setup(setup, 48000);
    // The defaults arrive after the notice of the change and before the reset, so the reset runs
    // with the parameter value in place.
    EXPECT_EQ(filter.TakeLog(), (Log{"setup changed", "params 0.5", "reset"}));
}

TEST(BaseCoreDSPFilter, ARegularBlockIsPreparedOnlyWithInputsAndOutputs)
{
    CTestFilter filter;
    filter.Setup(SetupFor(0), 48000);
    filter.TakeLog();
    CDynamicAudioStreams inputs(2);
    CDynamicAudioStreams outputs(2);
    FilterProcessData data;
    data.frames = 32;
    // The three calls have no streams, then inputs only, then both. The block itself runs each
    // time, but the preparation needs both sides.
    filter.Process(data);
    data.inputs = &inputs;
    filter.Process(data);
    data.outputs = &outputs;
    filter.Process(data);
    EXPECT_EQ(filter.TakeLog(), (Log{"block 32", "block 32", "prepare 2x32", "block 32"}));
}

TEST_F(SilentBlocks, AreProcessedWhileTheTailSoundsThenSkippedWithTheOutputsCleared)
{
    filter.SetTailSize(100);
    ProcessRegularBlock();

    // Silent frames 0 and 64 are below the tail of 100.
    for (int block = 0; block < 2; ++block)
    {
        FillOutputs();
        EXPECT_TRUE(filter.ProcessSilence(data)) << block;
        EXPECT_FALSE(OutputsSilent());
    }
    // The fixture leaves the inputs unset, so the zero streams in the log were supplied to the
    // filter in their place, one for each input channel.
    EXPECT_EQ(filter.TakeLog(), (Log{"prepare 2x64", "block 64 on 2 zero streams of 64", "prepare 2x64",
                                     "block 64 on 2 zero streams of 64"}));
    // By now 128 silent frames have gone by, which is past the tail of 100: the filter is told of
    // the skipped frames and does not process the block.
    for (int block = 0; block < 2; ++block)
    {
        FillOutputs();
        EXPECT_FALSE(filter.ProcessSilence(data)) << block;
        EXPECT_TRUE(OutputsSilent());
    }
    EXPECT_EQ(filter.TakeLog(), (Log{"skipped 64", "skipped 64"}));

    // A regular block starts the tail again.
    ProcessRegularBlock();
    EXPECT_TRUE(filter.ProcessSilence(data));
    // The mark outlasts the call that set it and stays until a regular block comes.
    EXPECT_TRUE(filter.IsProcessingSilence());
    filter.Process(data);
    EXPECT_FALSE(filter.IsProcessingSilence());
}

TEST_F(SilentBlocks, AreAllProcessedWithAnEndlessTail)
{
    // A negative size is a tail without an end: the 20 blocks make 1280 silent frames and none of
    // them is skipped.
    filter.SetTailSize(-1);
    ProcessRegularBlock();
    for (int block = 0; block < 20; ++block)
        EXPECT_TRUE(filter.ProcessSilence(data)) << block;
}

TEST_F(SilentBlocks, OnTheMonoConfigurationRunOnOneZeroStream)
{
    // The fixture has set up the stereo entry, so this is a second setup. It resets the filter,
    // which is why a regular block follows before the silent one. The data still carries two
    // output streams; the zero streams follow the configuration instead.
    filter.Setup(SetupFor(1), 48000);
    filter.SetTailSize(-1);
    ProcessRegularBlock();
    filter.ProcessSilence(data);
    EXPECT_EQ(filter.TakeLog(), (Log{"prepare 1x64", "block 64 on 1 zero streams of 64"}));
}

TEST_F(SilentBlocks, AreSkippedRightAfterSetupUnlessTheFilterWantsSilence)
{
    filter.SetTailSize(-1);
    ProcessRegularBlock();
    // The reset in this setup makes the earlier regular block count no more. Nothing has sounded
    // since, so even an endless tail gives no reason to process.
    filter.Setup(SetupFor(0), 48000);
    EXPECT_FALSE(filter.ProcessSilence(data));

    filter.m_wantsSilence = true;
    EXPECT_TRUE(filter.ProcessSilence(data));
}

TEST_F(SilentBlocks, WithMIDIInputAreProcessedWhenTheFilterWantsMIDIWhileSilent)
{
    MIDI::CBufferMIDITarget midi(4);
    // No regular block has run, so there is no tail and MIDI alone can get a block processed. The
    // data points at the events of the buffer, so the event received later shows up without
    // setting this again.
    data.midiInput = &midi.GetEvents();
    EXPECT_FALSE(filter.ProcessSilence(data)) << "does not want MIDI";
    filter.m_wantsMIDI = true;
    EXPECT_FALSE(filter.ProcessSilence(data)) << "no event";
    midi.ReceiveEvent(MIDI::CMIDIEvent());
    EXPECT_TRUE(filter.ProcessSilence(data));
}

TEST_F(SilentBlocks, ASkippedBlockAppliesTheStartThenTheEndProperties)
{
    CFilterPropertiesVariations variations;
    variations.InitFromFilter(filter, 1);
    variations.GetCurrent().GetParamsValues().SetValue(0, 0.2);
    variations.GetNext().GetParamsValues().SetValue(0, 0.9);
    variations.GetNext().GetDirtyFlags(kParamsKind).GetItem(0).SetDirty();
    data.propertiesVariations = &variations;

    EXPECT_FALSE(filter.ProcessSilence(data));
    // The start value is in force during the skipped call and the end value after it, so the
    // filter leaves a skipped block with the same parameters as a processed one should have.
    EXPECT_EQ(filter.TakeLog(), (Log{"params 0.2", "skipped 64", "params 0.9"}));
    EXPECT_TRUE(OutputsSilent());
}

TEST_F(SilentBlocks, WithoutOutputsProcessNothingButMarkProcessingSilence)
{
    filter.SetTailSize(-1);
    ProcessRegularBlock();
    // The endless tail has just been started, so the missing outputs are what stops the
    // processing. The filter is not told of a skipped block either, hence the empty log.
    data.outputs = nullptr;
    EXPECT_FALSE(filter.ProcessSilence(data));
    EXPECT_TRUE(filter.IsProcessingSilence());
    EXPECT_TRUE(filter.TakeLog().empty());
}

TEST(BaseCoreDSPFilter, FiltersWithoutOutputsShareEmptyValueVectors)
{
    CTestFilter a;
    CTestFilter b;
    // Equal addresses show one shared empty vector, so callers can read a count without a null
    // check. The data sync and the DSP state are null and do need one.
    EXPECT_EQ(&a.GetOutputParamsValues(), &b.GetOutputParamsValues());
    EXPECT_EQ(a.GetOutputParamsValues().GetCount(), 0);
    EXPECT_EQ(a.GetMeterParamsValues().GetCount(), 0);
    EXPECT_EQ(a.GetOutputStringsValues().GetCount(), 0);
    EXPECT_EQ(a.GetOutputStringsDirty().GetCount(), 0);
    EXPECT_EQ(a.GetOutputCurvesValues().GetCount(), 0);
    EXPECT_EQ(a.GetOutputSurfacesValues().GetCount(), 0);
    EXPECT_EQ(a.GetOutputCustomPropertiesValues().GetCount(), 0);
    EXPECT_EQ(a.GetOutputCustomPropertiesDirty().GetCount(), 0);
    EXPECT_EQ(a.GetOutputDataSync(), nullptr);
    EXPECT_EQ(a.GetInternalDSPState(), nullptr);
}

TEST(BaseCoreDSPFilter, SetInputParamsInfosCopiesTheGivenInfosInOrder)
{
    struct CFilter : CTestFilter
    {
        using CBaseCoreDSPFilter::SetInputParamsInfos;
    } filter;
    // Defaults of 10, 11 and 12 tell the entries apart, so item 2 reading 12 shows that the order
    // was kept.
    CBaseCoreDSPFilter::CParamInfos infos;
    infos.Resize(3);
    for (int i = 0; i < 3; ++i)
        infos.GetVector()[i].SetDefault(i + 10);
    filter.SetInputParamsInfos(infos);
    ASSERT_EQ(filter.GetInputParamsInfos().GetCount(), 3);
    EXPECT_EQ(filter.GetInputParamsInfos().GetItem(2).GetDefault(), 12);
    infos.Resize(1);
    // A second call replaces the list instead of adding to it: one info remains, not four.
    filter.SetInputParamsInfos(infos);
    EXPECT_EQ(filter.GetInputParamsInfos().GetCount(), 1);
}

} // namespace
} // namespace Orrin::Audio::DSP
