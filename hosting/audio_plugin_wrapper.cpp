/*
 * Runs a plug-in at a multiple of the host's sample rate while the host keeps seeing its own rate.
 * Setup configures the inner processor with scaled values, then builds the two converters and the
 * buffers from the channel configuration it chose. Each Process call converts the inputs up, moves
 * MIDI and transport onto the oversampled time line, runs the plug-in, and brings MIDI and audio
 * back. The two converter delays measured in Setup are kept in host samples and shared by the
 * transport, the MIDI shifts and the reported latency. Until Setup has run, blocks pass through
 * unconverted.
 */
#include "hosting/audio_plugin_wrapper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/dsp/audio_stream_functions.h"

namespace Orrin::Audio::PluginHost {

namespace {

// Host frames the buffers are sized for when Setup gives no maximum.
constexpr int32_t kDefaultHostFrames = 512;
// Setup pre-sizes the buffers for at most this many host frames, whatever
// maximum it is given: a nonsensical maximum must not exhaust memory. Blocks
// beyond it still work; their first pass grows the buffers.
constexpr int32_t kMaxPresizedHostFrames = 1 << 16;
constexpr int kMinMIDIReserve = 2048;

// Half away from zero, as every rounding of the wrapper.
double RoundHalfAway(double value)
{
    // 2.5 becomes 3 and -2.5 becomes -3. NaN passes through, so callers must catch it before
    // converting to an integer.
    return std::trunc(value >= 0.0 ? value + 0.5 : value - 0.5);
}

int32_t ToInt32(double value)
{
    // Only NaN differs from itself. Casting NaN or an out-of-range double to an integer is
    // undefined in C++, hence this test and the clamp.
    if (!(value == value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

} // namespace

// The host pointer may be null here, as Process builds the object for every converted block; the
// methods use it unchecked, so it is handed on only when the host gave a transport.
CLocalTransportInfoWrapper::CLocalTransportInfoWrapper(DSP::ITransportInfo* host, double ratio, double inputLatency,
                                                       double hostSampleRate)
    : m_host(host), m_ratio(ratio), m_inputLatency(inputLatency), m_hostSampleRate(hostSampleRate)
{
}

int64_t CLocalTransportInfoWrapper::GetPositionInSamples()
{
    // The plug-in hears input late by the converter's delay, so its position is moved back by as
    // much: host position 1000, delay 20 and ratio 2 give 1960.
    const double position = RoundHalfAway((static_cast<double>(m_host->GetPositionInSamples()) - m_inputLatency) * m_ratio);
    if (!(position == position))
        return 0;
    // The bounds lie just inside the 64-bit range. The exact maximum would round up to 2^63 as a
    // double and overflow in the cast.
    return static_cast<int64_t>(std::clamp(position, -9.2e18, 9.2e18));
}

double CLocalTransportInfoWrapper::GetPositionInSeconds()
{
    const double seconds = m_host->GetPositionInSeconds();
    // Without a rate there is no time to shift by.
    if (!(m_hostSampleRate > 0.0))
        return seconds;
    return seconds - m_inputLatency / m_hostSampleRate;
}

double CLocalTransportInfoWrapper::GetPositionInQuarterNotes()
{
    const double quarterNotes = m_host->GetPositionInQuarterNotes();
    const double tempo = m_host->GetBpm();
    const uint32_t denominator = m_host->GetTimeSigBottom();
    // Quarter notes per second, with the tempo counted in beats of the signature's denominator:
    // 120 over 4 gives 2, 120 over 8 gives 1. A zero denominator takes the tempo as quarter notes.
    const double perSecond = denominator > 0 ? tempo / 15.0 / static_cast<double>(denominator) : tempo / 60.0;
    if (perSecond == 0.0 || !(m_hostSampleRate > 0.0))
        return quarterNotes;
    return quarterNotes - perSecond * m_inputLatency / m_hostSampleRate;
}

CAudioPluginWrapper::CAudioProcessorWrapper::CAudioProcessorWrapper(Plugin::IAudioProcessor* processor, int quality,
                                                                    double ratio)
    // The property value gives whole ratios only; anything the converters
    // cannot take would size buffers from nonsense.
    : m_processor(processor), m_ratio(ratio > 0.0 && std::isfinite(ratio) ? ratio : 1.0), m_quality(quality)
{
}

CAudioPluginWrapper::CAudioProcessorWrapper::~CAudioProcessorWrapper()
{
    // The inner processor is not deleted here: it belongs to the plug-in, which the outer wrapper
    // owns.
    delete m_upConverter;
    delete m_downConverter;
}

int CAudioPluginWrapper::CAudioProcessorWrapper::GetTailSize() const
{
    const int tail = m_processor->GetTailSize();
    // A negative tail is no length and goes on unscaled; a tail of 1000 at ratio 4 becomes 250
    // host samples.
    if (tail < 0)
        return tail;
    return ToInt32(RoundHalfAway(tail / m_ratio));
}

int CAudioPluginWrapper::CAudioProcessorWrapper::GetLatency() const
{
    // The parts are summed before the single rounding: 64 oversampled samples at ratio 2 with
    // delays of 10.25 and 10.5 make 52.75, reported as 53.
    return ToInt32(RoundHalfAway(m_processor->GetLatency() / m_ratio + m_inputLatency + m_outputLatency));
}

void CAudioPluginWrapper::CAudioProcessorWrapper::Setup(const Plugin::AudioProcessorSetup& setup, double sampleRate)
{
    m_hostSampleRate = sampleRate;
    const int32_t maximum = setup.maximumBlockSize;
    Plugin::AudioProcessorSetup scaled = setup;
    // A negative maximum means none: it travels as it is.
    if (maximum >= 0)
        scaled.maximumBlockSize = ToInt32(std::ceil(maximum * m_ratio));
    // Must come before the converters are made, since the configuration read below is the one this
    // call selects. 512 frames at 44100 become 1024 at 88200 for ratio 2.
    m_processor->Setup(scaled, sampleRate * m_ratio);

    delete m_upConverter;
    delete m_downConverter;
    // Cleared at once, so that an exception further down cannot leave the destructor with pointers
    // already deleted.
    m_upConverter = nullptr;
    m_downConverter = nullptr;
    const DSP::IIOConfiguration& configuration = m_processor->GetCurrentIOConfiguration();
    const int inputs = configuration.GetInputs().GetCount();
    const int outputs = configuration.GetOutputs().GetCount();
    m_upConverter = new DSP::CMultiChannelResampler(inputs, m_quality);
    m_downConverter = new DSP::CMultiChannelResampler(outputs, m_quality);
    // The up-converter's delay comes in oversampled samples.
    m_inputLatency = m_upConverter->GetLatency(m_ratio) / m_ratio;
    // Already in host samples, the converter's output rate, so unlike the input delay it is not
    // divided.
    m_outputLatency = m_downConverter->GetLatency(1.0 / m_ratio);

    const int32_t hostFrames = maximum < 0 ? kDefaultHostFrames : std::min(maximum, kMaxPresizedHostFrames);
    const int32_t oversampledFrames = ToInt32(std::ceil(hostFrames * m_ratio));
    m_oversampledInputs.Resize(inputs);
    for (int i = 0; i < inputs; ++i)
        m_oversampledInputs.GetVector()[i].SetLength(oversampledFrames);
    m_oversampledOutputs.Resize(outputs);
    for (int i = 0; i < outputs; ++i)
        m_oversampledOutputs.GetVector()[i].SetLength(oversampledFrames);
    // One set of scratch streams serves both directions, because the inputs have been converted
    // before ConvertOutputs reuses them; the larger count is therefore enough.
    const int scratchCount = std::max(inputs, outputs);
    m_scratchStreams.Resize(scratchCount);
    for (int i = 0; i < scratchCount; ++i)
        m_scratchStreams.GetVector()[i].SetLength(hostFrames);
    m_inputMap.SetSize(inputs);
    m_outputMap.SetSize(outputs);

    // Four events per host frame but at least 2048: 512 frames give 2048, 1024 give 4096. The cap
    // on host frames also keeps this product small.
    const int reserve = maximum < 0 ? kMinMIDIReserve : std::max(4 * hostFrames, kMinMIDIReserve);
    // Events still waiting from before the set-up are dropped.
    for (MIDI::CBufferMIDITarget* buffer : {&m_midiInput, &m_midiOutput})
    {
        buffer->Clear();
        buffer->Sort(-1);
        buffer->Reserve(reserve);
    }
}

void CAudioPluginWrapper::CAudioProcessorWrapper::Process(const Plugin::AudioProcessorData& data)
{
    if (!m_upConverter || !m_downConverter)
    {
        m_processor->Process(data);
        return;
    }
    const int32_t frames = std::max(data.sampleCount, 0);
    CLocalTransportInfoWrapper transport(data.transport, m_ratio, m_inputLatency, m_hostSampleRate);
    // Starts as a copy, so fields not replaced below reach the plug-in as the host gave them.
    Plugin::AudioProcessorData local = data;
    if (data.transport)
        local.transport = &transport;

    // Set for each block, as the host may send more frames than Setup prepared for.
    const int32_t oversampledFrames = ToInt32(std::ceil(frames * m_ratio));
    for (int i = 0; i < m_oversampledInputs.GetCount(); ++i)
        m_oversampledInputs.GetVector()[i].SetLength(oversampledFrames);
    for (int i = 0; i < m_oversampledOutputs.GetCount(); ++i)
        m_oversampledOutputs.GetVector()[i].SetLength(oversampledFrames);

    // Also sets local.sampleCount, which the MIDI sorting, the plug-in and the output conversion
    // below depend on.
    ConvertInputs(data, local);

    local.midiInput = nullptr;
    if (data.midiInput)
    {
        for (int i = 0; i < data.midiInput->GetCount(); ++i)
        {
            MIDI::CMIDIEvent event(data.midiInput->GetItem(i));
            // Keeps the event aligned with the delayed audio: frame 10 with a delay of 20 at ratio
            // 2 lands at 60.
            event.SetTimeStamp((event.GetTimeStamp() + m_inputLatency) * m_ratio);
            m_midiInput.ReceiveEvent(event);
        }
        // Limits the view to this block. An event shifted beyond it stays in the buffer for a
        // later one.
        m_midiInput.Sort(local.sampleCount);
        local.midiInput = &m_midiInput.GetEvents();
    }
    // The plug-in writes into an own buffer, since its event times must be converted before the
    // host sees them.
    local.midiOutput = data.midiOutput ? &m_midiOutput : nullptr;
    local.inputs = &m_oversampledInputs;
    local.outputs = &m_oversampledOutputs;

    m_processor->Process(local);

    // Output events reach the host one output-converter delay late: those
    // that then still fall inside this host block go now.
    const double end = local.sampleCount - m_ratio * m_outputLatency;
    // With 128 oversampled frames, ratio 2 and an output delay of 10 host samples, the limit is
    // 128 - 20 = 108.
    ForwardMIDIOutput(data, end);
    // The rest wait for the next block, whose oversampled time starts where
    // this block's frames end.
    m_midiOutput.SortAndFlush(end, local.sampleCount);
    m_midiInput.SortAndFlush(local.sampleCount);

    ConvertOutputs(data, local.sampleCount);
}

void CAudioPluginWrapper::CAudioProcessorWrapper::ConvertInputs(const Plugin::AudioProcessorData& data,
                                                                Plugin::AudioProcessorData& local)
{
    const int32_t frames = std::max(data.sampleCount, 0);
    const int inputs = m_inputMap.GetCount();
    if (!data.inputs || inputs == 0)
    {
        // No converter runs here to give a frame count, so it is computed; the plug-in still has
        // to run, for instance to answer MIDI.
        local.sampleCount = ToInt32(RoundHalfAway(frames * m_ratio));
        return;
    }
    const int hostCount = data.inputs->GetCount();
    // The map is only ever read: the host's vector is never written through it.
    auto* hostInputs = const_cast<DSP::IConstAudioStreams*>(data.inputs);
    for (int i = 0; i < inputs; ++i)
    {
        if (i < hostCount)
        {
            const DSP::IAudioStream& stream = data.inputs->GetItem(i);
            // Only a contiguous stream is handed to the converter directly. One with another
            // stride, or without a buffer, goes through scratch.
            if (stream.GetBuffer() && stream.GetStride() == 1)
            {
                m_inputMap.SetItem(i, hostInputs, i);
                continue;
            }
        }
        DSP::CDynamicAudioStream& scratch = m_scratchStreams.GetVector()[i];
        scratch.SetLength(frames);
        // A missing or short host stream reads as silence past its end.
        const int32_t available = i < hostCount ? std::clamp(data.inputs->GetItem(i).GetLength(), 0, frames) : 0;
        if (available > 0)
            DSP::CopyAudioStream(data.inputs->GetItem(i), scratch, available);
        if (available < frames)
            std::fill(scratch.GetWriteBuffer() + available, scratch.GetWriteBuffer() + frames, 0.0f);
        m_inputMap.SetItem(i, &m_scratchStreams, i);
    }
    // The count returned by the converter becomes the plug-in's block length, rather than one
    // computed from the ratio.
    local.sampleCount = m_upConverter->Process(m_inputMap, m_oversampledInputs, frames, m_ratio);
}

void CAudioPluginWrapper::CAudioProcessorWrapper::ForwardMIDIOutput(const Plugin::AudioProcessorData& data,
                                                                    double end)
{
    if (!data.midiOutput)
        return;
    // The end may be negative (a block shorter than the delay): then nothing
    // goes, which a view limited by Sort would not express.
    m_midiOutput.Sort(-1);
    const MIDI::IConstMIDIEvents& events = m_midiOutput.GetEvents();
    for (int i = 0; i < events.GetCount(); ++i)
    {
        const MIDI::IConstMIDIEvent& emitted = events.GetItem(i);
        // The events are sorted, so the first one at or past the end finishes the loop; it and
        // those after it remain buffered.
        if (!(emitted.GetTimeStamp() < end))
            break;
        MIDI::CMIDIEvent event(emitted);
        // At ratio 2 and delay 10, time 107 becomes 63.5, still inside a 64-frame block. A time of
        // 110 waits and is -18 in the next block, which gives 1 there; negative times are
        // therefore expected.
        event.SetTimeStamp(emitted.GetTimeStamp() / m_ratio + m_outputLatency);
        data.midiOutput->ReceiveEvent(event);
    }
}

void CAudioPluginWrapper::CAudioProcessorWrapper::ConvertOutputs(const Plugin::AudioProcessorData& data,
                                                                 int32_t localFrames)
{
    if (!data.outputs)
        return;
    const int32_t frames = std::max(data.sampleCount, 0);
    const int outputs = m_outputMap.GetCount();
    const int hostCount = data.outputs->GetCount();
    bool scratchUsed = false;
    for (int i = 0; i < outputs; ++i)
    {
        if (i < hostCount)
        {
            DSP::IAudioStream& stream = data.outputs->GetItem(i);
            // A contiguous host buffer is written in place; a missing or strided one gets a
            // scratch stream, copied over at the end.
            if (stream.GetStride() == 1 && stream.GetWriteBuffer())
            {
                m_outputMap.SetItem(i, data.outputs, i);
                continue;
            }
        }
        m_scratchStreams.GetVector()[i].SetLength(frames);
        m_outputMap.SetItem(i, &m_scratchStreams, i);
        scratchUsed = true;
    }
    // Takes the frames the plug-in actually processed and converts by the inverse ratio.
    const int32_t produced = m_downConverter->Process(m_oversampledOutputs, m_outputMap, localFrames, 1.0 / m_ratio);
    // Frames the conversion did not reach would otherwise keep the previous
    // block's samples.
    if (produced < frames)
    {
        for (int i = 0; i < outputs; ++i)
        {
            DSP::IAudioStream& stream = m_outputMap.GetItem(i);
            // Bounded by the stream's own length, as a host stream may be shorter than the block.
            const int32_t end = std::min(frames, stream.GetLength());
            float* samples = stream.GetWriteBuffer();
            if (samples && produced < end)
                std::fill(samples + produced, samples + end, 0.0f);
        }
    }
    // When each output went straight into a host buffer there is nothing left to copy.
    if (scratchUsed)
        DSP::CopyAudioStreams(m_outputMap, *data.outputs, frames);
}

// The plug-in must not be null, since its processor is fetched right here; SetPlugin wraps only a
// real one.
CAudioPluginWrapper::CAudioPluginWrapper(Plugin::IAudioPlugin* plugin, int quality, double ratio)
    : m_plugin(plugin), m_processor(&plugin->GetAudioProcessor(), quality, ratio)
{
}

CAudioPluginWrapper::~CAudioPluginWrapper()
{
    // Runs before the processor member is destroyed, which is harmless because that destructor
    // deletes only its converters and never touches the plug-in's processor.
    delete m_plugin;
}

} // namespace Orrin::Audio::PluginHost
