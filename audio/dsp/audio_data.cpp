#include "audio/dsp/audio_data.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include <sndfile.h>

#include "audio/dsp/audio_stream_functions.h"

namespace Orrin::Audio {

namespace {

// Interleaves the channels into one buffer through strided views over it and
// writes every frame; true when all were taken.
bool WriteFrames(SNDFILE* file, const DSP::IAudioStreams& sources, int32_t length)
{
    const int channels = sources.GetCount();
    const size_t count = static_cast<size_t>(channels) * static_cast<size_t>(length);
    std::unique_ptr<float[]> buffer(new (std::nothrow) float[count]());
    if (!buffer)
        return false;

    CAudioData interleaved;
    interleaved.m_streams.SetCapacity(channels);
    for (int i = 0; i < channels; ++i)
        interleaved.m_streams.Add(DSP::CAudioStream(buffer.get(), length, i, channels, false));
    for (int i = 0; i < channels; ++i)
    {
        // A stream shorter than the audio leaves zeros rather than being read
        // past its end.
        const DSP::IAudioStream& source = sources.GetItem(i);
        const int32_t frames = source.GetStride() == 0 ? length : std::min(length, source.GetLength());
        DSP::CopyAudioStream(source, interleaved.GetStreams().GetItem(i), frames);
    }

    sf_count_t written = 0;
    while (written < length)
    {
        const sf_count_t taken = sf_writef_float(file, buffer.get() + written * channels, length - written);
        if (taken <= 0)
            break;
        written += taken;
    }
    return written == length;
}

} // namespace

bool WriteAudioDataToWav(const char* path, const DSP::IAudioData& data)
{
    if (!path)
        return false;
    // The header holds the rate's integer part as a 32-bit field.
    const double sampleRate = data.GetSampleRate();
    if (!(sampleRate >= 0.0 && sampleRate < 2147483648.0))
        return false;

    SF_INFO format{};
    format.samplerate = static_cast<int>(sampleRate);
    format.channels = data.GetStreams().GetCount();
    format.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path, SFM_WRITE, &format);
    if (!file)
        return false;

    // Streams count frames in 32 bits: longer audio is refused, not cut.
    const int64_t length = data.GetLength();
    bool written = false;
    if (length > 0 && length <= std::numeric_limits<int32_t>::max())
        written = WriteFrames(file, data.GetStreams(), static_cast<int32_t>(length));
    sf_close(file);
    return written;
}

} // namespace Orrin::Audio
