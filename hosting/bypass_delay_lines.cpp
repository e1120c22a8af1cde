/*
 * Keeps a circular buffer per channel and plays a bypassed signal out of it, late by the line's
 * delay. Write and ProcessBypass both advance a line one slot per sample and leave its position on
 * the newest one, so the two can alternate from block to block. Flush advances the lines with
 * zeros, and m_flushed counts the samples it has pushed since real input last arrived. Reset sizes
 * and clears the lines but leaves their delays alone, so lines it adds pass the signal undelayed
 * until SetDelay runs.
 */
#include "hosting/bypass_delay_lines.h"

#include <algorithm>
#include <cstddef>

#include "audio/dsp/audio_stream_functions.h"

namespace Orrin::Audio::PluginHost {

namespace {

int HeldDelay(int delay)
{
    return std::clamp(delay, 0, CBypassDelayLines::kMaxDelay);
}

// The line size a delay needs: a power of two of at least 2.
int SizeFor(int delay)
{
    int size = 2;
    // Delay 5 gives 8 and delay 8 gives 8: a size equal to the delay is enough, because Step reads
    // the oldest slot just before overwriting it. The shift cannot overflow, since delays arrive
    // limited to kMaxDelay.
    while (size < delay)
        size <<= 1;
    return size;
}

// Samples of a stream as the lines read and write them: a stream shorter
// than the block, or without samples, counts as zeros past its end.
struct CSamples
{
    const float* read = nullptr;
    float* write = nullptr;
    std::ptrdiff_t stride = 1;
    int length = 0;

