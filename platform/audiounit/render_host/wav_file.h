// WAV files of the command-line render host: any file libsndfile reads comes
// in as float channels; output goes out as 32-bit IEEE-float WAV.
#pragma once

#include <string>
#include <vector>

namespace StandIn::RenderHost {

struct WavAudio
{
    double sampleRate = 0;
    // One vector per channel, all of the same length.
    std::vector<std::vector<float>> channels;

    size_t GetFrames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// False with a message when the file cannot be read or holds no channel.
bool ReadWav(const std::string& path, WavAudio& audio, std::string& error);
// False with a message when the file cannot be written. Audio without frames
// gives a file without frames.
bool WriteWav(const std::string& path, const WavAudio& audio, std::string& error);

} // namespace StandIn::RenderHost
