/*
 * Checks CMultiChannelResampler mainly through the libsamplerate calls it makes, not just through
 * the audio that comes out. The wrapped functions append to two global lists, which the fixture
 * empties before a test and some tests empty again just before the call they look at. Make fills
 * the streams that go into Process, and the assertions then read converter types, buffers, frame
 * counts and ratios from the lists. The last test also uses converted samples, to tie the reported
 * latency to real output.
 */
#include "audio/dsp/multi_channel_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "audio/dsp/dynamic_audio_stream.h"
#include "tests/audio/dsp/stream_test_support.h"

// The test binary is linked with libsamplerate's creation and processing
// calls wrapped: each is recorded, then made for real.
namespace {

struct SCreation
{
    int type;
    int channels;
};

std::vector<SCreation> g_creations;
std::vector<SRC_DATA> g_processCalls;

} // namespace

extern "C" {
SRC_STATE* __real_src_new(int converterType, int channels, int* error);
int __real_src_process(SRC_STATE* state, SRC_DATA* data);

SRC_STATE* __wrap_src_new(int converterType, int channels, int* error)
{
    g_creations.push_back({converterType, channels});
    return __real_src_new(converterType, channels, error);
}

int __wrap_src_process(SRC_STATE* state, SRC_DATA* data)
{
    // The copy is taken before libsamplerate fills in input_frames_used and output_frames_gen, so
    // a record holds the request and not the result. Its data pointers still refer to the streams'
    // buffers and are good only while those live.
    g_processCalls.push_back(*data);
    return __real_src_process(state, data);
}
}

namespace Orrin::Audio::DSP {
namespace {

class MultiChannelResampler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_creations.clear();
        g_processCalls.clear();
    }

    // `count` contiguous streams of `length` frames holding `value`.
    static void Make(CDynamicAudioStreams& streams, int count, int32_t length, float value = 0.0f)
    {
        streams.Resize(count);
        for (int i = 0; i < count; ++i)
        {
            streams.GetVector()[i].SetLength(length);
            std::fill_n(streams.GetVector()[i].GetWriteBuffer(), length, value);
        }
    }
};

TEST_F(MultiChannelResampler, QualityChoosesTheSincConverter)
{
    const struct
    {
        int32_t quality;
        int type;
    } cases[] = {{0, SRC_SINC_FASTEST},
                 {1, SRC_SINC_MEDIUM_QUALITY},
                 {2, SRC_SINC_BEST_QUALITY},
                 {5, SRC_SINC_MEDIUM_QUALITY},
                 {-1, SRC_SINC_MEDIUM_QUALITY}};
    for (const auto& c : cases)
    {
        // The list is emptied per case, so the count of 3 below means one mono converter per
        // channel of this resampler alone.
        g_creations.clear();
        CMultiChannelResampler resampler(3, c.quality);
        ASSERT_EQ(g_creations.size(), 3u) << c.quality;
        for (const SCreation& creation : g_creations)
        {
            EXPECT_EQ(creation.type, c.type) << c.quality;
            EXPECT_EQ(creation.channels, 1);
        }
    }
}

TEST_F(MultiChannelResampler, ConvertsOnlyChannelsWithAConverterAnInputAndAnOutput)
{
    // The number of converted channels is the smallest of 2 converters, 3 inputs and 1 output, so
    // one call is expected.
    CMultiChannelResampler resampler(2, 1);
    CDynamicAudioStreams inputs;
    CDynamicAudioStreams outputs;
    Make(inputs, 3, 64, 0.5f);
    Make(outputs, 1, 200);
    const int32_t produced = resampler.Process(inputs, outputs, 64, 2.0);
    ASSERT_EQ(g_processCalls.size(), 1u);
    EXPECT_EQ(g_processCalls[0].data_in, inputs.GetVector()[0].GetBuffer());
    EXPECT_EQ(g_processCalls[0].data_out, outputs.GetVector()[0].GetBuffer());
    EXPECT_EQ(g_processCalls[0].end_of_input, 0);
    EXPECT_GT(produced, 0);
    // Fewer than 64 * 2 = 128 frames may come out, as the sinc filter holds some back until later
    // input arrives.
    EXPECT_LE(produced, 128);
}

TEST_F(MultiChannelResampler, OutputRoomIsTheFramesTimesTheRatioRoundedUp)
{
    // 63 * 0.5 = 31.5 gives room for 32 and 3 * 1.5 = 4.5 gives 5. The 256 output frames exceed
    // each of these, so the stream length never sets the limit here.
    const struct
    {
        double ratio;
        int32_t frames;
        long room;
    } cases[] = {{2.0, 64, 128}, {0.5, 63, 32}, {1.5, 3, 5}};
    for (const auto& c : cases)
    {
        CMultiChannelResampler resampler(1, 0);
        CDynamicAudioStreams inputs;
        CDynamicAudioStreams outputs;
        Make(inputs, 1, 64);
        Make(outputs, 1, 256);
        g_processCalls.clear();
        resampler.Process(inputs, outputs, c.frames, c.ratio);
        ASSERT_EQ(g_processCalls.size(), 1u);
        EXPECT_EQ(g_processCalls[0].input_frames, c.frames);
        EXPECT_EQ(g_processCalls[0].output_frames, c.room) << c.ratio;
        EXPECT_EQ(g_processCalls[0].src_ratio, c.ratio);
    }
}

