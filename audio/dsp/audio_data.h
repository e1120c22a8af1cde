// A piece of multichannel audio in memory: a sample rate, a length in frames
// and one stream per channel. The impulse capture records into one and saves
// it with WriteAudioDataToWav.
#pragma once

#include <cstdint>

#include "audio/dsp/audio_stream.h"
#include "core/containers/array.h"
#include "core/containers/item_converters.h"
#include "core/containers/vector_adapters.h"

namespace Orrin::Audio::DSP {

class IAudioData
{
public:
    virtual double GetSampleRate() const = 0;
    // Frames.
    virtual int64_t GetLength() const = 0;
    // One stream per channel.
    virtual const IAudioStreams& GetStreams() const = 0;
    virtual IAudioStreams& GetStreams() = 0;
    virtual ~IAudioData() = default;
};

} // namespace Orrin::Audio::DSP

namespace Orrin::Audio {

// A plain holder: its builder sizes the stream array to the channel count,
// adds one stream per channel (owning its buffer or viewing another) and sets
// the rate and length. The streams are destroyed with the holder.
class CAudioData : public DSP::IAudioData
{
public:
    using CStreams = Core::Array<DSP::CAudioStream>;

    CAudioData() = default;
    CAudioData(const CAudioData&) = delete;
    CAudioData& operator=(const CAudioData&) = delete;

    double GetSampleRate() const override { return m_sampleRate; }
    int64_t GetLength() const override { return m_length; }
    const DSP::IAudioStreams& GetStreams() const override { return m_streamsView; }
    DSP::IAudioStreams& GetStreams() override { return m_streamsView; }

    double m_sampleRate = 0.0;
    int64_t m_length = 0;
    CStreams m_streams;

private:
    Containers::TVectorAdapter<DSP::CAudioStream, DSP::IAudioStream, CStreams, Containers::TIdentityConverter>
        m_streamsView{&m_streams};
};

// Writes the audio as a RIFF WAV file of 32-bit IEEE floats, the channels
// interleaved, at the integer part of the sample rate. False when the file
// cannot be made, when the audio is empty or too long for a stream (an empty
// file then remains) or when not every frame was written.
bool WriteAudioDataToWav(const char* path, const DSP::IAudioData& data);

} // namespace Orrin::Audio
