/*
 * Checks the functions that copy, mix, clear, measure, compare and crossfade blocks of strided
 * float streams. The inputs are streams filled to a set length, views on local arrays where offset
 * and stride matter, constant streams with one value for the whole length, and streams that count
 * the calls made to them. Silence is a flag kept beside the samples, and many tests settle when a
 * function sets it, relies on it or has to drop it and write zeros. The last test counts calls and
 * allocations.
 */
#include "audio/dsp/audio_stream_functions.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "audio/dsp/dynamic_audio_stream.h"
#include "audio/dsp/empty_stream.h"
#include "tests/audio/dsp/stream_test_support.h"
#include "tests/support/allocation_counter.h"

namespace Orrin::Audio::DSP {
namespace {

using Testing::CCountingStream;
using Testing::CStreamList;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> Samples(const IAudioStream& stream, int n)
{
    std::vector<float> samples;
    // Going through the stride makes a constant stream, whose stride is 0, give its one value n
    // times.
    for (int i = 0; i < n; ++i)
        samples.push_back(stream.GetBuffer()[i * stream.GetStride()]);
    return samples;
}

CDynamicAudioStream Filled(int length, float value)
{
    CDynamicAudioStream stream;
    // The length is set first, so that the write buffer has room for the fill.
    stream.SetLength(length);
    std::fill_n(stream.GetWriteBuffer(), length, value);
    return stream;
}

TEST(CopyAudioStream, ASilentSourceFlagsADestinationOfTheSameLengthInsteadOfWriting)
{
    CDynamicAudioStream source = Filled(64, 0.0f);
    source.SetSilent(true);

    CCountingStream same(64);
    CopyAudioStream(source, same, 64);
    EXPECT_TRUE(same.Silent());
    EXPECT_EQ(same.Calls(CCountingStream::kSetSilent), 1);
    // No buffer was requested, so the silence was passed on by the flag alone.
    EXPECT_EQ(same.Calls(CCountingStream::kGetWriteBuffer), 0);

    // Only 64 of 128 frames are copied here. The flag would silence the second half as well, so
    // zeros are written to the first half and sample 64 keeps its 7.
    CDynamicAudioStream longer = Filled(128, 7.0f);
    CopyAudioStream(source, longer, 64);
    EXPECT_FALSE(longer.IsSilent());
    EXPECT_EQ(Samples(longer, 64), std::vector<float>(64, 0.0f));
    EXPECT_EQ(longer.GetBuffer()[64], 7.0f);
}

TEST(CopyAudioStream, HonoursStridesAndReadsANullSourceAsZeros)
{
    const CCountingStream source{1, 2, 3};
    float constant[3] = {9, 9, 9};
    // With stride 0 the three frames share one slot. It has to end up with the first source
    // sample, 1, not the last, and the two nines behind it stay.
    CAudioStream single(constant, 3, 0, 0, false);
    CopyAudioStream(source, single, 3);
    EXPECT_EQ(std::vector<float>(constant, constant + 3), (std::vector<float>{1, 9, 9}));

    float interleaved[6] = {};
    // Offset 1 and stride 2 put the frames at indexes 1, 3 and 5; the even indexes belong to the
    // other channel and stay 0.
    CAudioStream right(interleaved, 3, 1, 2, false);
    CopyAudioStream(source, right, 3);
    EXPECT_EQ(std::vector<float>(interleaved, interleaved + 6), (std::vector<float>{0, 1, 0, 2, 0, 3}));

    const CAudioStream nothing(nullptr, 3);
    CopyAudioStream(nothing, right, 3);
    EXPECT_EQ(Samples(right, 3), std::vector<float>(3, 0.0f));

    // The same memory at the same stride is left alone, silent flag included.
    CAudioStream alias(interleaved, 3, 1, 2, false);
    // Only right carries the flag. alias is a different object over the same floats, so the match
    // has to be found by buffer and stride, not by comparing stream objects.
    right.SetSilent(true);
    CopyAudioStream(alias, right, 3);
    EXPECT_TRUE(right.IsSilent());
}

TEST(CopyAudioStreams, SurplusDestinationsGetTheLastSourceOrAreCleared)
{
    const CCountingStream a{1, 1, 1, 1};
    const CCountingStream b{2, 2, 2, 2};
    // The list takes pointers to non-const streams, hence the casts; as sources the two are only
    // read.
    CStreamList sources{const_cast<CCountingStream*>(&a), const_cast<CCountingStream*>(&b)};
    std::vector<CDynamicAudioStream> targets(4, Filled(4, 5.0f));
    targets[3].SetLength(8); // longer than the block: cleared by writing zeros
    std::fill_n(targets[3].GetWriteBuffer(), 8, 5.0f);
    CStreamList destinations{&targets[0], &targets[1], &targets[2], &targets[3]};

    CopyAudioStreams(sources, destinations, 4);
    EXPECT_EQ(Samples(targets[0], 4), std::vector<float>(4, 1.0f));
    // Two sources meet four destinations, so index 1 gets b as its own source and indexes 2 and 3
    // get b again as the last one.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(Samples(targets[i], 4), std::vector<float>(4, 2.0f)) << "destination " << i;

    // Indexes 2 and 3 have no source now. Stream 2 is exactly as long as the block and can be
    // flagged; stream 3 has 8 frames, so its first 4 become zeros and the fives after them stay.
    CopyAudioStreamsOrClear(sources, destinations, 4);
    EXPECT_EQ(Samples(targets[1], 4), std::vector<float>(4, 2.0f));
    EXPECT_TRUE(targets[2].IsSilent());
    EXPECT_EQ(Samples(targets[2], 4), std::vector<float>(4, 0.0f));
    EXPECT_FALSE(targets[3].IsSilent());
    EXPECT_EQ(Samples(targets[3], 8), (std::vector<float>{0, 0, 0, 0, 5, 5, 5, 5}));

    // Without sources a plain copy does nothing; the clearing copy clears all.
    const CStreamList none;
    // Refilled with a new value, so that an untouched destination can be told from a cleared one.
    std::fill_n(targets[0].GetWriteBuffer(), 4, 3.0f);
    CopyAudioStreams(none, destinations, 4);
    EXPECT_EQ(targets[0].GetBuffer()[0], 3.0f);
    CopyAudioStreamsOrClear(none, destinations, 4);
    EXPECT_TRUE(targets[0].IsSilent());
}

TEST(AddAudioStreams, MixesSourcesSkippingSilentOnes)
{
    CCountingStream a{1, 2, 3, 4};
    CCountingStream silent{0, 0, 0, 0};
    silent.SetSilent(true);
    CStreamList sources{&a, &silent};
    CDynamicAudioStream first = Filled(4, 10.0f);
    CDynamicAudioStream second = Filled(4, 10.0f);
    CDynamicAudioStream third = Filled(4, 0.0f);
    // The flag on this destination has to survive the first call, which adds nothing to it, and go
    // in the second, which adds real samples.
    third.SetSilent(true);
    CStreamList destinations{&first, &second, &third};

    // first is paired with a and second with the silent stream; third has no partner and falls
    // back to the last source, which is silent too.
    AddAudioStreams(sources, destinations, 4);
    EXPECT_EQ(Samples(first, 4), (std::vector<float>{11, 12, 13, 14}));
    EXPECT_EQ(Samples(second, 4), std::vector<float>(4, 10.0f));
    EXPECT_TRUE(third.IsSilent()) << "the last source is silent: nothing is added";

    const CStreamList one{&a};
    // With one source, a goes into each destination: first now starts at 10 + 1 + 1 = 12, second
    // at 10 + 1 = 11, and third at 0 + 1 = 1.
    AddAudioStreams(one, destinations, 4);
    EXPECT_EQ(Samples(second, 4), (std::vector<float>{11, 12, 13, 14}));
    EXPECT_FALSE(third.IsSilent());
    EXPECT_EQ(Samples(third, 4), (std::vector<float>{1, 2, 3, 4}));

    // No frames, so the 12 from the calls before must stay.
    AddAudioStreams(one, destinations, 0);
    EXPECT_EQ(first.GetBuffer()[0], 12.0f);
}

// A constant destination holds one value for every frame: a constant source
// adds into it once, not once per frame.
TEST(AddAudioStreams, AddsOneValueIntoAConstantDestination)
{
    CEmptyStreams constantSource(1, 4);
    constantSource.GetItem(0).GetWriteBuffer()[0] = 0.25f;
    CEmptyStreams constantTarget(1, 4);
    constantTarget.GetItem(0).GetWriteBuffer()[0] = 1.0f;
    // Adding once per frame would give 1 + 4 * 0.25 = 2 in place of 1.25.
    AddAudioStreams(constantSource, constantTarget, 4);
    EXPECT_EQ(constantTarget.GetItem(0).GetBuffer()[0], 1.25f);
}

TEST(ClearAudioStream, FlagsAWholeStreamSilentAndZeroesPartOfOne)
{
    CDynamicAudioStream whole = Filled(4, 1.0f);
    ClearAudioStream(whole, 4);
    EXPECT_TRUE(whole.IsSilent());
    EXPECT_EQ(Samples(whole, 4), std::vector<float>(4, 0.0f));

    CDynamicAudioStream part = Filled(4, 1.0f);
    part.SetSilent(true);
    std::fill_n(part.GetWriteBuffer(), 4, 1.0f);
    // Two of four frames are cleared, so the stream must not end up flagged: the ones in its
    // second half are still audible.
    ClearAudioStream(part, 2);
    EXPECT_FALSE(part.IsSilent());
    EXPECT_EQ(Samples(part, 4), (std::vector<float>{0, 0, 1, 1}));

    float constant[2] = {3, 3};
    // One value stands for 8 frames, so clearing 4 of them zeroes it for the whole stream. The
    // second float lies outside the stream and shows that just one slot is written.
    CAudioStream single(constant, 8, 0, 0, false);
    ClearAudioStream(single, 4);
    EXPECT_EQ(constant[0], 0.0f);
    EXPECT_EQ(constant[1], 3.0f);

    CDynamicAudioStream a = Filled(4, 1.0f);
    CDynamicAudioStream b = Filled(8, 1.0f);
    CStreamList both{&a, &b};
    // The choice is made for each stream: 4 frames cover a completely, so it is flagged, while b
    // has 8 and gets zeros in the first half only.
    ClearAudioStreams(both, 4);
    EXPECT_TRUE(a.IsSilent());
    EXPECT_FALSE(b.IsSilent());
    EXPECT_EQ(b.GetBuffer()[3], 0.0f);
    EXPECT_EQ(b.GetBuffer()[4], 1.0f);
}

TEST(SilenceAudioStream, ZeroesTheWholeStreamAndFlagsIt)
{
    CCountingStream stream{1, 2, 3, 4};
    SilenceAudioStream(stream);
    EXPECT_TRUE(stream.Silent());
    // The samples are zeroed as well, so a reader that ignores the flag also gets silence.
    EXPECT_EQ(stream.Sample(3), 0.0f);

    CDynamicAudioStream a = Filled(4, 1.0f);
    // The two lengths differ and no frame count is passed, so each stream is cleared by its own
    // length.
    CDynamicAudioStream b = Filled(2, 1.0f);
    CStreamList both{&a, &b};
    SilenceAudioStreams(both);
    EXPECT_TRUE(a.IsSilent());
    EXPECT_TRUE(b.IsSilent());
    EXPECT_EQ(Samples(b, 2), std::vector<float>(2, 0.0f));
}

// Where the line between silent and audible lies.
TEST(AreStreamsSilent, DrawsTheLineAtTheThreshold)
{
    struct Case
    {
        const char* what;
        std::vector<float> samples;
        int32_t stride;
        bool flagged;
        bool silent;
    };
    // The border differs by stride. With stride 1 a sample is audible when its magnitude is above
    // the threshold, so 0.1 is silent; with stride 0 a value equal to the threshold is already
    // audible. NaN fails both comparisons and so counts as silent.
    const std::vector<Case> cases = {
        {"stride 1, largest magnitude at the threshold", {0.0f, -0.1f, 0.1f}, 1, false, true},
        {"stride 1, above the threshold", {0.0f, 0.0f, 0.11f}, 1, false, false},
        {"stride 1, negative above the threshold", {-0.2f, 0.0f, 0.0f}, 1, false, false},
        {"stride 0, value at the threshold", {0.1f}, 0, false, false},
        {"stride 0, value below the threshold", {0.09f}, 0, false, true},
        {"NaN samples", {kNaN, kNaN, kNaN}, 1, false, true},
        {"constant NaN", {kNaN}, 0, false, true},
        {"flagged silent", {0.0f, 0.0f, 0.0f}, 1, true, true},
    };
    for (const Case& c : cases)
    {
        // Copied because the view needs writable floats and the table is const.
        std::vector<float> samples = c.samples;
        CAudioStream stream(samples.data(), 3, 0, c.stride, false);
        if (c.flagged)
        {
            // The loud sample is written after the flag and straight into the vector, not through
            // the stream, so the flag stays set over audible data.
            stream.SetSilent(true);
            samples[0] = 1.0f; // the flag is trusted
        }
        const CStreamList streams{&stream};
        EXPECT_EQ(AreStreamsSilent(streams, 0.1f), c.silent) << c.what;
        // Both functions have to agree: the audible length is 0 exactly where the streams count as
        // silent.
        EXPECT_EQ(GetAudibleLength(streams, 0.1f) == 0, c.silent) << c.what;
    }
    EXPECT_TRUE(AreStreamsSilent(CStreamList{}, 0.1f));

    float quiet[2] = {0, 0};
    // One audible sample, the last of the second stream, is enough to make the whole list audible.
    float loud[2] = {0, 1};
    CAudioStream a(quiet, 2);
    CAudioStream b(loud, 2);
    EXPECT_FALSE(AreStreamsSilent(CStreamList{&a, &b}, 1e-10f));
}

TEST(GetAudibleLength, EndsAfterTheLastAudibleSampleOfAnyStream)
{
    CCountingStream a{0.0f, 0.5f, 0.0f, 0.0f};
    EXPECT_EQ(GetAudibleLength(CStreamList{&a}, 0.1f), 2);
    CCountingStream b{0.0f, 0.0f, 0.2f, 0.05f};
    // a ends at 2. In b the 0.2 at index 2 is the last sample above 0.1, which gives 3, and the
    // longer of the two wins.
    EXPECT_EQ(GetAudibleLength(CStreamList{&a, &b}, 0.1f), 3);
    CEmptyStreams constant(1, 64);
    constant.GetItem(0).GetWriteBuffer()[0] = 0.1f;
    // A constant at the threshold is audible for its full length, so it gives 64.
    EXPECT_EQ(GetAudibleLength(CStreamList{&a, &constant.GetItem(0)}, 0.1f), 64);
    EXPECT_EQ(GetAudibleLength(CStreamList{}, 0.1f), 0);
}

TEST(GetSignificantLength, EndsAfterTheLastSampleAboveTheThresholdAndSkipsSilentStreams)
{
    // The magnitude counts, so -0.5 at index 1 ends the length at 2.
    CCountingStream a{0.0f, -0.5f, 0.1f, 0.0f};
    EXPECT_EQ(GetSignificantLength(CStreamList{&a}, 0.1f), 2) << "a sample at the threshold does not count";
    CCountingStream b{0.0f, 0.0f, 0.0f, 0.2f};
    EXPECT_EQ(GetSignificantLength(CStreamList{&a, &b}, 0.1f), 4);
    // The 0.2 is no longer looked at once b is flagged, so the answer falls back from 4 to the 2
    // of a.
    b.SetSilent(true);
    EXPECT_EQ(GetSignificantLength(CStreamList{&a, &b}, 0.1f), 2);
    CEmptyStreams constant(1, 64);
    constant.GetItem(0).GetWriteBuffer()[0] = 0.1f;
    // Unlike in GetAudibleLength, a constant equal to the threshold gives 0 here; only a larger
    // one gives the full 64.
    EXPECT_EQ(GetSignificantLength(CStreamList{&constant.GetItem(0)}, 0.1f), 0);
    constant.GetItem(0).GetWriteBuffer()[0] = 0.2f;
    EXPECT_EQ(GetSignificantLength(CStreamList{&constant.GetItem(0)}, 0.1f), 64);
    EXPECT_EQ(GetSignificantLength(CStreamList{}, 0.1f), 0);
}

TEST(AreAudioStreamsEqual, ComparesTheFramesBothStreamsHave)
{
    std::vector<float> eight(8, 1.0f);
    std::vector<float> twelve(12, 1.0f);
    CAudioStream a(eight.data(), 8);
    CAudioStream b(twelve.data(), 12);
    // The samples are equal wherever both streams have them, so this false comes from the lengths
    // alone: 10 is more than 8 but not more than 12. At 20 both are too short and the common 8
    // frames decide.
    EXPECT_FALSE(AreAudioStreamsEqual(a, b, 10)) << "10 frames exceed only one length";
    EXPECT_TRUE(AreAudioStreamsEqual(a, b, 8));
    EXPECT_TRUE(AreAudioStreamsEqual(a, b, 20)) << "beyond both lengths compares the shorter";

    std::vector<float> other(8, 1.0f);
    // Only the last frame differs, so a count of 7 leaves the difference out.
    other[7] = 2.0f;
    CAudioStream c(other.data(), 8);
    EXPECT_FALSE(AreAudioStreamsEqual(a, c)) << "a negative count compares all 8 frames";
    EXPECT_TRUE(AreAudioStreamsEqual(a, c, 7));

    float constant = 1.0f;
    // With stride 0 the single value is compared with each of the 8 samples.
    CAudioStream d(&constant, 8, 0, 0, false);
    EXPECT_TRUE(AreAudioStreamsEqual(a, d));
    CAudioStream empty(nullptr, 8);
    // c holds ones and a two, yet a stream without a buffer compares equal to it.
    EXPECT_TRUE(AreAudioStreamsEqual(c, empty));
}

TEST(CrossfadeAudioStreams, RampsTheGainOverTheBlock)
{
    CEmptyStreams ones(2, 4);
    ones.GetItem(0).GetWriteBuffer()[0] = 1.0f;
    const CEmptyStreams zeros(2, 4);
    CCountingStream left(4);
    CCountingStream right(4);
    CStreamList outputs{&left, &right};

    // The gain is passed by reference and moves on by the step after each frame. Going from 1 to
    // 0, the frames use gains 0, 0.25, 0.5 and 0.75 and give 1, 0.75, 0.5 and 0.25; the gain then
    // stands at 1 and false means the fade is over.
    float gain = 0.0f;
    EXPECT_FALSE(CrossfadeAudioStreams(ones, zeros, outputs, 4, gain, -1, 0.25f));
    EXPECT_EQ(gain, 1.0f);
    for (const CCountingStream* output : {&left, &right})
        EXPECT_EQ(Samples(*output, 4), (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f}));