TEST_F(MultiChannelResampler, StreamsAreNeverReadOrWrittenPastTheirLengthsNorAtAStride)
{
    CMultiChannelResampler resampler(2, 0);
    CDynamicAudioStreams inputs;
    CDynamicAudioStreams outputs;
    // Both streams are shorter than the 64 frames asked for. Input is cut to 10, and the 15 output
    // frames are below even 10 * 2 = 20, so the output length decides.
    Make(inputs, 1, 10);
    Make(outputs, 1, 15);
    resampler.Process(inputs, outputs, 64, 2.0);
    ASSERT_EQ(g_processCalls.size(), 1u);
    EXPECT_EQ(g_processCalls[0].input_frames, 10);
    EXPECT_EQ(g_processCalls[0].output_frames, 15);

    Testing::CCountingStream strided(4, 2);
    Testing::CCountingStream contiguous(4, 1);
    Testing::CStreamList stridedInputs{&strided, &contiguous};
    Testing::CStreamList contiguousOutputs{&contiguous, &contiguous};
    g_processCalls.clear();
    resampler.Process(stridedInputs, contiguousOutputs, 2, 1.0);
    EXPECT_EQ(g_processCalls.size(), 1u);
}

TEST_F(MultiChannelResampler, UnusableRatiosAndNoChannelsConvertNothing)
{
    CMultiChannelResampler none(0, 1);
    CDynamicAudioStreams inputs;
    CDynamicAudioStreams outputs;
    Make(inputs, 1, 64);
    Make(outputs, 1, 64);
    EXPECT_EQ(none.Process(inputs, outputs, 64, 1.0), 0);
    EXPECT_EQ(none.GetLatency(2.0), 0.0);
    EXPECT_TRUE(g_creations.empty());

    CMultiChannelResampler resampler(1, 1);
    // NaN fails every ordered comparison, so a plain test for ratio <= 0 would let it pass, and
    // 1e-300 is positive and finite yet far below the 1/256 that libsamplerate accepts. A latency
    // of -1.0 marks a bad ratio, unlike the 0.0 for no channels.
    for (double ratio : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), 1e-300})
    {
        EXPECT_EQ(resampler.Process(inputs, outputs, 64, ratio), 0) << ratio;
        EXPECT_EQ(resampler.GetLatency(ratio), -1.0) << ratio;
    }
}

TEST_F(MultiChannelResampler, LatencyIsMeasuredOnBlocksOfSilence)
{
    // Each pair satisfies in * ratio = out in whole frames: 4 * 4 = 16 and 4 * 0.25 = 1.
    const struct
    {
        double ratio;
        long in;
        long out;
    } cases[] = {{4.0, 4, 16}, {0.25, 4, 1}, {1.0, 1, 1}};
    for (const auto& c : cases)
    {
        CMultiChannelResampler resampler(2, 0);
        g_processCalls.clear();
        const double latency = resampler.GetLatency(c.ratio);
        EXPECT_GT(latency, 0.0) << c.ratio;
        ASSERT_FALSE(g_processCalls.empty());
        for (const SRC_DATA& call : g_processCalls)
        {
            EXPECT_EQ(call.input_frames, c.in) << c.ratio;
            EXPECT_EQ(call.output_frames, c.out) << c.ratio;
        }
    }

    // Converted audio comes out that late: a step reaches half its height
    // around the measured latency.
    CMultiChannelResampler resampler(1, 2);
    const double latency = resampler.GetLatency(2.0);
    CDynamicAudioStreams inputs;
    CDynamicAudioStreams outputs;
    Make(inputs, 1, 64, 1.0f);
    Make(outputs, 1, 128);
    std::vector<float> converted;
    // A block gives at most 128 frames, so 4096 need at least 32 blocks, and the cap of 64 ends
    // the loop even if nothing comes out.
    for (int block = 0; block < 64 && converted.size() < 4096; ++block)
    {
        const int32_t produced = resampler.Process(inputs, outputs, 64, 2.0);
        converted.insert(converted.end(), outputs.GetVector()[0].GetBuffer(),
                         outputs.GetVector()[0].GetBuffer() + produced);
    }
    const auto half = std::find_if(converted.begin(), converted.end(), [](float x) { return x >= 0.5f; });
    ASSERT_NE(half, converted.end());
    EXPECT_NEAR(static_cast<double>(half - converted.begin()), latency, 4.0);
}

} // namespace
} // namespace Orrin::Audio::DSP
