// The delay lines of a latency-compensated bypass: what a line of each delay
// outputs, how lines are sized, and flushing what they still hold.
#include <gtest/gtest.h>

#include "hosting/bypass_delay_lines.h"
#include "tests/hosting/vst/vst_processor_test_support.h"

using Orrin::Audio::PluginHost::CBypassDelayLines;
using Orrin::Audio::Plugin::AudioProcessorData;
using VST2TestPlugin::Testing::CHostChannels;

namespace {

// Runs `n` samples of a ramp starting at `from` through the lines; the
// first output channel.
std::vector<float> Bypass(CBypassDelayLines& lines, int from, int n, int channels = 1)
{
    // Channel ch carries the ramp raised by 1000 x ch, so a sample that strayed in from another
    // line would show in the first channel, the one returned.
    CHostChannels in(channels, n);
    CHostChannels out(channels, n, 1, -1.0f);
    in.Fill([&](int ch, int k) { return static_cast<float>(from + k + 1000 * ch); });
    AudioProcessorData data;
    data.inputs = &in.Get();
    data.outputs = &out.Get();
    data.sampleCount = n;
    lines.ProcessBypass(data);
    return std::vector<float>(out.Data(0), out.Data(0) + n);
}

} // namespace

// The delays lie on, below and above powers of two, where a ring that wraps wrongly would show.
// Splitting the ramp at 150 samples checks that a line carries its contents from one call to the
// next: with delay 100, sample 150 of the output, the first of the second call, must be 51.
TEST(BypassDelayLinesTest, ALineOutputsEachSampleItsDelayLater)
{
    for (int delay : {1, 2, 3, 7, 8, 64, 100})
    {
        CBypassDelayLines lines(1);
        lines.Reset(0, 1);
        lines.SetDelay(delay);
        std::vector<float> out = Bypass(lines, 1, 150);
        const std::vector<float> more = Bypass(lines, 151, 50);
        out.insert(out.end(), more.begin(), more.end());
        for (int k = 0; k < 200; ++k)
            EXPECT_EQ(out[static_cast<size_t>(k)], k < delay ? 0.0f : static_cast<float>(k + 1 - delay))
                << delay << " at " << k;
    }
}

// The size is the smallest power of two that holds both the minimum given to Reset and the delay,
// at least 2 and at most kMaxDelay. Delay 5 gives 8 and 65 gives 128; minimum 100 with delay 3
// also gives 128, as the larger of the two decides. Negative values count as 0.
TEST(BypassDelayLinesTest, LinesAreSizedInPowersOfTwoUpToTheBound)
{
    struct Case
    {
        int minimum;
        int delay;
        int size;
    };
    for (const Case& c : {Case{0, 0, 2}, Case{0, 1, 2}, Case{0, 2, 2}, Case{0, 5, 8}, Case{0, 64, 64},
                          Case{0, 65, 128}, Case{100, 3, 128}, Case{-7, -3, 2},
                          Case{0, INT32_MAX, CBypassDelayLines::kMaxDelay},
                          Case{INT32_MAX, 0, CBypassDelayLines::kMaxDelay}})
    {
        CBypassDelayLines lines(1);
        lines.Reset(c.minimum, 2);
        lines.SetDelay(c.delay);
        ASSERT_EQ(lines.GetCount(), 2);
        EXPECT_EQ(lines.GetSize(1), c.size) << c.minimum << "/" << c.delay;
        EXPECT_EQ(lines.GetDelay(0), std::clamp(c.delay, 0, CBypassDelayLines::kMaxDelay));
    }
}

// Write stores 1 to 10 without giving any output. The bypass that follows takes in 11, 12 and 13
// and, four samples late, must output 7, 8 and 9.
TEST(BypassDelayLinesTest, WritingKeepsTheLinesGoingForALaterBypass)
{
    CBypassDelayLines lines(1);
    lines.Reset(4, 1);
    lines.SetDelay(4);
    CHostChannels in(1, 10);
    in.Fill([](int, int k) { return static_cast<float>(k + 1); });
    AudioProcessorData data;
    data.inputs = &in.Get();
    data.sampleCount = 10;
    lines.Write(data);
    const std::vector<float> out = Bypass(lines, 11, 3);
    EXPECT_EQ(out, (std::vector<float>{7.0f, 8.0f, 9.0f}));
}

// After the ramp 1 to 20 with delay 10, the line still holds 11 to 20. Blocks of 4 take 4, 4 and 2
// of them, so the third call still answers true, with zeros after its two samples, and the fourth
// answers false.
TEST(BypassDelayLinesTest, FlushIsTrueWhileDelayedSamplesRemain)
{
    CBypassDelayLines lines(1);
    lines.Reset(0, 1);
    lines.SetDelay(10);
    Bypass(lines, 1, 20);
    CHostChannels out(1, 4, 1, -1.0f);
    AudioProcessorData data;
    data.outputs = &out.Get();
    data.sampleCount = 4;
    std::vector<float> flushed;
    std::vector<bool> answers;
    for (int i = 0; i < 4; ++i)
    {
        answers.push_back(lines.Flush(data));
        flushed.insert(flushed.end(), out.Data(0), out.Data(0) + 4);
    }
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, false}));
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(flushed[static_cast<size_t>(k)], static_cast<float>(11 + k)) << k;
    EXPECT_EQ(flushed[10], 0.0f);
    // Without outputs there is nothing to flush.
    data.outputs = nullptr;
    EXPECT_FALSE(lines.Flush(data));
}

// One line serves two inputs and three outputs. Channel 1 has an input, whose sample 3 is 13, yet
// must output 0 because it has no line; channel 2 has neither.
TEST(BypassDelayLinesTest, WithoutDelayTheInputIsCopiedAndOutputsWithoutALineAreSilent)
{
    CBypassDelayLines lines(1);
    lines.Reset(0, 1);
    lines.SetDelay(0);
    CHostChannels in(2, 8);
    CHostChannels out(3, 8, 1, -1.0f);
    in.Fill([](int ch, int k) { return static_cast<float>(k + 10 * ch); });
    AudioProcessorData data;
    data.inputs = &in.Get();
    data.outputs = &out.Get();
    data.sampleCount = 8;
    lines.ProcessBypass(data);
    EXPECT_EQ(out.At(0, 7), 7.0f);
    EXPECT_EQ(out.At(1, 3), 0.0f);
    EXPECT_EQ(out.At(2, 3), 0.0f);
}

// After 1 to 5 with delay 3, the line still owes 3, 4 and 5. They must survive SetCount and
// setting the same delay again, so the next two samples are 3 and 4.
TEST(BypassDelayLinesTest, GrowingTheLineCountKeepsTheExistingLines)
{
    CBypassDelayLines lines(1);
    lines.Reset(0, 1);
    lines.SetDelay(3);
    Bypass(lines, 1, 5);
    lines.SetCount(4);
    lines.SetDelay(3);
    EXPECT_EQ(lines.GetCount(), 4);
    EXPECT_EQ(Bypass(lines, 6, 2, 4), (std::vector<float>{3.0f, 4.0f}));
}
