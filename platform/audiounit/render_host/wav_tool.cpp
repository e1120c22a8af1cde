// A companion of the render host for scripts and tests: makes input files and
// shows rendered ones as text.
//
//   au_wav_tool tone FILE RATE CHANNELS FRAMES FREQUENCY AMPLITUDE
//       a sine of FREQUENCY Hz (0: the constant AMPLITUDE) in every channel
//   au_wav_tool print FILE [DECIMALS]
//       "rate channels frames", then one line a frame, samples rounded
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <string>

#include "platform/audiounit/render_host/wav_file.h"

namespace {

using StandIn::RenderHost::WavAudio;

int Usage()
{
    std::cerr << "usage: au_wav_tool tone FILE RATE CHANNELS FRAMES FREQUENCY AMPLITUDE\n"
                 "       au_wav_tool print FILE [DECIMALS]\n";
    return 2;
}

int Tone(char** argv)
{
    const double rate = std::atof(argv[3]);
    const int channels = std::atoi(argv[4]);
    const long frames = std::atol(argv[5]);
    const double frequency = std::atof(argv[6]);
    const double amplitude = std::atof(argv[7]);
    if (!(rate > 0) || channels <= 0 || frames < 0)
        return Usage();
    WavAudio audio;
    audio.sampleRate = rate;
    audio.channels.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    for (long i = 0; i < frames; ++i)
    {
        const double value =
            frequency == 0 ? amplitude : amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate);
        for (auto& channel : audio.channels)
            channel[static_cast<size_t>(i)] = static_cast<float>(value);
    }
    std::string error;
    if (!StandIn::RenderHost::WriteWav(argv[2], audio, error))
    {
        std::cerr << error << '\n';
        return 1;
    }
    return 0;
}

int Print(const char* path, int decimals)
{
    WavAudio audio;
    std::string error;
    if (!StandIn::RenderHost::ReadWav(path, audio, error))
    {
        std::cerr << error << '\n';
        return 1;
    }
    std::printf("%g %zu %zu\n", audio.sampleRate, audio.channels.size(), audio.GetFrames());
    for (size_t frame = 0; frame < audio.GetFrames(); ++frame)
    {
        for (size_t c = 0; c < audio.channels.size(); ++c)
        {
            const double value = audio.channels[c][frame];
            // No "-0.0000" for values that round to zero.
            const double rounded = std::fabs(value) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : value;
            std::printf(c == 0 ? "%.*f" : " %.*f", decimals, rounded);
        }
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 8 && std::string(argv[1]) == "tone")
        return Tone(argv);
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "print")
        return Print(argv[2], argc == 4 ? std::atoi(argv[3]) : 4);
    return Usage();
}
