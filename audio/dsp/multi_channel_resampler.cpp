/*
 * Runs one mono libsamplerate converter per channel, all at the ratio given with each call. The
 * constructor makes the converters, Process pushes a block through them, and the destructor frees
 * them. Each converter carries its filter state from one call to the next, which is why blocks
 * join without gaps and why GetLatency, which pushes silence through the same converters, has to
 * come before the audio.
 */
#include "audio/dsp/multi_channel_resampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orrin::Audio::DSP {

namespace {

int ConverterType(int32_t quality)
{
    switch (quality)
    {
    case 0:
        return SRC_SINC_FASTEST;
    case 2:
        return SRC_SINC_BEST_QUALITY;
    default:
        return SRC_SINC_MEDIUM_QUALITY;
    }
}

bool IsUsableRatio(double ratio)
{
    return ratio > 0.0 && std::isfinite(ratio);
}

// Silence fed to measure the latency before output must come: far beyond the
// delay of the slowest converter at the lowest ratio libsamplerate accepts.
constexpr long kMaxLatencyProbeFrames = 1L << 20;

} // namespace

CMultiChannelResampler::CMultiChannelResampler(int32_t channels, int32_t quality) : m_quality(quality)
{
    const int32_t count = std::max(channels, 0);
    m_converters.SetCapacity(count);
    for (int32_t i = 0; i < count; ++i)
    {
        int error = 0;
        // A null result is added too, so converter i keeps serving channel i.
        m_converters.Add(src_new(ConverterType(quality), 1, &error));
    }
}

CMultiChannelResampler::~CMultiChannelResampler()
{
    for (int32_t i = 0; i < m_converters.GetCount(); ++i)
        if (m_converters[i])
            src_delete(m_converters[i]);
}

int32_t CMultiChannelResampler::Process(const IConstAudioStreams& inputs, IAudioStreams& outputs, int32_t frames,
                                        double ratio)
{
    const int channels = std::min({m_converters.GetCount(), inputs.GetCount(), outputs.GetCount()});
    if (channels < 1 || !IsUsableRatio(ratio))
        return 0;
    frames = std::max(frames, 0);
    // 3 frames at ratio 0.5 need room for 2. The limit is applied while the value is still a
    // double, because a huge ratio could give a number that no integer type holds.
    const double room = std::ceil(static_cast<double>(frames) * ratio);
    const long capacity = room < std::numeric_limits<int32_t>::max() ? static_cast<long>(room)
                                                                     : std::numeric_limits<int32_t>::max();

    int32_t produced = 0;
    for (int i = 0; i < channels; ++i)
    {
        SRC_STATE* converter = m_converters[i];
        const IAudioStream& input = inputs.GetItem(i);
        IAudioStream& output = outputs.GetItem(i);
        // The converters read and write contiguous samples only.
        if (!converter || input.GetStride() != 1 || output.GetStride() != 1)
            continue;
        SRC_DATA data{};
        data.data_in = input.GetBuffer();
        data.input_frames = std::clamp<long>(input.GetLength(), 0, frames);
        data.output_frames = std::clamp<long>(output.GetLength(), 0, capacity);
        data.data_out = output.GetWriteBuffer();
        // More blocks follow, so the converter holds back the samples it still needs instead of
        // flushing them.
        data.end_of_input = 0;
        data.src_ratio = ratio;
        if (!data.data_out || (!data.data_in && data.input_frames > 0))
            continue;
        // A channel that fails leaves the count of the last good channel in place.
        if (src_process(converter, &data) == 0)
            produced = static_cast<int32_t>(data.output_frames_gen);
    }
    return produced;
}

double CMultiChannelResampler::GetLatency(double ratio)
{
    if (m_converters.GetCount() == 0)
        return 0.0;
    if (!IsUsableRatio(ratio))
        return -1.0;

    // Bounded before the conversion to int, whatever the ratio.
    const long inFrames = static_cast<long>(std::min((ratio >= 1.0 ? ratio : 1.0 / ratio) + 0.5, 256.0));
    // At ratio 2 a step feeds 2 frames (2.5 cut down) and has room for 4; at 0.25 it feeds 4 and
    // has room for 1. The caps of 256 and 1024 equal the lengths of the two buffers, so no step
    // reads or writes past them.
    const long outFrames = static_cast<long>(std::min(static_cast<double>(inFrames) * ratio + 0.5, 1024.0));
    static constexpr float kSilence[256] = {};
    float output[1024];

    double latency = 0.0;
    for (int32_t i = 0; i < m_converters.GetCount(); ++i)
    {
        SRC_STATE* converter = m_converters[i];
        // Set anew for each converter, so the value returned is that of the last one, and -1 if
        // that one is null, fails or stays silent.
        latency = -1.0;
        if (!converter)
            continue;
        long consumed = 0;
        for (long fed = 0; fed < kMaxLatencyProbeFrames; fed += inFrames)
        {
            std::fill_n(output, 1024, 0.0f);
            SRC_DATA data{};
            data.data_in = kSilence;
            data.data_out = output;
            data.input_frames = inFrames;
            data.output_frames = outFrames;
            data.end_of_input = 0;
            data.src_ratio = ratio;
            if (src_process(converter, &data) != 0)
                break;
            consumed += data.input_frames_used;
            if (data.output_frames_gen > 0)
            {
                // What the consumed input should have yielded, less what came out: 100 frames
                // consumed at ratio 2 with 10 produced make a delay of 190 output samples.
                latency = static_cast<double>(consumed) * ratio - static_cast<double>(data.output_frames_gen);
                break;
            }
        }
    }
    return latency;
}

} // namespace Orrin::Audio::DSP
