// Helpers for stream descriptions, for units and hosts. Audio Units exchange
// linear PCM 32-bit float streams, interleaved or not.
#pragma once

#include "platform/audiounit/core_audio_types.h"

namespace AUSDK {

// The canonical unit format: 32-bit float, packed, native endian.
AudioStreamBasicDescription MakeFloat32Format(Float64 sampleRate, UInt32 channels, bool interleaved);

bool IsInterleaved(const AudioStreamBasicDescription& format);
// Buffers a buffer list of the format holds: 1 interleaved, else one per channel.
UInt32 NumberBuffers(const AudioStreamBasicDescription& format);
// Channels in each of those buffers.
UInt32 ChannelsPerBuffer(const AudioStreamBasicDescription& format);

// Changes the channel count, keeping the rest; bytes per frame and packet
// follow: one sample's bytes for a non-interleaved format, times the channels
// otherwise.
void ChangeNumberChannels(AudioStreamBasicDescription& format, UInt32 channels, bool interleaved);

// A format the SDK's elements accept: linear PCM, 32-bit float, packed, one
// frame per packet, sizes consistent with the channel count, at least one
// channel, and a positive sample rate.
bool IsValidUnitFormat(const AudioStreamBasicDescription& format);

} // namespace AUSDK
