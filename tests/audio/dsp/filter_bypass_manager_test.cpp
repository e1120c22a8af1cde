/*
 * Runs the bypass manager around a filter whose output can be worked out by hand, so the expected
 * samples show which way the signal went: through the filter, around it, or a mix of both during a
 * fade. A test creates the filter, may set a fade time, calls Setup() and then sends blocks,
 * switching with SetBypass() in between. A switch can fade once a block with frames has run, so
 * tests of the plain bypassed state switch right after Setup(). The last test calls the crossfade
 * function directly.
 */
#include "audio/dsp/filter_bypass_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/dsp/audio_stream_functions.h"
#include "audio/dsp/base_core_dsp_filter.h"
#include "audio/midi/buffer_midi_target.h"
#include "tests/support/allocation_counter.h"

namespace Orrin::Audio::DSP {
namespace {

// A filter that doubles its inputs (output i from input i, zero past the
// inputs) and adds a constant "tail"; it remembers what it was handed and,
// when it processes MIDI, answers every block with one event of its own.
// Allocation-free, so the manager's own allocations can be counted.
class CBypassTestFilter : public CBaseCoreDSPFilter
{
public:
    CBypassTestFilter(const CProcessInfo& processInfo, int32_t latency = 0) : m_processInfo(processInfo)
    {
        // Assigned in the body, because a member of the base class can't stand in this class's
        // initializer list.
        m_latency = latency;
    }

    IFilter* Clone() const override { return nullptr; }
    const IConstFilterProductInfo& GetProductInfo() const override { return m_productInfo; }
    const IProcessInfo& GetProcessInfo() const override { return m_processInfo; }

    bool HandlesBypass() const override { return m_handlesBypass; }
    bool KeepsTailWhenBypassed() const override { return m_keepsTail; }
    bool ProcessesMIDI() const override { return m_processesMIDI; }
    // With this, silent blocks are processed without a regular block before them or a tail size,
    // so the tail and the MIDI counter cover them too.
    bool WantsSilence() const override { return true; }

    void SetLatency(int32_t latency) { m_latency = latency; }

    void ProcessBlock(const FilterProcessData& data) override
    {
        // Copies the pointers, not the samples. Tests compare addresses afterwards; the audio
        // behind them may have changed by then.
        m_last = data;
        ++m_blocks;
        if (data.midiInput)
            m_midiInputsSeen += data.midiInput->GetCount();
        if (m_processesMIDI && data.midiOutput)
        {
            MIDI::CMIDIEvent event;
            event.SetTag(99);
            data.midiOutput->ReceiveEvent(event);
        }
        // Comes after the counters and the MIDI answer, so a block without outputs is still
        // counted and answered.
        if (!data.outputs)
            return;
        const int inputs = data.inputs ? data.inputs->GetCount() : 0;
        for (int i = 0; i < data.outputs->GetCount(); ++i)
        {
            // Read before writing: the manager hands the same streams as
            // inputs and outputs while fading.
            IAudioStream& output = data.outputs->GetItem(i);
            // An output past the inputs has no source and gets the tail alone. A constant input
            // has stride 0, so each frame reads its one value.
            const float* input = i < inputs ? data.inputs->GetItem(i).GetBuffer() : nullptr;
            const int32_t stride = i < inputs ? data.inputs->GetItem(i).GetStride() : 0;
            float* samples = output.GetWriteBuffer();
            // Each frame is read in the same expression that overwrites it, so doubling in place
            // gives the right result when input and output are one stream.
            for (int frame = 0; frame < data.frames; ++frame)
                samples[frame * output.GetStride()] = (input ? 2.0f * input[frame * stride] : 0.0f) + m_tail;
        }
    }

