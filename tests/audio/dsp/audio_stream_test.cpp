/*
 * Checks the stream classes against plain float arrays: a test builds streams over known memory,
 * changes them, then compares raw samples, pointers and flags. The themes are who owns the
 * samples, how offset and stride pick them out, and what a change of the silent flag writes. A
 * plain stream is zeroed when the flag goes from false to true, a dynamic one on a change in
 * either direction. Many expectations build on the state left by the lines above them, so the
 * steps within a test can't be reordered freely.
 */
#include "audio/dsp/audio_stream.h"

#include <vector>

#include <gtest/gtest.h>

#include "audio/dsp/dynamic_audio_stream.h"
#include "audio/dsp/empty_stream.h"

namespace Orrin::Audio::DSP {
namespace {

// An interleaved stereo buffer: the right channel is a view with offset 1 and
// stride 2; flagging it silent zeroes its samples only, once.
TEST(CAudioStream, ViewsAnInterleavedChannelAndZeroesItWhenFlaggedSilent)
{
    float frames[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Four frames from offset 1 with stride 2 are the indices 1, 3, 5 and 7, so the last frame is
    // also the last element of the array.
    CAudioStream right(frames, 4, 1, 2, false);
    ASSERT_EQ(right.GetBuffer(), frames + 1);
    EXPECT_EQ(right.GetLength(), 4);
    EXPECT_EQ(right.GetStride(), 2);
    EXPECT_FALSE(right.IsSilent());

    right.SetSilent(true);
    EXPECT_TRUE(right.IsSilent());
    EXPECT_EQ(std::vector<float>(frames, frames + 8), (std::vector<float>{1, 0, 3, 0, 5, 0, 7, 0}));

    // Clearing the flag leaves the samples; writing clears it.
    frames[1] = 9;
    right.SetSilent(true);
    EXPECT_EQ(frames[1], 9) << "an already silent stream is not zeroed again";
    right.SetSilent(false);
    EXPECT_EQ(frames[1], 9);
    // The flag was cleared just before, so this sets up a silent stream once more for the check
    // that asking for the write buffer clears the flag.
    right.SetSilent(true);
    EXPECT_EQ(right.GetWriteBuffer(), frames + 1);
    EXPECT_FALSE(right.IsSilent());

    // A constant view zeroes its one value.
    float constant[2] = {4, 4};
    // With stride 0 all 64 frames read the element at offset 0. Silencing must therefore write one
    // float; writing 64 would run past this array, and constant[1] shows that the neighbour is
    // left alone.
    CAudioStream single(constant, 64, 0, 0, false);
    single.SetSilent(true);
    EXPECT_EQ(constant[0], 0);
    EXPECT_EQ(constant[1], 4);
}

TEST(CAudioStream, CopiesOwnedMemoryAndSharesMemoryItDoesNotOwn)
{
    // The two frames sit at indices 1 and 3. The last argument hands the array over to the stream,
    // so the test must not delete it.
    float* owned = new float[5]{0, 1, 2, 3, 4};
    const CAudioStream source(owned, 2, 1, 2, true);
    CAudioStream copy(source);
    ASSERT_NE(copy.GetBuffer(), source.GetBuffer());
    EXPECT_EQ(copy.GetBuffer()[0], 1);
    // Index 2 of the copy is its second frame: the copy keeps the stride of 2 instead of packing
    // the frames together.
    EXPECT_EQ(copy.GetBuffer()[2], 3);
    copy.SetSilent(true);
    EXPECT_EQ(source.GetBuffer()[0], 1);

    float shared[4] = {1, 2, 3, 4};
    const CAudioStream view(shared, 4);
    CAudioStream viewCopy(view);
    EXPECT_EQ(viewCopy.GetBuffer(), shared);
    viewCopy.SetSilent(true);
    EXPECT_EQ(shared[3], 0);
}

// A constant stream keeps its one value at the offset: the copy must have room
// for it, at offset 0 and beyond, and silence must write into the copy.
TEST(CAudioStream, CopyOfAnOwnedConstantStreamHoldsItsValue)
{
    for (const int32_t offset : {0, 3})
    {
        // This is the least memory that holds the value: one float for offset 0, four for offset
        // 3. The length of 64 says nothing about the memory, as the stride is 0.
        float* owned = new float[offset + 1];
        owned[offset] = 0.5f;
        const CAudioStream source(owned, 64, offset, 0, true);
        CAudioStream copy(source);
        ASSERT_NE(copy.GetBuffer(), nullptr) << "offset " << offset;
        EXPECT_NE(copy.GetBuffer(), source.GetBuffer());
        EXPECT_EQ(copy.GetBuffer()[0], 0.5f);
        copy.SetSilent(true);
        EXPECT_EQ(copy.GetBuffer()[0], 0.0f);
        EXPECT_EQ(source.GetBuffer()[0], 0.5f);
    }
}

TEST(CAudioStreams, PresentsAnArrayOfViews)
{
    float left[2] = {1, 2};
    float right[2] = {3, 4};
    CAudioStreams streams(2, new CAudioStream[2]{CAudioStream(left, 2), CAudioStream(right, 2)}, true);
    ASSERT_EQ(streams.GetCount(), 2);
    EXPECT_EQ(streams.GetItem(1).GetBuffer(), right);

    // A null array counts as empty whatever count comes with it, so a loop up to GetCount() does
    // not touch it.
    const CAudioStreams none(3, nullptr, false);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(CDynamicAudioStream, ChangingTheSilentFlagEitherWayZeroes)
{
    CDynamicAudioStream stream;
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    stream.SetLength(4);
    EXPECT_EQ(stream.GetStride(), 1);
    float* samples = stream.GetWriteBuffer();
    std::fill_n(samples, 4, 1.0f);

    stream.SetSilent(true);
    // Written through the pointer taken earlier, so the stream is not told: it is flagged silent
    // but holds 2s, and the zeros below can only come from clearing the flag.
    std::fill_n(samples, 4, 2.0f);
    stream.SetSilent(false);
    EXPECT_EQ(std::vector<float>(samples, samples + 4), std::vector<float>(4, 0.0f));

    // Growing a silent stream zeroes the old samples first and leaves it not silent.
    std::fill_n(stream.GetWriteBuffer(), 4, 3.0f);
    stream.SetSilent(true);
    std::fill_n(samples, 4, 5.0f); // stale contents a silent stream must not keep
    stream.SetLength(6);
    EXPECT_FALSE(stream.IsSilent());
    // Read through GetBuffer() again, because growing may move the samples and leave the old
    // pointer dangling.
    EXPECT_EQ(std::vector<float>(stream.GetBuffer(), stream.GetBuffer() + 4), std::vector<float>(4, 0.0f));

    std::fill_n(stream.GetWriteBuffer(), 6, 1.0f);
    stream.Clear();
    EXPECT_EQ(std::vector<float>(stream.GetBuffer(), stream.GetBuffer() + 6), std::vector<float>(6, 0.0f));
}

TEST(CDynamicAudioStream, KeepsItsMemoryUnlessToldToFreeIt)
{
    CDynamicAudioStream stream;
    stream.SetLength(64);
    float* samples = stream.GetWriteBuffer();
    for (int i = 0; i < 64; ++i)
        samples[i] = static_cast<float>(i);
    // Shrinking keeps the larger memory, so growing back finds the same address with sample 63
    // still in place.
    stream.SetLength(16);
    EXPECT_EQ(stream.GetBuffer(), samples);
    stream.SetLength(64);
    EXPECT_EQ(stream.GetBuffer(), samples);
    EXPECT_EQ(stream.GetBuffer()[63], 63.0f);

    stream.SetLength(16, true);
    EXPECT_EQ(stream.GetLength(), 16);
    EXPECT_EQ(stream.GetBuffer()[15], 15.0f) << "a reallocation keeps the first samples";

    CDynamicAudioStream copy;
    copy = stream;
    copy.SetSilent(true);
    CDynamicAudioStream silentCopy(copy);
    EXPECT_TRUE(silentCopy.IsSilent());
    EXPECT_EQ(silentCopy.GetLength(), 16);
    EXPECT_EQ(stream.GetBuffer()[15], 15.0f);
}

TEST(CDynamicAudioStreams, NewStreamsAreEmptyAndNotSilent)
{
    CDynamicAudioStreams streams;
    streams.Resize(2);
    streams.GetVector()[1].SetLength(8);
    streams.GetVector()[1].SetSilent(true);
    // Shrinking and growing again must not bring back the old second stream with its length of 8
    // and its silent flag.
    streams.Resize(1);
    streams.Resize(2);
    const IAudioStream& renewed = streams.GetItem(1);
    EXPECT_EQ(renewed.GetLength(), 0);
    EXPECT_FALSE(renewed.IsSilent());
}

TEST(CEmptyStreams, EveryItemIsTheSameConstantStream)
{
    CEmptyStreams streams(3, 128);
    ASSERT_EQ(streams.GetCount(), 3);
    EXPECT_TRUE(streams.GetItem(2).IsSilent());
    EXPECT_EQ(streams.GetItem(2).GetStride(), 0);
    EXPECT_EQ(streams.GetItem(2).GetLength(), 128);

    streams.GetItem(0).GetWriteBuffer()[0] = 0.5f;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(streams.GetItem(i).GetBuffer()[0], 0.5f);
        EXPECT_FALSE(streams.GetItem(i).IsSilent());
    }
    // The write above already cleared the flag, so this is no change and the 0.5 has to stay.
    streams.GetItem(1).SetSilent(false);
    EXPECT_EQ(streams.GetItem(2).GetBuffer()[0], 0.5f);
    streams.GetItem(1).SetSilent(true);
    EXPECT_TRUE(streams.GetItem(0).IsSilent());

    streams.SetCount(5);
    streams.SetLength(32);
    EXPECT_EQ(streams.GetCount(), 5);
    EXPECT_EQ(streams.GetItem(4).GetLength(), 32);
}

} // namespace
} // namespace Orrin::Audio::DSP
