/*
 * Moves audio between sound files and one float buffer per channel, through libsndfile and the
 * framework's writer. Reading fills the buffers from the decoded samples, then parses the RIFF
 * header separately for the length it announces. Writing goes either in one call for finished
 * audio or through a WavWriter, which holds its file handle from Open until Close, Discard or
 * destruction and takes blocks in between. Failures that are reported come back as false with a
 * message in `error`.
 */
#include "platform/audiounit/render_host/wav_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "audio/dsp/audio_data.h"

namespace StandIn::RenderHost {

namespace {

// The top byte is widened before its shift because 0x80 or more would not fit a signed int. Bytes
// 44 AC 00 00 give 0xAC44, or 44100.
uint32_t LittleEndian32(const unsigned char* bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t(bytes[3]) << 24);
}

// The frames a RIFF WAVE file's data chunk announces, from its size and the
// format chunk's block alignment; 0 when the file is no such file or leaves
// the length open (a size of 0xFFFFFFFF, as streaming writers put it).
uint64_t ReadPromisedFrames(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[12];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header) || std::string(header, header + 4) != "RIFF" ||
        std::string(header + 8, header + 12) != "WAVE")
        return 0;
    uint32_t blockAlign = 0;
    unsigned char chunk[8];
    while (file.read(reinterpret_cast<char*>(chunk), sizeof chunk))
    {
        const std::string id(chunk, chunk + 4);
        const uint32_t size = LittleEndian32(chunk + 4);
        // The format chunk has to come first, or blockAlign is still 0 and the length counts as
        // unknown. With a block alignment of 8, 1000 bytes give 125 frames; a partial frame at the
        // end is dropped.
        if (id == "data")
            return blockAlign == 0 || size == 0xFFFFFFFFu ? 0 : size / blockAlign;
        if (id == "fmt " && size >= 14)
        {
            unsigned char format[14];
            if (!file.read(reinterpret_cast<char*>(format), sizeof format))
                return 0;
            blockAlign = format[12] | (format[13] << 8);
            // 14 bytes of the chunk are already consumed, and RIFF pads odd chunks to an even
            // length: a size of 16 skips 2 more bytes, a size of 17 skips 4.
            file.seekg(size - sizeof format + (size & 1), std::ios::cur);
        }
        else
            file.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
    }
    return 0;
}

} // namespace

// `audio` is untouched until the header checks pass, but a failure while reading samples leaves
// those read so far in it, so use it only after true.
bool ReadWav(const std::string& path, WavAudio& audio, std::string& error)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
    {
        // There is no handle after a failed open, so libsndfile is asked with null for its last
        // open error.
        error = "Cannot read \"" + path + "\": " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels <= 0 || info.samplerate <= 0)
    {
        sf_close(file);
        error = "\"" + path + "\" holds no audio channel.";
        return false;
    }
    if (info.samplerate < kLowestSampleRate || info.samplerate > kHighestSampleRate)
    {
        sf_close(file);
        error = "\"" + path + "\" has a sample rate of " + std::to_string(info.samplerate) +
                " Hz; the render host takes " + std::to_string(kLowestSampleRate) + " Hz to " +
                std::to_string(kHighestSampleRate) + " Hz.";
        return false;
    }
    // Read in blocks rather than by the header's frame count: memory follows
    // what the file holds, not what it claims.
    const size_t channels = static_cast<size_t>(info.channels);
    // The buffer is limited by samples, not frames: 262144 in total, so stereo reads 131072 frames
    // at a time. The lower bound keeps at least one frame for very high channel counts.
    const sf_count_t blockFrames = std::max<sf_count_t>(1, (sf_count_t(1) << 18) / info.channels);
    std::vector<float> interleaved(static_cast<size_t>(blockFrames) * channels);
    audio.sampleRate = info.samplerate;
    audio.channels.assign(channels, {});
    sf_count_t frames = 0;
    while ((frames = sf_readf_float(file, interleaved.data(), blockFrames)) > 0)
        for (size_t c = 0; c < channels; ++c)
            for (sf_count_t frame = 0; frame < frames; ++frame)
                audio.channels[c].push_back(interleaved[static_cast<size_t>(frame) * channels + c]);
    // The read loop stops alike at the end of the file and on an error; only this query tells them
    // apart, and it needs the handle still open.
    const bool failed = sf_error(file) != SF_ERR_NO_ERROR;
    sf_close(file);
    if (failed)
    {
        error = "Cannot read the samples of \"" + path + "\".";
        return false;
    }
    audio.promisedFrames = ReadPromisedFrames(path);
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
        // Each stream gets a pointer into the caller's buffer and the same frame count, so every
        // channel must hold at least `frames` samples.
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
    WavWriter writer;
    // With no channels at all, one is declared, since libsndfile does not open a file for zero
    // channels.
    return writer.Open(path, audio.sampleRate, audio.channels.empty() ? 1 : audio.channels.size(), error) &&
           writer.Close(error);
}

// Closes a file left open but cannot report a failure; call Close first to learn of one. The file
// stays on disk.
WavWriter::~WavWriter()
{
    if (m_file)
        sf_close(m_file);
}

// Expects a writer with no file open, as the handle is replaced. A fractional rate is cut to whole
// Hz: 44100.5 becomes 44100.
bool WavWriter::Open(const std::string& path, double sampleRate, size_t channels, std::string& error)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = static_cast<int>(channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    m_file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!m_file)
    {
        error = "Cannot write \"" + path + "\": " + sf_strerror(nullptr);
        return false;
    }
    // Kept only once the open succeeded, so Discard on a new writer whose open failed removes
    // nothing.
    m_path = path;
    m_channels = channels;
    return true;
}

// Needs an open file and at least `frames` samples in each channel used. Channels beyond the
// file's count are ignored and missing ones stay silent. In a stereo file, frame 3 of channel 1
// lands at index 3 * 2 + 1 = 7.
bool WavWriter::Write(const std::vector<std::vector<float>>& channels, size_t frames, std::string& error)
{
    m_interleaved.assign(frames * m_channels, 0.0f);
    for (size_t c = 0; c < std::min(m_channels, channels.size()); ++c)
        for (size_t frame = 0; frame < frames; ++frame)
            m_interleaved[frame * m_channels + c] = channels[c][frame];
    // A short write counts as a failure too.
    if (sf_writef_float(m_file, m_interleaved.data(), static_cast<sf_count_t>(frames)) ==
        static_cast<sf_count_t>(frames))
        return true;
    error = "Cannot write \"" + m_path + "\": " + sf_strerror(m_file);
    return false;
}

// The handle is cleared before closing, so neither a second Close nor the destructor closes it
// again. With nothing open this succeeds.
bool WavWriter::Close(std::string& error)
{
    SNDFILE* file = m_file;
    m_file = nullptr;
    if (!file || sf_close(file) == 0)
        return true;
    error = "Cannot write \"" + m_path + "\".";
    return false;
}

// The path outlives Close, so a file already finished can still be removed. Closing comes before
// removal, and clearing the path makes a second call do nothing.
void WavWriter::Discard()
{
    if (m_file)
        sf_close(m_file);
    m_file = nullptr;
    if (!m_path.empty())
        std::remove(m_path.c_str());
    m_path.clear();
}

} // namespace StandIn::RenderHost