    // The tests choose the filter's behaviour through these fields before they pass it to the
    // manager's Setup().
    bool m_handlesBypass = false;
    bool m_keepsTail = false;
    bool m_processesMIDI = false;
    float m_tail = 0.0f;
    FilterProcessData m_last;
    int m_blocks = 0;
    int m_midiInputsSeen = 0;

private:
    CFilterProductInfo m_productInfo{"Maker", "Bypass test"};
    CProcessInfo m_processInfo;
};

CProcessInfo OneConfiguration(const CIOConfiguration& configuration)
{
    return CProcessInfo(1, &configuration, 0);
}

// Host-side buffers: `inputs` streams holding `value` (or a ramp from
// `value` on), `outputs` streams, each of `frames` frames.
struct CBlock
{
    CBlock(int inputCount, int outputCount, int frames) : frames(frames)
    {
        // Resizing alone gives streams of length 0, so each one gets its length in the loops
        // below.
        inputs.Resize(inputCount);
        outputs.Resize(outputCount);
        for (int i = 0; i < inputCount; ++i)
            inputs.GetVector()[i].SetLength(frames);
        for (int i = 0; i < outputCount; ++i)
            outputs.GetVector()[i].SetLength(frames);
        data.inputs = &inputs;
        data.outputs = &outputs;
        data.frames = frames;
    }

    // All inputs get the same samples. With 8 frames, (1, 1) gives 1 to 8 and (9, 1) carries on
    // with 9 to 16, which makes a delay across two blocks readable.
    void FillInputs(float value, float increment = 0.0f)
    {
        for (int i = 0; i < inputs.GetCount(); ++i)
        {
            float* samples = inputs.GetVector()[i].GetWriteBuffer();
            for (int frame = 0; frame < frames; ++frame)
                samples[frame] = value + increment * static_cast<float>(frame);
        }
    }

    // Reads the samples one after another, which relies on the stride of 1 that a dynamic stream
    // has. The result is a copy, so it stays as it is when the block is used again.
    std::vector<float> Output(int index) const
    {
        const CDynamicAudioStream& stream = outputs.GetVector()[index];
        return std::vector<float>(stream.GetBuffer(), stream.GetBuffer() + frames);
    }

