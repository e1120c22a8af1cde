/*
 * Sends each audio block through the filter, around it, or through both while a gain ramps between
 * 0 (dry) and 1 (filter). Setup comes first: it stores the filter, sizes the buffers and settles
 * the gain; SetBypass then flips the state that the next block reads. Unless the filter handles
 * bypass itself, both block calls pick up a changed latency, redirect MIDI and build the dry
 * signal before they branch on steady or fading. They share the work streams, which catch filter
 * output that must not reach the host directly, and the delay streams, whose history carries over
 * from block to block.
 */
#include "audio/dsp/filter_bypass_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/dsp/audio_stream_functions.h"

namespace Orrin::Audio::DSP {

namespace {

int InputsCount(const IIOConfiguration& configuration)
{
    return configuration.GetInputs().GetCount();
}

int OutputsCount(const IIOConfiguration& configuration)
{
    return configuration.GetOutputs().GetCount();
}

// Channels of the first bus of a side, or of the whole side without buses.
int MainBusChannels(const Containers::IVector<IBusInfo>& busses, int channels)
{
    return busses.GetCount() > 0 ? busses.GetItem(0).GetChannelsCount() : channels;
}

} // namespace

CFilterBypassManagerBase::CFilterBypassManagerBase(CDynamicAudioStreams& workStreams) : m_workStreams(workStreams)
{
}

// The bypass state and fade time survive a set-up, while a running fade is cut short and the delay
// history is lost. A null filter is accepted: the stream counts become 0 and the block calls
// return early.
void CFilterBypassManagerBase::Setup(IFilter* filter, int maximumBlockSize, double sampleRate)
{
    m_filter = filter;
    m_sampleRate = sampleRate;
    int inputs = 0;
    int outputs = 0;
    m_latency = 0;
    if (filter)
    {
        filter->SetBypassed(!m_active);
        m_latency = std::max(filter->GetLatency(), 0);
        const IIOConfiguration& configuration = filter->GetCurrentIOConfiguration();
        inputs = InputsCount(configuration);
        outputs = OutputsCount(configuration);
    }

    // During a fade the work streams are both input and output of the filter, so they need the
    // larger count: 1 input and 2 outputs give 2.
    const int widest = std::max(inputs, outputs);
    m_workStreams.Resize(widest);
    m_delayStreams.SetSize(inputs, true);
    m_dryMap.SetSize(widest);
    if (maximumBlockSize > 0)
    {
        for (int i = 0; i < widest; ++i)
            m_workStreams.GetVector()[i].SetLength(maximumBlockSize);
        for (int i = 0; i < inputs; ++i)
            m_delayStreams.GetVector()[i].SetLength(maximumBlockSize + m_latency);
    }
    else
    {
        for (int i = 0; i < inputs; ++i)
            m_delayStreams.GetVector()[i].SetLength(m_latency);
    }
    // The delayed dry signal starts with this history before any input reaches it, so it must
    // begin as zeros.
    SilenceAudioStreams(m_delayStreams);

    ComputeStep();
    BecomeSteady();
    m_hadAudio = false;
    m_filterRan = false;
}

void CFilterBypassManagerBase::SetFadeTime(double milliseconds)
{
    m_fadeTime = milliseconds;
    ComputeStep();
}

void CFilterBypassManagerBase::ComputeStep()
{
    if (m_fadeTime > 0.0 && m_sampleRate > 0.0)
    {
        // At 48000 Hz and 10 ms this is 1/480 per frame; a latency of 1024 frames then lowers it
        // to 1/1024.
        float step = static_cast<float>(1.0 / (m_sampleRate * m_fadeTime * 0.001f));
        // A fade never lasts fewer frames than the latency, so the delayed dry
        // signal and the processed one overlap for the whole fade.
        if (m_latency > 0)
            step = std::min(step, static_cast<float>(1.0 / m_latency));
        m_step = m_active ? step : -step;
    }
    else
    {
        // Both zeros compare equal to 0, which SetBypass takes as the mark of an immediate switch.
        // A running fade ends here, since without a step its gain would never arrive.
        m_step = m_active ? 0.0f : -0.0f;
        BecomeSteady();
    }
}

void CFilterBypassManagerBase::BecomeSteady()
{
    m_steady = 1;
    m_gain = m_active ? 1.0f : 0.0f;
}

void CFilterBypassManagerBase::SetBypass(bool bypassed)
{
    if (m_filter)
        m_filter->SetBypassed(bypassed);
    if (m_active == !bypassed)
        return;

    m_active = !bypassed;
    const float previousStep = m_step;
    // A fade under way now runs the other way from where it is.
    m_step = -m_step;
    // Three cases start no new fade: no fade time, no audio yet, and a fade already running, whose
    // gain of, say, 0.3 is kept and now moves back.
    if (previousStep == 0.0f || m_steady == 0 || !m_hadAudio)
    {
        if (m_steady != 0)
            BecomeSteady();
        return;
    }

    m_steady = 0;
    m_gain = m_active ? 0.0f : 1.0f;
    m_step = m_active ? std::fabs(m_step) : -std::fabs(m_step);
}

// Updates only the number and the fade step; UpdateDelayStreams fits the history to the new
// latency, so this has to run before ComputeDry.
void CFilterBypassManagerBase::CheckLatency()
{
    const int32_t latency = std::max(m_filter->GetLatency(), 0);
    if (latency != m_latency)
    {
        m_latency = latency;
        ComputeStep();
    }
}

// SetBypass flips m_active at the start of a fade, so MIDI is redirected from the first block of a
// fade-out and returns to the filter with the first block of a fade-in.
void CFilterBypassManagerBase::PrepareBlockData(const FilterProcessData& data, FilterProcessData& copy)
{
    copy = data;
    if (!m_active && data.midiOutput && m_filter->ProcessesMIDI())
    {
        // The MIDI input goes straight through; the filter neither sees it nor
        // reaches the output.
        if (data.midiInput)
            data.midiOutput->ReceiveEvents(*data.midiInput);
        copy.midiInput = &m_noMIDIEvents;
        copy.midiOutput = &m_dummyMIDITarget;
    }
}

// Each delay stream holds the history followed by the block's input and is read from its start,
// which yields the delay. With a latency of 64 and blocks of 256 frames, 320 are held: frames 256
// to 319 move to the front, new input lands at 64 to 319, and the block reads 0 to 255.
void CFilterBypassManagerBase::UpdateDelayStreams(const IConstAudioStreams& source, int frames)
{
    const int latency = m_latency;
    const int sourceCount = source.GetCount();
    for (int i = 0; i < m_delayStreams.GetCount(); ++i)
    {
        CDynamicAudioStream& delay = m_delayStreams.GetVector()[i];
        const int held = delay.GetLength();
        // Keep the last `latency` frames of history at the start.
        if (held > latency)
        {
            // Done before SetLength, since a shorter block would cut off the end, where the
            // history lies. The ranges overlap when the previous block was shorter than the
            // latency, hence memmove.
            float* samples = delay.GetWriteBuffer();
            std::memmove(samples, samples + (held - latency), sizeof(float) * static_cast<size_t>(latency));
        }
        delay.SetLength(frames + latency);
        float* samples = delay.GetWriteBuffer();
        if (held < latency)
        {
            // The latency grew: the history moves right behind fresh zeros.
            const int gap = latency - held;
            // With 100 frames held and a latency of 150, they move to 50 and the first 50 become
            // zeros. Filling first would overwrite history.
            std::memmove(samples + gap, samples, sizeof(float) * static_cast<size_t>(held));
            std::fill_n(samples, gap, 0.0f);
        }

        float* target = samples + latency;
        const float* input = nullptr;
        int32_t stride = 1;
        if (i < sourceCount)
        {
            const IAudioStream& stream = source.GetItem(i);
            input = stream.GetBuffer();
            stride = stream.GetStride();
        }
        if (!input)
            std::fill_n(target, frames, 0.0f);
        else if (stride == 1)
            std::memcpy(target, input, sizeof(float) * static_cast<size_t>(frames));
        else
            for (int frame = 0; frame < frames; ++frame)
                target[frame] = input[static_cast<std::ptrdiff_t>(frame) * stride];
    }
}

// Runs while the filter is active too, so that the delay history is current when a bypass starts.
// The result refers to the given source, the delay streams or m_dryMap, so use it before the next
// call.
const IConstAudioStreams& CFilterBypassManagerBase::ComputeDry(const IConstAudioStreams& source, int frames)
{
    const IConstAudioStreams* dry = &source;
    if (m_latency > 0)
    {
        UpdateDelayStreams(source, frames);
        dry = &m_delayStreams;
    }

    const IIOConfiguration& configuration = m_filter->GetCurrentIOConfiguration();
    const Containers::IVector<IBusInfo>& inputBusses = configuration.GetInputBusses();
    const Containers::IVector<IBusInfo>& outputBusses = configuration.GetOutputBusses();
    const int inputChannels = MainBusChannels(inputBusses, InputsCount(configuration));
    const int outputChannels = MainBusChannels(outputBusses, OutputsCount(configuration));
    const int sourceCount = dry->GetCount();
    // Only main bus channels pass: 4 sources in input buses of 2 and 2, with a stereo main output,
    // give a count of 2, and the map names streams 0 and 1.
    int count = sourceCount;
    if (inputBusses.GetCount() > 0)
        count = std::min(count, inputChannels);
    if (outputBusses.GetCount() > 0)
        count = std::min(count, outputChannels);

    // The map only ever names a stream the source has: a block without
    // inputs has no mono stream to spread.
    auto* mapped = const_cast<IConstAudioStreams*>(dry);
    if (inputChannels == 1 && outputChannels > 1 && sourceCount > 0)
    {
        // A mono input feeds every channel of the main output bus.
        m_dryMap.SetSize(outputChannels);
        for (int i = 0; i < outputChannels; ++i)
            m_dryMap.SetItem(i, mapped, 0);
        return m_dryMap;
    }
    if (count == sourceCount)
        return *dry;
    count = std::max(count, 0);
    m_dryMap.SetSize(count);
    for (int i = 0; i < count; ++i)
        m_dryMap.SetItem(i, mapped, i);
    return m_dryMap;
}

void CFilterBypassManagerBase::SizeWorkStreams(int count, int frames)
{
    // Within the set-up sizes this only moves counts: streams dropped here
    // keep their memory for the next time they are needed.
    m_workStreams.SetSize(count, false);
    for (int i = 0; i < count; ++i)
        m_workStreams.GetVector()[i].SetLength(frames);
}

void CFilterBypassManagerBase::ProcessBypassed(const FilterProcessData& copy, const IConstAudioStreams& dry,
                                               IAudioStreams& outputs, int frames, bool keepTail)
{
    SizeWorkStreams(OutputsCount(m_filter->GetCurrentIOConfiguration()), frames);
    FilterProcessData silent = copy;
    silent.inputs = nullptr;
    silent.outputs = &m_workStreams;
    m_filterRan = m_filter->ProcessSilence(silent);
    // The copy overwrites the outputs, so the tail can only be added after it.
    CopyAudioStreamsOrClear(dry, outputs, frames);
    if (keepTail)
        AddAudioStreams(m_workStreams, outputs, frames);
}

// With a tail kept, only the dry signal is ramped and the work streams are added whole: Process
// has already faded their input, and scaling the output as well would cut the tail short.
void CFilterBypassManagerBase::FinishFade(const IConstAudioStreams& dry, IAudioStreams& outputs, int frames,
                                          bool keepTail)
{
    bool fading;
    if (keepTail)
    {
        fading = CrossfadeAudioStreams(dry, m_emptyStreams, outputs, frames, m_gain, -1, m_step);
        AddAudioStreams(m_workStreams, outputs, frames);
    }
    else
        fading = CrossfadeAudioStreamsSquared(dry, m_workStreams, outputs, frames, m_gain, m_step);

    // Without output streams the crossfade moves no gain; the fade must still
    // end.
    if (outputs.GetCount() == 0)
    {
        // A gain of 0.5 with a step of -1/480 would reach about -0.033 after 256 frames; the clamp
        // makes it 0, which ends the fade.
        m_gain = std::clamp(m_gain + m_step * static_cast<float>(frames), 0.0f, 1.0f);
        fading = m_gain > 0.0f && m_gain < 1.0f;
    }
    if (!fading)
        BecomeSteady();
}

void CFilterBypassManagerBase::Process(const FilterProcessData& data)
{
    if (data.frames > 0)
        m_hadAudio = true;
    if (!m_filter)
        return;
    m_filterRan = true;
    if (m_filter->HandlesBypass())
    {
        m_filter->Process(data);
        return;
    }

    const bool keepTail = m_filter->KeepsTailWhenBypassed();
    CheckLatency();
    FilterProcessData copy;
    PrepareBlockData(data, copy);

    const int frames = std::max(data.frames, 0);
    const IIOConfiguration& configuration = m_filter->GetCurrentIOConfiguration();
    const int inputs = InputsCount(configuration);
    const int outputs = OutputsCount(configuration);
    m_emptyStreams.SetCount(inputs);
    m_emptyStreams.SetLength(frames);
    // A block may come without stream vectors (an instrument has no inputs).
    const IConstAudioStreams& blockInputs = data.inputs ? *data.inputs : m_noStreams;
    IAudioStreams& blockOutputs = data.outputs ? *data.outputs : m_noStreams;
    const IConstAudioStreams& dry = ComputeDry(blockInputs, frames);

    if (m_steady != 0)
    {
        if (m_active)
            m_filter->Process(copy);
        else
            ProcessBypassed(copy, dry, blockOutputs, frames, keepTail);
        return;
    }

    // The filter processes the input faded by the gain, in place in the work
    // streams.
    SizeWorkStreams(std::max(inputs, outputs), frames);
    SilenceAudioStreams(m_workStreams);
    // A copy, because FinishFade has to run the same ramp over the same frames, starting from the
    // unchanged m_gain.
    float gain = m_gain;
    CrossfadeAudioStreams(m_emptyStreams, blockInputs, m_workStreams, frames, gain, -1, m_step);
    FilterProcessData work = copy;
    work.inputs = &m_workStreams;
    work.outputs = &m_workStreams;
    m_filter->Process(work);
    FinishFade(dry, blockOutputs, frames, keepTail);
}

bool CFilterBypassManagerBase::ProcessSilence(const FilterProcessData& data)
{
    // Without a filter this is false: Setup cleared it, and Process returns before setting it.
    if (!m_filter)
        return m_filterRan;
    if (m_filter->HandlesBypass())
    {
        m_filterRan = m_filter->ProcessSilence(data);
        return m_filterRan;
    }

    const bool keepTail = m_filter->KeepsTailWhenBypassed();
    CheckLatency();
    FilterProcessData copy;
    PrepareBlockData(data, copy);

    const int frames = std::max(data.frames, 0);
    const IIOConfiguration& configuration = m_filter->GetCurrentIOConfiguration();
    m_emptyStreams.SetCount(InputsCount(configuration));
    m_emptyStreams.SetLength(frames);
    IAudioStreams& blockOutputs = data.outputs ? *data.outputs : m_noStreams;
    // Silence in: the history of the delay streams plays out.
    const IConstAudioStreams& dry = ComputeDry(m_emptyStreams, frames);

    if (m_steady != 0)
    {
        if (m_active)
            m_filterRan = m_filter->ProcessSilence(copy);
        else
            ProcessBypassed(copy, dry, blockOutputs, frames, keepTail);
        return m_filterRan;
    }

    // Silent input needs no fade, so only the filter's outputs are redirected, for FinishFade to
    // blend with the delayed dry signal.
    SizeWorkStreams(OutputsCount(configuration), frames);
    FilterProcessData work = copy;
    work.outputs = &m_workStreams;
    m_filterRan = m_filter->ProcessSilence(work);
    FinishFade(dry, blockOutputs, frames, keepTail);
    return m_filterRan;
}

} // namespace Orrin::Audio::DSP
