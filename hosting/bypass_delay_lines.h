// The dry signal of a hosted plug-in, delayed by the plug-in's latency, for
// a bypass that keeps the output in time with the processed signal. The
// processor writes every block's input into the lines while the plug-in runs
// and reads them out while bypassed; both move the lines on by a block, so a
// switch either way continues where the other left off.
//
// One line per channel; a line with delay D outputs each sample D samples
// after it was written (a delay of 1 gives the previous sample). Line sizes
// are powers of two so positions wrap with a mask. Write, ProcessBypass and
// Flush run on the audio thread and allocate only when the delay outgrew a
// line.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/plugin/audio_processor.h"
#include "core/containers/circular_buffer.h"

namespace Orrin::Audio::PluginHost {

class CBypassDelayLines
{
public:
    // A plug-in may report any latency; a line never holds more than this
    // (4 MiB per channel), and larger delays are held to it.
    static constexpr int kMaxDelay = 1 << 20;

    explicit CBypassDelayLines(int count = 1);
    CBypassDelayLines(const CBypassDelayLines&) = delete;
    CBypassDelayLines& operator=(const CBypassDelayLines&) = delete;

    // Lines beyond `count` go; new lines are empty (no storage, delay 0).
    void SetCount(int count);
    int GetCount() const { return static_cast<int>(m_lines.size()); }
    // Sizes every line for max(minimum delay, delay), as a power of two of
    // at least 2; a line whose size changes is cleared.
    void EnsureCapacity(int delay);
    // With channels 0 or more the line count becomes `channels`; the minimum
    // delay becomes the latency, and every line is cleared.
    void Reset(int latency, int channels);
    // Every line's delay (0 or more).
    void SetDelay(int delay);

    // Audio thread. Feeds the inputs into the lines.
    void Write(const Plugin::AudioProcessorData& data);
    // Audio thread. Input j to output j through line j; outputs without a
    // line or an input are made silent.
    void ProcessBypass(const Plugin::AudioProcessorData& data);
    // Audio thread. Outputs what the lines still hold while feeding zeros;
    // true while delayed samples remain.
    bool Flush(const Plugin::AudioProcessorData& data);

    int GetDelay(int line) const { return m_lines[static_cast<size_t>(line)].delay; }
    int GetSize(int line) const { return m_lines[static_cast<size_t>(line)].buffer->GetCount(); }

private:
    struct CLine
    {
        // Behind a pointer so that growing the list moves no samples.
        std::unique_ptr<Core::TCircularBuffer<float>> buffer = std::make_unique<Core::TCircularBuffer<float>>();
        uint32_t position = 0;
        int delay = 0;
        bool cleared = true;
    };

    static void Clear(CLine& line);
    // Reads the delayed sample, then writes `in`.
    static float Step(CLine& line, float in)
    {
        Core::TCircularBuffer<float>& buffer = *line.buffer;
        const float out = buffer[line.position - static_cast<uint32_t>(line.delay) + 1];
        ++line.position;
        buffer[line.position] = in;
        line.position &= buffer.GetMask();
        return out;
    }

    std::vector<CLine> m_lines;
    int m_minimumDelay = 0;
    int m_flushed = 0;
};

} // namespace Orrin::Audio::PluginHost