    int frames;
    CDynamicAudioStreams inputs;
    CDynamicAudioStreams outputs;
    // Points at the streams of this same object. A copied or moved block would still refer to the
    // streams of the first one, so build a new block instead.
    FilterProcessData data;
};

std::vector<float> Constant(int frames, float value)
{
    return std::vector<float>(static_cast<size_t>(frames), value);
}

TEST(FilterBypassManager, TheStepFadesOverTheFadeTimeButNeverFewerFramesThanTheLatency)
{
    CBypassTestFilter filter(OneConfiguration(CIOConfiguration(2, 2)));
    CFilterBypassManager manager;
    manager.SetFadeTime(10.0);
    manager.Setup(&filter, 64, 48000.0);
    // 10 ms at 48000 Hz are 480 frames. The sign is the direction: positive towards the filter,
    // negative towards the bypass.
    EXPECT_FLOAT_EQ(manager.GetStep(), 1.0f / 480.0f);
    manager.SetBypass(true);
    EXPECT_FLOAT_EQ(manager.GetStep(), -1.0f / 480.0f);

    filter.SetLatency(1000);
    // 1000 frames of latency are more than the 480 of the fade time, so the fade is stretched to
    // 1000. The step stays negative, so the bypass set earlier survives a new setup.
    manager.Setup(&filter, 64, 48000.0);
    EXPECT_EQ(manager.GetLatency(), 1000);
    EXPECT_FLOAT_EQ(manager.GetStep(), -1.0f / 1000.0f);

    // Without a fade time or a sample rate every switch is immediate.
    manager.SetFadeTime(0.0);
    // Zero although the latency is still 1000: the latency lengthens a fade but does not create
    // one.
    EXPECT_EQ(manager.GetStep(), 0.0f);
    manager.SetFadeTime(10.0);
    // The fade time is back at 10, so the zero step comes from the missing sample rate alone.
    manager.Setup(&filter, 64, 0.0);
    EXPECT_EQ(manager.GetStep(), 0.0f);
}

TEST(FilterBypassManager, ASwitchBeforeTheFirstBlockWithFramesIsImmediate)
{
    CBypassTestFilter filter(OneConfiguration(CIOConfiguration(2, 2)));
    CFilterBypassManager manager;
    manager.SetFadeTime(10.0);
    manager.Setup(&filter, 64, 48000.0);

    CBlock block(2, 2, 16);
    block.FillInputs(0.5f);
    // A block without frames does not count as the first block, so the switch after it has no
    // earlier sound to fade from.
    FilterProcessData empty = block.data;
    empty.frames = 0;
    manager.Process(empty);
    manager.SetBypass(true);
    EXPECT_FALSE(manager.IsFading());
    EXPECT_TRUE(filter.IsBypassed());

    manager.Process(block.data);
    // 0.5 from the first frame on is the dry signal: not doubled to 1.0 and not faded.
    EXPECT_EQ(block.Output(0), Constant(16, 0.5f));
    EXPECT_EQ(block.Output(1), Constant(16, 0.5f));
}

// Input 1.0 throughout; the filter doubles what it gets, so while fading the
// outputs read dry * (1 - g^2) + (2 * g) * g for the gain g of each frame.
TEST(FilterBypassManager, SwitchingBackDuringAFadeReversesItFromTheCurrentGain)
{
    CBypassTestFilter filter(OneConfiguration(CIOConfiguration(1, 1)));
    CFilterBypassManager manager;
    manager.SetFadeTime(10.0);
    manager.Setup(&filter, 256, 48000.0);
    // Taken while the filter is active, so it is positive; the direction passed to expectFade
    // supplies the sign.
    const float step = manager.GetStep();

    CBlock block(1, 1, 256);
    block.FillInputs(1.0f);
    manager.Process(block.data);
    EXPECT_EQ(block.Output(0), Constant(256, 2.0f));

    float g = 1.0f;
    // Captures g by reference, so the gain carries on from block to block just as the manager's
    // must. At g = 0.5 the filter is fed 0.5 and returns 1.0, and the output is 1 * 0.75 + 1.0 *
    // 0.5 = 1.25.
    auto expectFade = [&](float direction) {
        const std::vector<float> output = block.Output(0);
        for (int frame = 0; frame < block.frames; ++frame)
        {
            const float processed = (0.0f + (1.0f - 0.0f) * g) * 2.0f;
            ASSERT_FLOAT_EQ(output[frame], 1.0f * (1.0f - g * g) + processed * g) << "frame " << frame;
            // The gain moves after the frame is worked out, so the first frame of a fade still has
            // the old gain. The clamp holds it at the end value once the fade has run out within a
            // block.
            g = std::clamp(g + direction * step, 0.0f, 1.0f);
        }
    };

    manager.SetBypass(true);
    EXPECT_TRUE(manager.IsFading());
    manager.Process(block.data);
    expectFade(-1.0f);
    // 256 of 480 steps leave the gain near 0.467, well short of the bypass, so the switch below
    // really happens in the middle of a fade. The tolerance allows for the rounding of 256
    // additions.
    EXPECT_NEAR(g, 1.0f - 256 * step, 1e-4);

    // Back towards the filter from where the fade stands: no jump.
    manager.SetBypass(false);
    EXPECT_TRUE(manager.IsFading());
    manager.Process(block.data);
    expectFade(1.0f);
    // 256 steps down take 256 back up, so the gain is at or close to 1 when the block above ends.
    // This block takes up whatever rounding left over before the end of the fade is checked.
    manager.Process(block.data);
    expectFade(1.0f);
    EXPECT_FALSE(manager.IsFading());
    manager.Process(block.data);
    EXPECT_EQ(block.Output(0), Constant(256, 2.0f));
}

TEST(FilterBypassManager, AFilterThatHandlesBypassAlwaysGetsTheBlockUnchanged)
{
    // Latency, a fade time and a MIDI output would give the manager work to do, yet the filter
    // must see the very pointers of the host.
    CBypassTestFilter filter(OneConfiguration(CIOConfiguration(2, 2)), 5);
    filter.m_handlesBypass = true;
    filter.m_processesMIDI = true;
    CFilterBypassManager manager;
    manager.SetFadeTime(10.0);
    manager.Setup(&filter, 64, 48000.0);

    CBlock block(2, 2, 32);
    MIDI::CBufferMIDITarget midiOutput(4);
    block.data.midiOutput = &midiOutput;
    // Covers a switch on and a switch off, each with a block before it, so that a fade would be
    // possible if the manager handled the bypass.
    for (bool bypassed : {false, true, true, false})
    {
        manager.SetBypass(bypassed);
        EXPECT_EQ(filter.IsBypassed(), bypassed);
        manager.Process(block.data);
        EXPECT_EQ(filter.m_last.inputs, block.data.inputs);
        EXPECT_EQ(filter.m_last.outputs, block.data.outputs);
        EXPECT_EQ(filter.m_last.midiOutput, &midiOutput);
        EXPECT_EQ(filter.m_last.frames, 32);
    }
}

TEST(FilterBypassManager, BypassedAMonoInputFeedsTheStereoBusDelayedByTheLatency)
{
    CBypassTestFilter filter(OneConfiguration(CIOConfiguration(1, 2)), 3);
    CFilterBypassManager manager;
    manager.Setup(&filter, 8, 48000.0);
    // No block has run since Setup(), so the bypass is in force from the first frame.
    manager.SetBypass(true);

    CBlock block(1, 2, 8);
    block.FillInputs(1.0f, 1.0f);
    manager.Process(block.data);
    // Inputs 1 to 8 come out three frames late: zeros from the empty history, then 1 to 5. The
    // values 6, 7 and 8 wait for the next block.
    const std::vector<float> first = {0, 0, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(block.Output(0), first);
    EXPECT_EQ(block.Output(1), first);

    // Continues the ramp with 9 to 16, so a gap or a repeat at the join between the blocks would
    // show. 14, 15 and 16 stay behind in the history.
    block.FillInputs(9.0f, 1.0f);
    manager.Process(block.data);
    const std::vector<float> second = {6, 7, 8, 9, 10, 11, 12, 13};
    EXPECT_EQ(block.Output(0), second);
    EXPECT_EQ(block.Output(1), second);

    // Silent input: the history still plays out.
    manager.ProcessSilence(block.data);
    // The input streams still hold 9 to 16, yet zeros follow the 16: ProcessSilence() treats the
    // input as silent whatever the streams contain.
    const std::vector<float> third = {14, 15, 16, 0, 0, 0, 0, 0};
    EXPECT_EQ(block.Output(0), third);
}

TEST(FilterBypassManager, BypassedOutputsBeyondTheInputsAreClearedWithoutBuses)
{
    // The main configuration of a process information built from a list has
    // no buses.
    const CIOConfiguration configuration(2, 4);
    CBypassTestFilter filter(CProcessInfo(1, &configuration, -1));
    // Makes sure the filter runs without buses, as the test would otherwise check another way of
    // routing.
    ASSERT_EQ(filter.GetCurrentIOConfiguration().GetOutputBusses().GetCount(), 0);
    CFilterBypassManager manager;
    manager.Setup(&filter, 8, 48000.0);
    manager.SetBypass(true);

    CBlock block(2, 4, 8);
    block.FillInputs(0.25f);
    // Leftover values in the outputs that have no input show whether the manager clears them or
    // just passes them by.
    for (int i = 2; i < 4; ++i)
        std::fill_n(block.outputs.GetVector()[i].GetWriteBuffer(), 8, 7.0f);
    manager.Process(block.data);
    EXPECT_EQ(block.Output(0), Constant(8, 0.25f));
    EXPECT_EQ(block.Output(1), Constant(8, 0.25f));
    EXPECT_TRUE(block.outputs.GetVector()[2].IsSilent());
    EXPECT_EQ(block.Output(2), Constant(8, 0.0f));
    EXPECT_EQ(block.Output(3), Constant(8, 0.0f));
}

TEST(FilterBypassManager, BypassedMIDIGoesStraightThroughAndTheFilterSendsNothing)
{
    CBypassTestFilter filter(OneConfiguration(CIOConfiguration(2, 2)));
    filter.m_processesMIDI = true;
    CFilterBypassManager manager;
    manager.Setup(&filter, 8, 48000.0);

    CBlock block(2, 2, 8);
    MIDI::CBufferMIDITarget midiInput(4);
    MIDI::CMIDIEvent event;
    event.SetTag(1);
    midiInput.ReceiveEvent(event);
    // The event object can be used again because the buffer keeps a copy: both tags come out
    // below.
    event.SetTag(2);
    midiInput.ReceiveEvent(event);
    MIDI::CBufferMIDITarget midiOutput(8);
    block.data.midiInput = &midiInput.GetEvents();
    block.data.midiOutput = &midiOutput;

    manager.SetBypass(true);
    manager.Process(block.data);
    manager.ProcessSilence(block.data);
    // Counts the events the filter was handed, so it stays 0 even if the filter is run on a
    // bypassed block.
    EXPECT_EQ(filter.m_midiInputsSeen, 0);
    const MIDI::IConstMIDIEvents& sent = midiOutput.GetEvents();
    // Two input events pass once with the regular block and once with the silent one, which makes
    // four. None of them is the filter's own event with tag 99.
    ASSERT_EQ(sent.GetCount(), 4);
    EXPECT_EQ(sent.GetItem(0).GetTag(), 1);
    EXPECT_EQ(sent.GetItem(1).GetTag(), 2);
    EXPECT_EQ(sent.GetItem(2).GetTag(), 1);
    EXPECT_EQ(sent.GetItem(3).GetTag(), 2);

    // Active again, the filter sees the input and reaches the output.
    manager.SetBypass(false);
    // Emptied, so the single event found below shows that the filter answers and the input events
    // no longer go straight through.
    midiOutput.Clear();
    manager.Process(block.data);
    EXPECT_EQ(filter.m_midiInputsSeen, 2);
    ASSERT_EQ(midiOutput.GetEvents().GetCount(), 1);
    EXPECT_EQ(midiOutput.GetEvents().GetItem(0).GetTag(), 99);
}

TEST(FilterBypassManager, BypassedATailKeepingFilterIsAddedToTheDrySignal)
{
    for (bool keepsTail : {false, true})
    {
        CBypassTestFilter filter(OneConfiguration(CIOConfiguration(2, 2)));
        filter.m_keepsTail = keepsTail;
        filter.m_tail = 0.125f;
        CFilterBypassManager manager;
        manager.Setup(&filter, 8, 48000.0);
        manager.SetBypass(true);

        CBlock block(2, 2, 8);
        block.FillInputs(0.5f);
        manager.Process(block.data);
        // The tail is added once to the dry signal: 0.5 + 0.125 = 0.625. A filter fed with the
        // input as well would add another 1.0.
        EXPECT_EQ(block.Output(1), Constant(8, keepsTail ? 0.625f : 0.5f)) << keepsTail;
    }
}

TEST(FilterBypassManager, BlocksWithoutStreamVectorsReadAsEmpty)
{
    CBypassTestFilter filter(OneConfiguration(CIOConfiguration(1, 2)), 2);
    CFilterBypassManager manager;
    manager.SetFadeTime(1.0);
    // 1 ms at 1000 Hz is one frame, but the latency of 2 stretches the fade to two, so one block
    // of 8 frames is enough to finish it.
    manager.Setup(&filter, 8, 1000.0);

    CBlock block(0, 2, 8);
    block.data.inputs = nullptr;
    manager.Process(block.data);
    manager.SetBypass(true);
    manager.Process(block.data);
    // The first bypassed block contains the fade; this second one runs fully bypassed and is the
    // one compared.
    manager.Process(block.data);
    EXPECT_EQ(block.Output(0), Constant(8, 0.0f));

    FilterProcessData none;
    none.frames = 8;
    manager.SetBypass(false);
    manager.Process(none);
    manager.ProcessSilence(none);
    // Without outputs to carry it the fade still ends.
    EXPECT_FALSE(manager.IsFading());
}

TEST(FilterBypassManager, NoBlockAllocatesWithinTheSetUpBlockSize)
{
    // Without the hooks nothing is counted, so a pass would prove nothing.
    if (!Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocation hooks need a sanitizer build";
    for (int32_t latency : {0, 3})
    {
        CBypassTestFilter filter(OneConfiguration(CIOConfiguration(1, 2)), latency);
        // Ties the kept tail to the latency, so the two passes cover a plain bypass and one with
        // both a delay and a tail.
        filter.m_keepsTail = latency > 0;
        CFilterBypassManager manager;
        manager.SetFadeTime(1.0);
        manager.Setup(&filter, 64, 48000.0);
        CBlock block(1, 2, 64);
        block.FillInputs(0.5f);
        FilterProcessData shorter = block.data;
        shorter.frames = 17;

        // Counting starts after the setup and the filling of the block, which may allocate; the
        // blocks themselves may not.
        Testing::CAllocationCount count;
        // Each round switches both ways and mixes full, shorter and silent blocks. The later
        // rounds repeat this from a state that has already been through fades.
        for (int round = 0; round < 3; ++round)
        {
            manager.Process(block.data);
            manager.SetBypass(true);
            manager.Process(shorter);
            manager.ProcessSilence(block.data);
            manager.Process(block.data);
            manager.SetBypass(false);
            manager.ProcessSilence(shorter);
            manager.Process(block.data);
        }
        EXPECT_EQ(count.Stop(), 0u) << "latency " << latency;
    }
}

TEST(CrossfadeAudioStreamsSquared, WritesTheDryShareAsOneMinusTheSquaredGain)
{
    CDynamicAudioStreams from(1);
    CDynamicAudioStreams to(1);
    CDynamicAudioStreams outputs(2);
    from.GetVector()[0].SetLength(4);
    to.GetVector()[0].SetLength(4);
    std::fill_n(from.GetVector()[0].GetWriteBuffer(), 4, 1.0f);
    std::fill_n(to.GetVector()[0].GetWriteBuffer(), 4, 0.5f);
    for (int i = 0; i < 2; ++i)
        outputs.GetVector()[i].SetLength(4);

    float gain = 0.0f;
    // The four frames use the gains 0, 0.25, 0.5 and 0.75, and the step after the last one brings
    // the gain to 1. False tells the caller that the fade has ended.
    EXPECT_FALSE(CrossfadeAudioStreamsSquared(from, to, outputs, 4, gain, 0.25f));
    EXPECT_EQ(gain, 1.0f);
    const float* first = outputs.GetVector()[0].GetBuffer();
    for (int frame = 0; frame < 4; ++frame)
    {
        const float g = 0.25f * static_cast<float>(frame);
        EXPECT_FLOAT_EQ(first[frame], 1.0f * (1.0f - g * g) + 0.5f * g);
    }
    // The second output has neither source: it reads zeros on both sides.
    EXPECT_EQ(outputs.GetVector()[1].GetBuffer()[2], 0.0f);

    gain = 0.5f;
    EXPECT_TRUE(CrossfadeAudioStreamsSquared(from, to, outputs, 1, gain, -0.25f));
    EXPECT_EQ(gain, 0.25f);
    // One frame at gain 0.5 gives 1 * (1 - 0.25) + 0.5 * 0.5 = 1. The gain then steps down to
    // 0.25, still short of 0, so the call above returns true for a fade that goes on.
    EXPECT_FLOAT_EQ(first[0], 0.75f + 0.25f);
}

} // namespace
} // namespace Orrin::Audio::DSP