    // Half way: still under way. Missing "to" streams read as zeros and the
    // maximum limits the outputs written.
    left.Fill(9.0f);
    right.Fill(9.0f);
    gain = 0.0f;
    // Two steps of 0.25 take the gain to 0.5, so true is returned. The limit of 1 leaves right
    // untouched, and the third sample of left lies beyond the block.
    EXPECT_TRUE(CrossfadeAudioStreams(ones, CStreamList{}, outputs, 2, gain, 1, 0.25f));
    EXPECT_EQ(gain, 0.5f);
    EXPECT_EQ(Samples(left, 3), (std::vector<float>{1.0f, 0.75f, 9.0f}));
    EXPECT_EQ(right.Sample(0), 9.0f);
}

TEST(CrossfadeAudioStreams, WritesDenormalsAsZeroAndTakesOutputsEvenForNoFrames)
{
    // Eight times the smallest denormal is still far below the smallest normal float.
    const float denormal = std::numeric_limits<float>::denorm_min() * 8;
    CEmptyStreams tiny(1, 2);
    tiny.GetItem(0).GetWriteBuffer()[0] = denormal;
    CCountingStream output{5.0f, 5.0f};
    CStreamList outputs{&output};
    float gain = 0.5f;
    // The step is 0, so the gain stays at 0.5 and each output is a mix of two denormals.
    CrossfadeAudioStreams(tiny, tiny, outputs, 2, gain, -1, 0.0f);
    EXPECT_EQ(output.Sample(0), 0.0f);
    // The zero has to be a positive one, which a comparison with 0.0f cannot show.
    EXPECT_FALSE(std::signbit(output.Sample(1)));

    output.SetSilent(true);
    CrossfadeAudioStreams(tiny, tiny, outputs, 0, gain, -1, 0.25f);
    // The flag is dropped although no frame was written, and the gain does not move either.
    EXPECT_FALSE(output.Silent());
    EXPECT_EQ(gain, 0.5f);
}

// The functions run on the audio thread: no allocation, and each stream's
// virtual operations at most once per call, however many frames.
TEST(AudioStreamFunctions, AskEachStreamOnceAndAllocateNothing)
{
    const bool counting = Orrin::Testing::AllocationCountingAvailable();
    CCountingStream sources[2] = {CCountingStream(16), CCountingStream(16)};
    CCountingStream destinations[4] = {CCountingStream(16), CCountingStream(16), CCountingStream(16),
                                       CCountingStream(16)};
    sources[0].Fill(0.5f);
    sources[1].Fill(0.25f);
    CStreamList sourceList{&sources[0], &sources[1]};
    CStreamList destinationList{&destinations[0], &destinations[1], &destinations[2], &destinations[3]};
    CCountingStream target(16);
    CStreamList targetList{&target};

    // Looks at the busiest operation of each stream and then resets the counts, so that each
    // function is judged by its own calls.
    const auto check = [&](const char* what) {
        for (CCountingStream& stream : sources)
        {
            EXPECT_LE(stream.MostCallsOfOneOperation(), 1) << what;
            stream.ResetCalls();
        }
        for (CCountingStream& stream : destinations)
        {
            EXPECT_LE(stream.MostCallsOfOneOperation(), 1) << what;
            stream.ResetCalls();
        }
    };

    // Counting starts only here, after the streams and lists are built, so their own allocations
    // are left out.
    Orrin::Testing::CAllocationCount allocations;
    float gain = 0.0f;
    CopyAudioStreams(sourceList, destinationList, 16);
    check("CopyAudioStreams");
    // Twelve of sixteen frames lead to the branch that writes zeros into surplus destinations,
    // where a full block would only flag them.
    CopyAudioStreamsOrClear(sourceList, destinationList, 12);
    check("CopyAudioStreamsOrClear");
    AddAudioStreams(sourceList, destinationList, 16);
    check("AddAudioStreams");
    ClearAudioStreams(destinationList, 12);
    check("ClearAudioStreams");
    SilenceAudioStreams(destinationList);
    check("SilenceAudioStreams");
    AreStreamsSilent(sourceList, 0.0f);
    check("AreStreamsSilent");
    GetAudibleLength(sourceList, 0.0f);
    check("GetAudibleLength");
    AreAudioStreamsEqual(sources[0], sources[1]);
    check("AreAudioStreamsEqual");
    // One target for two sources and four outputs, so the crossfade also runs with lists of
    // unequal size.
    CrossfadeAudioStreams(sourceList, targetList, destinationList, 16, gain, -1, 0.01f);
    check("CrossfadeAudioStreams");
    const std::size_t allocated = allocations.Stop();
    // Only the allocation check depends on the hooks; the call counts have been checked by now on
    // any build.
    if (!counting)
        GTEST_SKIP() << "allocation counting uses the sanitizer allocator hooks";
    EXPECT_EQ(allocated, 0u);
}

} // namespace
} // namespace Orrin::Audio::DSP
