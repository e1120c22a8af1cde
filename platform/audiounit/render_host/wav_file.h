// WAV files of the command-line render host: any file libsndfile reads comes
// in as float channels; output goes out as 32-bit IEEE-float WAV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;

namespace StandIn::RenderHost {

// The sample rates the render host takes. A header may claim any 32-bit
// rate, and every length the host derives from seconds grows with it.
inline constexpr int kLowestSampleRate = 8000;
inline constexpr int kHighestSampleRate = 768000;

struct WavAudio
{
    double sampleRate = 0;
    // One vector per channel, all of the same length.
    std::vector<std::vector<float>> channels;
    // The frames a RIFF header's data chunk announces; 0 when it does not
    // say. More than GetFrames() when the file was cut short.
    uint64_t promisedFrames = 0;

    size_t GetFrames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// False with a message when the file cannot be read, holds no channel or has
// a sample rate outside the range above. A file cut short gives the frames
// it holds.
bool ReadWav(const std::string& path, WavAudio& audio, std::string& error);
// False with a message when the file cannot be written. Audio without frames
// gives a file without frames.
bool WriteWav(const std::string& path, const WavAudio& audio, std::string& error);

// Writes a WAV file block by block, so that a long render never sits in
// memory whole. The file is complete once Close succeeds.
class WavWriter
{
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, double sampleRate, size_t channels, std::string& error);
    // The first `frames` samples of each channel; a missing channel is
    // written as silence.
    bool Write(const std::vector<std::vector<float>>& channels, size_t frames, std::string& error);
    bool Close(std::string& error);
    // Closes and removes the file: a render that failed leaves nothing.
    void Discard();

private:
    sf_private_tag* m_file = nullptr;
    std::string m_path;
    size_t m_channels = 0;
    std::vector<float> m_interleaved;
};

} // namespace StandIn::RenderHost
