// Converts a set of audio streams from one sample rate to another at one
// ratio, one single-channel libsamplerate converter per channel. The
// oversampling wrapper of plug-in hosting owns two around a hosted plug-in
// (inputs up, outputs down) and adds their latencies. All buffering is inside
// the converters; nothing resets them, a new stream starts with new ones.
#pragma once

#include <cstdint>

#include <samplerate.h>

#include "audio/dsp/audio_stream.h"
#include "core/containers/array.h"

namespace Orrin::Audio::DSP {

class CMultiChannelResampler
{
public:
    // Quality 0 makes the fastest sinc converters, 2 the best ones, 1 and
    // any other value medium-quality ones. No channels: nothing is converted.
    CMultiChannelResampler(int32_t channels, int32_t quality);
    CMultiChannelResampler(const CMultiChannelResampler&) = delete;
    CMultiChannelResampler& operator=(const CMultiChannelResampler&) = delete;
    ~CMultiChannelResampler();

    // Audio thread. Converts `frames` frames of each channel that has a
    // converter, an input and an output at `ratio` (output rate / input rate)
    // into room for ceil(frames * ratio) frames; both streams must be
    // contiguous (a strided channel is skipped) and are never read or written
    // past their lengths. Returns the frames produced by the last channel
    // converted without error; 0 for a ratio that is not finite and positive.
    int32_t Process(const IConstAudioStreams& inputs, IAudioStreams& outputs, int32_t frames, double ratio);
    // The converters' delay in output samples, measured by feeding them
    // silence (which they keep): call it before any audio. -1 on a converter
    // error, for a ratio that is not finite and positive, or when no output
    // comes within a bounded amount of input.
    double GetLatency(double ratio);

    int32_t GetChannelsCount() const { return m_converters.GetCount(); }
    int32_t GetQuality() const { return m_quality; }

private:
    // Null where libsamplerate could not make one: that channel is skipped.
    Core::Array<SRC_STATE*> m_converters;
    int32_t m_quality;
};

} // namespace Orrin::Audio::DSP