    float At(int i) const { return read && i < length ? read[i * stride] : 0.0f; }
    void Set(int i, float value) const
    {
        if (write && i < length)
            write[i * stride] = value;
    }
};

CSamples ReadSamples(const DSP::IAudioStream& stream)
{
    CSamples samples;
    samples.read = stream.GetBuffer();
    samples.stride = stream.GetStride();
    samples.length = std::max(stream.GetLength(), 0);
    return samples;
}

CSamples WriteSamples(DSP::IAudioStream& stream)
{
    CSamples samples;
    samples.write = stream.GetWriteBuffer();
    samples.stride = stream.GetStride();
    // With stride 0 every index is the same float, so only the first sample is stored and later
    // ones do not overwrite it.
    samples.length = samples.stride == 0 ? std::min(std::max(stream.GetLength(), 0), 1)
                                         : std::max(stream.GetLength(), 0);
    return samples;
}

} // namespace

CBypassDelayLines::CBypassDelayLines(int count)
{
    SetCount(count);
}

void CBypassDelayLines::SetCount(int count)
{
    m_lines.resize(static_cast<size_t>(std::max(count, 0)));
}

void CBypassDelayLines::Clear(CLine& line)
{
    Core::TCircularBuffer<float>& buffer = *line.buffer;
    if (float* storage = buffer.GetStorage())
        std::fill_n(storage, buffer.GetCount(), 0.0f);
    line.position = 0;
    line.cleared = true;
}

void CBypassDelayLines::EnsureCapacity(int delay)
{
    // The minimum from Reset keeps short delays from shrinking a line below it. With a minimum of
    // 1000, delay 300 gives 1024 and delay 1500 gives 2048; going back to 300 returns to 1024 and
    // clears the line again.
    const int size = SizeFor(std::max(m_minimumDelay, HeldDelay(delay)));
    for (CLine& line : m_lines)
        if (line.buffer->GetCount() != size)
        {
            line.buffer->SetCount(size);
            Clear(line);
        }
}

void CBypassDelayLines::Reset(int latency, int channels)
{
    if (channels >= 0)
        SetCount(channels);
    m_minimumDelay = HeldDelay(latency);
    EnsureCapacity(latency);
    // EnsureCapacity clears just the lines it resized, so the others are emptied here.
    for (CLine& line : m_lines)
        Clear(line);
}

void CBypassDelayLines::SetDelay(int delay)
{
    delay = HeldDelay(delay);
    for (CLine& line : m_lines)
        line.delay = delay;
    EnsureCapacity(delay);
}

void CBypassDelayLines::Write(const Plugin::AudioProcessorData& data)
{
    if (!data.inputs)
        return;
    m_flushed = 0;
    const int n = std::max(data.sampleCount, 0);
    const int count = std::min(GetCount(), data.inputs->GetCount());
    for (int i = 0; i < count; ++i)
    {
        CLine& line = m_lines[static_cast<size_t>(i)];
        Core::TCircularBuffer<float>& buffer = *line.buffer;
        if (buffer.GetCount() == 0)
            continue;
        const CSamples in = ReadSamples(data.inputs->GetItem(i));
        for (int k = 0; k < n; ++k)
        {
            // Advances before storing, as Step does. In a line of 4, position 3 wraps to 0.
            line.position = (line.position + 1) & buffer.GetMask();
            buffer[line.position] = in.At(k);
        }
        line.cleared = false;
    }
}

void CBypassDelayLines::ProcessBypass(const Plugin::AudioProcessorData& data)
{
    if (!data.inputs)
    {
        Flush(data);
        return;
    }
    if (!data.outputs)
        return;
    m_flushed = 0;
    const int n = std::max(data.sampleCount, 0);
    const int count = std::min({data.inputs->GetCount(), data.outputs->GetCount(), GetCount()});
    for (int j = 0; j < count; ++j)
    {
        CLine& line = m_lines[static_cast<size_t>(j)];
        const DSP::IAudioStream& input = data.inputs->GetItem(j);
        DSP::IAudioStream& output = data.outputs->GetItem(j);
        if (line.delay < 1 || line.buffer->GetCount() == 0)
        {
            // Drops old samples so that they do not come out when a delay is set later; the flag
            // limits this to one fill.
            if (!line.cleared)
                Clear(line);
            if (input.GetLength() >= n && output.GetLength() >= n)
                DSP::CopyAudioStream(input, output, n);
            else
                DSP::ClearAudioStream(output, std::min(n, std::max(output.GetLength(), 0)));
            continue;
        }
        line.cleared = false;
        const CSamples in = ReadSamples(input);
        // Read every sample before the first write: input and output may be
        // one stream.
        const CSamples out = WriteSamples(output);
        // Input k is read before output k is stored, which lets both share a buffer. With delay 3,
        // outputs 0 to 2 come from earlier blocks and output 3 is input 0.
        for (int k = 0; k < n; ++k)
            out.Set(k, Step(line, in.At(k)));
    }
    // A bypassed plug-in leaves no stale samples in the outputs it does not
    // feed.
    for (int j = count; j < data.outputs->GetCount(); ++j)
    {
        DSP::IAudioStream& output = data.outputs->GetItem(j);
        DSP::ClearAudioStream(output, std::min(n, std::max(output.GetLength(), 0)));
    }
}

bool CBypassDelayLines::Flush(const Plugin::AudioProcessorData& data)
{
    if (!data.outputs)
        return false;
    const int n = std::max(data.sampleCount, 0);
    const int count = std::min(GetCount(), data.outputs->GetCount());
    bool remaining = false;
    for (int i = 0; i < count; ++i)
    {
        CLine& line = m_lines[static_cast<size_t>(i)];
        DSP::IAudioStream& output = data.outputs->GetItem(i);
        if (line.delay < 1 || line.buffer->GetCount() == 0)
        {
            if (!line.cleared)
                Clear(line);
            DSP::ClearAudioStream(output, std::min(n, std::max(output.GetLength(), 0)));
            continue;
        }
        line.cleared = false;
        const CSamples out = WriteSamples(output);
        for (int k = 0; k < n; ++k)
            out.Set(k, Step(line, 0.0f));
        // m_flushed still excludes this block. With delay 1000 and blocks of 512 it is 0, 512,
        // then 1024: two calls return true, and the third outputs just zeros and returns false.
        if (line.delay > m_flushed)
            remaining = true;
    }
    if (!remaining)
        return false;
    // Not reached once the lines have run out, so the count stops growing however long flushing
    // goes on.
    m_flushed += n;
    return true;
}

} // namespace Orrin::Audio::PluginHost
