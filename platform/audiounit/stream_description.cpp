/*
 * Builds, changes and checks linear PCM stream descriptions. The non-interleaved flag decides what
 * a frame's byte count covers: all channels in one buffer, or one channel in each of several.
 * ChangeNumberChannels writes the flag, the channel count and the byte sizes together, and
 * IsValidUnitFormat checks that they agree.
 */
#include "platform/audiounit/stream_description.h"

#include <cmath>

namespace AUSDK {

AudioStreamBasicDescription MakeFloat32Format(Float64 sampleRate, UInt32 channels, bool interleaved)
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = sampleRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFramesPerPacket = 1;
    format.mBitsPerChannel = 32;
    format.mFormatFlags = kAudioFormatFlagsNativeFloatPacked;
    // Has to come last: it derives the byte sizes from the bits per channel and frames per packet
    // set above, and edits the flags.
    ChangeNumberChannels(format, channels, interleaved);
    return format;
}

bool IsInterleaved(const AudioStreamBasicDescription& format)
{
    return (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0;
}

UInt32 NumberBuffers(const AudioStreamBasicDescription& format)
{
    return IsInterleaved(format) ? 1 : format.mChannelsPerFrame;
}

UInt32 ChannelsPerBuffer(const AudioStreamBasicDescription& format)
{
    return IsInterleaved(format) ? format.mChannelsPerFrame : 1;
}

void ChangeNumberChannels(AudioStreamBasicDescription& format, UInt32 channels, bool interleaved)
{
    const UInt32 sampleBytes = format.mBitsPerChannel / 8;
    if (interleaved)
        format.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved;
    else
        format.mFormatFlags |= kAudioFormatFlagIsNonInterleaved;
    format.mChannelsPerFrame = channels;
    // For 32-bit stereo this is 8 bytes interleaved and 4 non-interleaved.
    format.mBytesPerFrame = interleaved ? sampleBytes * channels : sampleBytes;
    format.mBytesPerPacket = format.mBytesPerFrame * format.mFramesPerPacket;
}

bool IsValidUnitFormat(const AudioStreamBasicDescription& format)
{
    // The isfinite test is needed because NaN and positive infinity would both pass the check for
    // a rate of 0 or less.
    if (format.mFormatID != kAudioFormatLinearPCM || (format.mFormatFlags & kAudioFormatFlagIsFloat) == 0 ||
        (format.mFormatFlags & kAudioFormatFlagIsBigEndian) != 0 || format.mBitsPerChannel != 32 ||
        format.mFramesPerPacket != 1 || format.mChannelsPerFrame == 0 || !std::isfinite(format.mSampleRate) ||
        format.mSampleRate <= 0)
        return false;
    const UInt32 frameBytes = IsInterleaved(format) ? 4 * format.mChannelsPerFrame : 4;
    return format.mBytesPerFrame == frameBytes && format.mBytesPerPacket == frameBytes;
}

} // namespace AUSDK
