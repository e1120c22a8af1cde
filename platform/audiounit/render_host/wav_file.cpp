#include "platform/audiounit/render_host/wav_file.h"

#include <sndfile.h>

#include "audio/dsp/audio_data.h"

namespace StandIn::RenderHost {

bool ReadWav(const std::string& path, WavAudio& audio, std::string& error)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
    {
        error = "Cannot read \"" + path + "\": " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels <= 0 || info.samplerate <= 0)
    {
        sf_close(file);
        error = "\"" + path + "\" holds no audio channel.";
        return false;
    }
    const size_t channels = static_cast<size_t>(info.channels);
    std::vector<float> interleaved(static_cast<size_t>(info.frames) * channels);
    const sf_count_t frames = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    if (frames < 0)
    {
        error = "Cannot read the samples of \"" + path + "\".";
        return false;
    }
    audio.sampleRate = info.samplerate;
    audio.channels.assign(channels, std::vector<float>(static_cast<size_t>(frames)));
    for (size_t frame = 0; frame < static_cast<size_t>(frames); ++frame)
        for (size_t c = 0; c < channels; ++c)
            audio.channels[c][frame] = interleaved[frame * channels + c];
    return true;
}

bool WriteWav(const std::string& path, const WavAudio& audio, std::string& error)
{
    const size_t frames = audio.GetFrames();
    if (frames > 0)
    {
        Orrin::Audio::CAudioData data;
        data.m_sampleRate = audio.sampleRate;
        data.m_length = static_cast<int64_t>(frames);
        for (const auto& channel : audio.channels)
            data.m_streams.Add(Orrin::Audio::DSP::CAudioStream(const_cast<float*>(channel.data()),
                                                               static_cast<int32_t>(frames)));
        if (Orrin::Audio::WriteAudioDataToWav(path.c_str(), data))
            return true;
        error = "Cannot write \"" + path + "\".";
        return false;
    }
    // The framework's writer refuses empty audio; an empty render still
    // leaves a valid file behind.
    SF_INFO info{};
    info.samplerate = static_cast<int>(audio.sampleRate);
    info.channels = static_cast<int>(audio.channels.empty() ? 1 : audio.channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
    {
        error = "Cannot write \"" + path + "\": " + sf_strerror(nullptr);
        return false;
    }
    sf_close(file);
    return true;
}

} // namespace StandIn::RenderHost
