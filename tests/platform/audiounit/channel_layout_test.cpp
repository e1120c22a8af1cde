/*
 * Checks size arithmetic for channel layouts and stream formats. The layout case builds and copies
 * variable-length layouts, and the format case changes the channel count and interleaving of one
 * description and follows the derived byte and buffer counts.
 */
#include "platform/audiounit/sdk/channel_layout.h"

#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audiounit/stream_description.h"

namespace {

TEST(ChannelLayoutTest, OwnedLayoutsCountTheirChannelsAndCopyOnlyWhatTheDataHolds)
{
    const AUSDK::OwnedChannelLayout three = AUSDK::OwnedChannelLayout::WithChannels(3);
    EXPECT_EQ(three.Size(), AUSDK::ChannelLayoutByteSize(3));
    EXPECT_EQ(three.NumberChannels(), 3u);
    EXPECT_EQ(three.Get()->mChannelDescriptions[2].mChannelLabel, 0u);

    const AUSDK::OwnedChannelLayout copy = AUSDK::OwnedChannelLayout::CopyOf(*three.Get(), three.Size());
    ASSERT_FALSE(copy.IsEmpty());
    // One byte short of three descriptions makes the copy come back empty instead of reading past
    // the data.
    EXPECT_EQ(copy.NumberChannels(), 3u);
    // Claiming more descriptions than the data holds.
    EXPECT_TRUE(AUSDK::OwnedChannelLayout::CopyOf(*three.Get(), three.Size() - 1).IsEmpty());

    AudioChannelLayout stereo{};
    stereo.mChannelLayoutTag = kAudioChannelLayoutTag_Stereo;
    // Only the header is counted, without any description, so the two channels must come from the
    // layout tag.
    const UInt32 fixed = offsetof(AudioChannelLayout, mChannelDescriptions);
    EXPECT_EQ(AUSDK::OwnedChannelLayout::CopyOf(stereo, fixed).NumberChannels(), 2u);
}

TEST(StreamDescriptionTest, BytesPerFrameFollowTheInterleaving)
{
    AudioStreamBasicDescription format = AUSDK::MakeFloat32Format(44100, 2, false);
    EXPECT_EQ(format.mBytesPerFrame, 4u);
    EXPECT_EQ(AUSDK::NumberBuffers(format), 2u);
    AUSDK::ChangeNumberChannels(format, 6, true);
    // Six interleaved 4-byte samples make 24 bytes per frame, all in one buffer.
    EXPECT_EQ(format.mBytesPerFrame, 24u);
    EXPECT_EQ(format.mBytesPerPacket, 24u);
    EXPECT_EQ(AUSDK::NumberBuffers(format), 1u);
    EXPECT_EQ(AUSDK::ChannelsPerBuffer(format), 6u);
    EXPECT_TRUE(AUSDK::IsValidUnitFormat(format));
    // Four bytes can't hold six interleaved samples, so the format turns invalid.
    format.mBytesPerFrame = 4;
    EXPECT_FALSE(AUSDK::IsValidUnitFormat(format));
}

} // namespace
