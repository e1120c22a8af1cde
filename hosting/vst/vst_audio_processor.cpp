/*
 * Runs a VST 2 plug-in as an audio processor of the host. Setup stops the plug-in, gives it the
 * sample rate, block size and speaker arrangement, starts it again and then sizes the buffers. For
 * each block, Process refreshes the time info, attaches the MIDI output, hands over the events,
 * points the plug-in at host or internal channels, runs it and copies back what went through
 * internal streams. The plug-in's pin counts are read live, so they are checked against the
 * channel limit and the allocated arrays before use. MIDI from the plug-in may arrive on other
 * threads, and a lock guards its target.
 */
#include "hosting/vst/vst_audio_processor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "audio/dsp/audio_stream_functions.h"
#include "core/system/message_box.h"
#include "core/system/osx_thread_invoker.h"
#include "core/text/char_string.h"
#include "hosting/plugin_channel_limit.h"
#include "hosting/vst/sanitize_utf8.h"
#include "hosting/vst/vst_plugin_calls.h"
#include "platform/mach/mach_time.h"

namespace Orrin::Audio::VSTHost {

using OrrinExt::VSTPlugin::VSTUtils::CVSTEventList;
using OrrinExt::VSTPlugin::VSTUtils::CVSTMIDITarget;
using OrrinExt::VSTPlugin::VSTUtils::kMaxBlockEvents;

namespace {

// Handed to the buffer that holds MIDI the plug-in sends between blocks.
constexpr int kMIDIOutputCapacity = 32000;

// Only mono and stereo have a named type here; three channels or more are user defined, and the
// speaker records then describe them.
int32_t SpeakerArrangementType(int channels)
{
    switch (channels)
    {
    case 0:
        return kSpeakerArrEmpty;
    case 1:
        return kSpeakerArrMono;
    case 2:
        return kSpeakerArrStereo;
    default:
        return kSpeakerArrUserDefined;
    }
}

// A speaker arrangement of `channels` undefined speakers; the record always
// has room for 8 and grows by one speaker record per channel beyond them.
std::vector<unsigned char> MakeSpeakerArrangement(int channels)
{
    // Ten channels need the base record and two more speaker records; two channels need just the
    // base record, whose unused speakers stay zero.
    const size_t size = sizeof(VstSpeakerArrangement) +
                        sizeof(VstSpeakerProperties) * static_cast<size_t>(std::max(channels - 8, 0));
    std::vector<unsigned char> record(size, 0);
    auto* arrangement = reinterpret_cast<VstSpeakerArrangement*>(record.data());
    arrangement->type = SpeakerArrangementType(channels);
    arrangement->numChannels = channels;
    // Addressed from the start of the record, because the channels may run past the eight speakers
    // the struct declares.
    auto* speakers =
        reinterpret_cast<VstSpeakerProperties*>(record.data() + offsetof(VstSpeakerArrangement, speakers));
    for (int i = 0; i < channels; ++i)
        speakers[i].type = kSpeakerUndefined;
    return record;
}

// The pin's label, terminated within its field and made valid UTF-8; null
// when the plug-in does not describe the pin.
bool PinLabel(AEffect* plugin, int32_t opcode, int index, Core::CCharString& label)
{
    VstPinProperties pin{};
    if (Dispatch(plugin, opcode, index, 0, &pin) == 0)
        return false;
    pin.label[sizeof(pin.label) - 1] = 0;
    label = pin.label;
    SanitizeUTF8(label);
    return true;
}

// smpteFrameRate for the transport's frame-rate codes 0 to 10.
constexpr int32_t kSmpteFrameRates[] = {0,
                                        kVstSmpte24fps,
                                        kVstSmpte25fps,
                                        kVstSmpte2997fps,
                                        kVstSmpte2997dfps,
                                        kVstSmpte30fps,
                                        kVstSmpte30dfps,
                                        kVstSmpte239fps,
                                        kVstSmpte249fps,
                                        kVstSmpte599fps,
                                        kVstSmpte60fps};

// Converting a double outside the range of int32_t is undefined, so the value is clamped first:
// -3.7 gives -3, 1e12 gives 2147483647, and NaN or infinity gives 0.
int32_t TruncateToInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(value), double{INT32_MIN}, double{INT32_MAX}));
}

// A host stream the plug-in may read or write in place: contiguous and at
// least the block long.
bool UsableInPlace(const float* buffer, const DSP::IAudioStream& stream, int n)
{
    return buffer && stream.GetStride() == 1 && stream.GetLength() >= n;
}

} // namespace

CVSTAudioProcessor::CVSTAudioProcessor(AEffect* plugin, audioMasterCallback hostCallback)
    : m_params(plugin, hostCallback),
      m_plugin(plugin),
      m_processInfo(plugin ? std::max(plugin->numInputs, 0) : 0, plugin ? std::max(plugin->numOutputs, 0) : 0),
      m_midiOutputBuffer(kMIDIOutputCapacity)
{
    // Converts mach ticks to nanoseconds: 125/3 makes a tick about 41.67 ns. If the query fails, a
    // tick counts as one nanosecond.
    mach_timebase_info_data_t timebase{1, 1};
    if (mach_timebase_info(&timebase) == KERN_SUCCESS && timebase.denom != 0)
        m_nanosecondsPerTick = static_cast<double>(timebase.numer) / timebase.denom;

    // A complete time info stands ready before the first block; for a plug-in that does not ask to
    // receive time info, UpdateTimeInfo leaves it as it is.
    m_timeInfo = VstTimeInfo{};
    m_timeInfo.sampleRate = 44100.0;
    CompleteTimeInfo();

    // A pin the plug-in does not describe keeps the name it already has.
    Core::CCharString label;
    for (int i = 0; i < PluginInputs(); ++i)
        if (PinLabel(m_plugin, effGetInputProperties, i, label))
            m_processInfo.GetInputs().GetVector()[i].SetName(label.GetString());
    for (int i = 0; i < PluginOutputs(); ++i)
        if (PinLabel(m_plugin, effGetOutputProperties, i, label))
            m_processInfo.GetOutputs().GetVector()[i].SetName(label.GetString());
    // Copied after the naming, so the current configuration starts with the pin names too.
    m_currentConfiguration = m_processInfo;

    // The delay lines are left alone here; Setup resets them once the plug-in has been started and
    // its latency is read.
    AllocateBuffers(false);

    m_eventList = std::make_unique<CVSTEventList>();
    m_eventList->numEvents = 0;
    m_eventList->reserved = 0;
    m_eventRecords.reset(new CEventRecord[kMaxBlockEvents]());
    // Each list entry is tied once to a record of its own, so no event storage has to be allocated
    // during a block. m_midiInput works on this same list, and Process sends it to the plug-in.
    for (int i = 0; i < kMaxBlockEvents; ++i)
        m_eventList->events[i] = reinterpret_cast<VstEvent*>(m_eventRecords[i].bytes);
    m_midiInput = std::make_unique<CVSTMIDITarget>(m_eventList.get());

    // A writable array, since the text goes to the plug-in through a non-const pointer; it must
    // have room for the longest question below.
    char text[32] = "bypass";
    m_pluginBypasses = Dispatch(m_plugin, effCanDo, 0, 0, text) == 1;
    std::strcpy(text, "receiveTimeInfo");
    if (Dispatch(m_plugin, effCanDo, 0, 0, text) == 1)
        SetSendsTimeInfo();
    // Any answer other than 0 counts here, while the two questions above need exactly 1.
    std::strcpy(text, "hasCockosExtensions");
    if (Dispatch(m_plugin, effCanDo, 0, 0, text) != 0)
        for (int i = 0; i < m_params.GetCount(); ++i)
            m_params.GetAdapter(i).SetUseCockosExtensions(true);
}

CVSTAudioProcessor::~CVSTAudioProcessor() = default;

// Read from the plug-in at each call, so two calls may differ; m_inputPointerCount tells how many
// pointers are really allocated. A negative count reads as none.
int CVSTAudioProcessor::PluginInputs() const
{
    return m_plugin ? std::max(m_plugin->numInputs, 0) : 0;
}

int CVSTAudioProcessor::PluginOutputs() const
{
    return m_plugin ? std::max(m_plugin->numOutputs, 0) : 0;
}

// For the calls made on the audio thread as well as on the main thread (a
// bypass switched by automation or by the user, the tail asked at any time):
// only the main thread's call passes the gate, since the audio thread must
// never wait on it.
static intptr_t DispatchFromAnyThread(AEffect* plugin, int32_t opcode, int32_t index = 0, intptr_t value = 0)
{
    static const GUI::CMainThreadInvoker mainThread;
    return mainThread.IsInvokerThread() ? Dispatch(plugin, opcode, index, value)
                                        : DispatchFromAudioThread(plugin, opcode, index, value);
}

// An answer of 0 means the plug-in states no tail and becomes -1; an answer of 1 is the protocol's
// code for no tail and becomes 0. Other answers pass as they are, held to the range of int because
// intptr_t may be wider.
int CVSTAudioProcessor::GetTailSize() const
{
    const intptr_t answer = DispatchFromAnyThread(m_plugin, effGetTailSize);
    if (answer == 0)
        return -1;
    if (answer == 1)
        return 0;
    return static_cast<int>(std::clamp<intptr_t>(answer, INT_MIN, INT_MAX));
}

int CVSTAudioProcessor::GetLatency() const
{
    // The plug-in's word, held to what the bypass delay lines can follow: a
    // negative or huge delay is no latency the host could compensate.
    return m_plugin ? std::clamp(m_plugin->initialDelay, 0, PluginHost::CBypassDelayLines::kMaxDelay) : 0;
}

// A stored 0 means that Setup got no usable maximum. The default returned then is the same size
// Setup announced to the plug-in, which RunPlugin relies on when it cuts slices.
int CVSTAudioProcessor::GetBlockSize() const
{
    const int32_t maximum = m_maximumBlockSize.load(std::memory_order_acquire);
    return maximum > 0 ? maximum : kDefaultBlockSize;
}

// Brings the pointer arrays and internal streams in line with the plug-in's pins. A count that
// falls to 0 keeps the old array, so the allocated counts may exceed the live ones.
void CVSTAudioProcessor::AllocateBuffers(bool resetDelayLines)
{
    const int inputs = PluginInputs();
    if (inputs > 0 && inputs != m_inputPointerCount)
    {
        m_inputPointers.reset(new float*[static_cast<size_t>(inputs)]());
        m_inputPointerCount = inputs;
    }
    const int outputs = PluginOutputs();
    if (outputs > 0 && outputs != m_outputPointerCount)
    {
        m_outputPointers.reset(new float*[static_cast<size_t>(outputs)]());
        m_outputInternal.reset(new bool[static_cast<size_t>(outputs)]());
        m_outputPointerCount = outputs;
    }
    // One stream serves both input j and output j, so the larger count is enough: 2 inputs and 6
    // outputs need 6 streams, while the delay lines below cover 2 channels.
    const int streams = std::max(m_inputPointerCount, m_outputPointerCount);
    if (m_internalStreams.GetCount() != streams)
    {
        const int kept = m_internalStreams.GetCount();
        m_internalStreams.Resize(streams);
        // New streams get the length the others have, so blocks within the
        // maximum never grow them on the audio thread.
        const int length = kept > 0 ? m_internalStreams.GetVector()[0].GetLength() : 0;
        for (int i = kept; i < streams; ++i)
            m_internalStreams.GetVector()[i].SetLength(length);
    }
    if (resetDelayLines)
        m_delayLines.Reset(GetLatency(), std::min(m_inputPointerCount, m_outputPointerCount));
}

// True when the live pin counts fit the limit. Pass `tell` as true only from set-up, where
// stopping the plug-in and showing a message box are allowed; Process passes false.
bool CVSTAudioProcessor::CheckChannelCounts(bool tell)
{
    const int32_t inputs = m_plugin ? m_plugin->numInputs : 0;
    const int32_t outputs = m_plugin ? m_plugin->numOutputs : 0;
    if (PluginHost::FitsPluginChannelLimit(inputs, outputs))
        return true;
    // Stays set until a Setup gets past both of its checks; meanwhile Process does no more than
    // clear its outputs.
    m_refused.store(true, std::memory_order_release);
    if (tell)
    {
        StopProcessing();
        const std::string text =
            "The plug-in was stopped.\n\n" + PluginHost::PluginChannelLimitReason(inputs, outputs);
        GUI::ShowErrorMessageBox(nullptr, text.c_str(), "Plug-In Processing Stopped");
    }
    else
        // Found in a block: the box is posted now, without allocating or
        // locking here, rather than waiting for the next set-up.
        m_refusalNotice.PostChannelLimit(inputs, outputs);
    return false;
}

void CVSTAudioProcessor::Setup(const Plugin::AudioProcessorSetup& setup, double sampleRate)
{
    // The whole set-up is one step for the plug-in and for the host's own
    // configuration and buffers: two threads setting up at once must not
    // interleave.
    const auto guard = HoldPluginCallGate(m_plugin);
    // VST 2 expects the sample rate, block size and arrangement to change only while the plug-in
    // is switched off.
    StopProcessing();
    // The plug-in may have changed its pins since it was opened, and may
    // change them again when it is started.
    if (!CheckChannelCounts(true))
        return;
    m_processLevel.store(setup.offline ? kVstProcessLevelOffline : kVstProcessLevelUnknown,
                         std::memory_order_release);

    // Stored before the call, so the new rate is already in place if the plug-in calls back from
    // within it.
    m_sampleRate.store(sampleRate, std::memory_order_release);
    Dispatch(m_plugin, effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));

    // Without a usable maximum the plug-in is told the default, while 0 is stored to mark that
    // none was given.
    const int blockSize = setup.maximumBlockSize >= 1 ? setup.maximumBlockSize : kDefaultBlockSize;
    m_maximumBlockSize.store(setup.maximumBlockSize >= 1 ? setup.maximumBlockSize : 0, std::memory_order_release);
    Dispatch(m_plugin, effSetBlockSize, 0, blockSize);
    for (int i = 0; i < m_internalStreams.GetCount(); ++i)
        m_internalStreams.GetVector()[i].SetLength(blockSize);

    // Negative channel counts count as none.
    const int inputs = std::min(std::max(setup.inputChannels, 0), PluginInputs());
    // A request for 6 outputs from a plug-in with 2 is made for 2.
    const int outputs = std::min(std::max(setup.outputChannels, 0), PluginOutputs());
    std::vector<unsigned char> inputArrangement = MakeSpeakerArrangement(inputs);
    std::vector<unsigned char> outputArrangement = MakeSpeakerArrangement(outputs);
    const intptr_t accepted = Dispatch(m_plugin, effSetSpeakerArrangement, 0,
                                       reinterpret_cast<intptr_t>(inputArrangement.data()), outputArrangement.data());
    // The configuration follows the request only if the plug-in accepted it; otherwise it returns
    // to the full set of pins. Its output count later limits how many channels Process hands back.
    if (accepted != 0)
    {
        m_currentConfiguration.GetInputs().Resize(inputs);
        m_currentConfiguration.GetOutputs().Resize(outputs);
    }
    else
        m_currentConfiguration = m_processInfo;

    StartProcessing();
    if (!CheckChannelCounts(true))
        return;
    m_refused.store(false, std::memory_order_release);
    // After the start, because only then are the pin counts and the latency those the plug-in will
    // run with.
    AllocateBuffers(true);
}

void CVSTAudioProcessor::StartProcessing()
{
    // Setup already holds the gate when it gets here, so the gate has to admit the same thread
    // again.
    const auto guard = HoldPluginCallGate(m_plugin);
    if (m_started)
        return;
    // Set before the call, so a second start reached from within it returns at once.
    m_started = true;
    Dispatch(m_plugin, effMainsChanged, 0, 1);
}

void CVSTAudioProcessor::StopProcessing()
{
    const auto guard = HoldPluginCallGate(m_plugin);
    if (!m_started)
        return;
    m_started = false;
    Dispatch(m_plugin, effMainsChanged, 0, 0);
}

// A plug-in that can bypass itself is told on every call, even if the state stays the same. The
// flag is kept for all plug-ins.
void CVSTAudioProcessor::SetBypass(bool bypass)
{
    if (m_pluginBypasses)
        DispatchFromAnyThread(m_plugin, effSetBypass, 0, bypass ? 1 : 0);
    // The exchange returns the former state in one step, so two threads setting the same value
    // cause a single notification.
    if (m_bypassed.exchange(bypass, std::memory_order_acq_rel) != bypass)
        m_bypassChanged.Notify();
}

Core::IEventProvider* CVSTAudioProcessor::GetBypassChangedEventProvider()
{
    return m_pluginBypasses ? nullptr : &m_bypassChanged;
}

// NaN is turned away first because clamp would let it through. Other values are held to 0 to 1, so
// 1.3 is sent as 1.0.
void CVSTAudioProcessor::SetParamValue(int index, double value)
{
    if (index < 0 || index >= m_params.GetCount() || std::isnan(value))
        return;
    SetPluginParameter(m_plugin, index, static_cast<float>(std::clamp(value, 0.0, 1.0)));
}

// Sets every input and output pointer for a block of n frames: straight to the host's buffer where
// that is contiguous and long enough, otherwise to an internal stream.
void CVSTAudioProcessor::PrepareChannels(const Plugin::AudioProcessorData& data, int n)
{
    const auto* inputs = data.inputs;
    for (int i = 0; i < m_inputPointerCount; ++i)
    {
        DSP::CDynamicAudioStream& internal = m_internalStreams.GetVector()[i];
        // Stays null for a channel the host does not supply, which then gets silence. A lone host
        // channel feeds all inputs: with two inputs, the first may use it in place and the second
        // gets a copy.
        const DSP::IAudioStream* source = nullptr;
        if (inputs && i < inputs->GetCount())
        {
            source = &inputs->GetItem(i);
            const float* buffer = source->GetBuffer();
            if (UsableInPlace(buffer, *source, n))
            {
                // The plug-in's inputs are not const in its interface; it is
                // expected not to write them.
                m_inputPointers[i] = const_cast<float*>(buffer);
                continue;
            }
        }
        else if (inputs && inputs->GetCount() == 1)
            source = &inputs->GetItem(0);

        internal.SetLength(n);
        float* samples = internal.GetWriteBuffer();
        if (source && samples)
        {
            // A short source fills what it has; the rest is silence.
            const int covered = std::clamp(source->GetLength(), 0, n);
            if (covered < n)
                std::fill(samples + covered, samples + n, 0.0f);
            DSP::CopyAudioStream(*source, internal, covered);
            samples = internal.GetWriteBuffer();
        }
        else if (samples)
            std::fill_n(samples, n, 0.0f);
        m_inputPointers[i] = samples;
    }

    auto* outputs = data.outputs;
    // Internal streams may already hold input for the plug-in, so this loop must not clear or
    // write them.
    for (int j = 0; j < m_outputPointerCount; ++j)
    {
        if (outputs && j < outputs->GetCount())
        {
            DSP::IAudioStream& target = outputs->GetItem(j);
            if (target.GetStride() == 1 && target.GetLength() >= n)
                if (float* buffer = target.GetWriteBuffer())
                {
                    m_outputPointers[j] = buffer;
                    // Tells Process that the samples land in the host's buffer and need no copy
                    // back.
                    m_outputInternal[j] = false;
                    continue;
                }
        }
        DSP::CDynamicAudioStream& internal = m_internalStreams.GetVector()[j];
        // Shared with input j when that went through it too: the plug-in
        // then processes the channel in place.
        internal.SetLength(n);
        m_outputPointers[j] = internal.GetWriteBuffer();
        m_outputInternal[j] = true;
    }
}

// Needs the pointers PrepareChannels has just set, and may leave them advanced, so they are good
// for one run only. Process therefore copies results from the internal streams and not from these
// pointers.
void CVSTAudioProcessor::RunPlugin(int n)
{
    if (n <= 0)
        return;
    if (!m_plugin || !m_plugin->processReplacing)
    {
        // A plug-in that cannot process leaves silence, not stale samples.
        for (int j = 0; j < m_outputPointerCount; ++j)
            if (m_outputPointers[j])
                std::fill_n(m_outputPointers[j], n, 0.0f);
        return;
    }
    // Plug-ins size their buffers from effSetBlockSize: a longer block goes
    // in slices of that size.
    const int slice = GetBlockSize();
    float** inputs = m_inputPointers.get();
    float** outputs = m_outputPointers.get();
    if (n <= slice)
    {
        m_plugin->processReplacing(m_plugin, inputs, outputs, n);
        return;
    }
    // With a block size of 512, 1200 frames run as 512, 512 and 176. The pointers move on after
    // each slice, and null ones stay null.
    for (int done = 0; done < n;)
    {
        const int length = std::min(n - done, slice);
        m_plugin->processReplacing(m_plugin, inputs, outputs, length);
        done += length;
        for (int i = 0; i < m_inputPointerCount; ++i)
            if (inputs[i])
                inputs[i] += length;
        for (int j = 0; j < m_outputPointerCount; ++j)
            if (outputs[j])
                outputs[j] += length;
    }
}

void CVSTAudioProcessor::Process(const Plugin::AudioProcessorData& data)
{
    // A block of no frames still delivers its events; only the processing call is left out.
    const int n = std::max(data.sampleCount, 0);
    m_processLevel.store(data.offline ? kVstProcessLevelOffline : kVstProcessLevelUnknown,
                         std::memory_order_release);
    // The flag is tested first, so once a plug-in is refused the check no longer runs and the
    // notice is not posted again for every block.
    if (m_refused.load(std::memory_order_acquire) || !CheckChannelCounts(false))
    {
        for (int j = 0; data.outputs && j < data.outputs->GetCount(); ++j)
        {
            DSP::IAudioStream& target = data.outputs->GetItem(j);
            DSP::ClearAudioStream(target, std::clamp(target.GetLength(), 0, n));
        }
        return;
    }
    // Only growth needs new arrays; when the pins become fewer, the larger ones still fit.
    if (PluginInputs() > m_inputPointerCount || PluginOutputs() > m_outputPointerCount)
        AllocateBuffers(true);
    // Both come before the plug-in runs, since it may ask for the time or send MIDI while it
    // processes.
    UpdateTimeInfo(data.transport);
    SetMIDIOutput(data.midiOutput, true);

    bool runPlugin = true;
    // A plug-in that bypasses itself is run in every case. For the others the host does it: the
    // delay lines produce the output at the plug-in's latency, MIDI input goes straight to the
    // output, and the plug-in is not called.
    if (!m_pluginBypasses)
    {
        // Set for each block because the plug-in may change its latency while it runs.
        m_delayLines.SetDelay(GetLatency());
        if (IsBypassed())
        {
            m_delayLines.ProcessBypass(data);
            if (data.midiInput && data.midiOutput)
            {
                // The plug-in's own threads may send to the same target.
                System::CScopedLock lock(m_midiOutputLock);
                data.midiOutput->ReceiveEvents(*data.midiInput);
            }
            runPlugin = false;
        }
        else
            m_delayLines.Write(data);
    }

    if (runPlugin)
    {
        // The first event that m_midiInput turns down ends the hand-over for this block.
        if (data.midiInput)
            for (int i = 0; i < data.midiInput->GetCount(); ++i)
                if (!m_midiInput->ReceiveEvent(data.midiInput->GetItem(i)))
                    break;
        // VST 2 expects the events of a block before the processing call they belong to.
        if (m_eventList->numEvents > 0)
            DispatchFromAudioThread(m_plugin, effProcessEvents, 0, 0, m_eventList->Get());

        PrepareChannels(data, n);
        // Outputs past those the plug-in now has are not written by it.
        const int written = PluginOutputs();
        RunPlugin(n);

        if (data.outputs)
        {
            // The smallest of what the host offers, what Setup agreed and what has a pointer: 4
            // host channels with a configuration of 2 give 2.
            const int count = std::min({data.outputs->GetCount(), m_currentConfiguration.GetOutputs().GetCount(),
                                        m_outputPointerCount});
            for (int j = 0; j < count; ++j)
            {
                DSP::IAudioStream& target = data.outputs->GetItem(j);
                // A host channel shorter than the block gets only as many samples as it can hold.
                const int covered = std::clamp(target.GetLength(), 0, n);
                if (j >= written)
                    DSP::ClearAudioStream(target, covered);
                else if (m_outputInternal[j] && covered > 0)
                    DSP::CopyAudioStream(m_internalStreams.GetItem(j), target, covered);
            }
        }
    }

    // Only after the run, because the plug-in may read the events it was given until its
    // processing call returns. It is also reached when the block was bypassed.
    m_midiInput->EndBlock();
    // From here until the next block, events from the plug-in's own threads go to the buffer.
    SetMIDIOutput(nullptr, false);
}

// Called at the start and at the end of each block. At the start, events buffered since the last
// block go to the new target ahead of this block's own, or are dropped if there is no target.
void CVSTAudioProcessor::SetMIDIOutput(MIDI::IMIDITarget* target, bool inBlock)
{
    System::CScopedLock lock(m_midiOutputLock);
    m_midiOutputTarget = target;
    m_inBlock = inBlock;
    if (m_midiOutputBuffer.GetCount() == 0)
        return;
    // In the order they arrived: the buffer is never sorted.
    if (target)
        target->ReceiveEvents(m_midiOutputBuffer.GetEvents());
    m_midiOutputBuffer.Clear();
}

bool CVSTAudioProcessor::ReceivePluginEvents(const VstEvents* events)
{
    if (!events || events->numEvents < 1)
        return false;
    // Held for the whole list, so SetMIDIOutput cannot take the target away between two events.
    System::CScopedLock lock(m_midiOutputLock);
    MIDI::IMIDITarget* target = m_midiOutputTarget;
    if (!target)
    {
        // A block without a MIDI output refuses the events; only between blocks are they kept for
        // later.
        if (m_inBlock)
            return false;
        target = &m_midiOutputBuffer;
    }
    // One refused event makes the answer false, but the rest are still offered.
    bool answer = true;
    for (int32_t i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = events->events[i];
        if (!event)
            continue;
        if (event->type == kVstMidiType)
        {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
            MIDI::CMIDIEvent out;
            // midiData has four bytes, of which the first three can carry the message, hence the
            // size of 3.
            std::memcpy(out.GetData(), midi->midiData, 4);
            out.SetSize(3);
            out.SetTimeStamp(midi->deltaFrames);
            answer = target->ReceiveEvent(out) && answer;
        }
        else if (event->type == kVstSysExType)
        {
            const auto* dump = reinterpret_cast<const VstMidiSysexEvent*>(event);
            if (!dump->sysexDump || dump->dumpBytes <= 0)
                continue;
            // A dump of 10 bytes leaves as three pieces of 4, 4 and 2 bytes, the last filled up
            // with two zeros. All have size 4 and the same time stamp, so their order alone keeps
            // the message together.
            for (int32_t at = 0; at < dump->dumpBytes; at += 4)
            {
                MIDI::CMIDIEvent piece;
                uint8_t* bytes = piece.GetData();
                std::memset(bytes, 0, 4);
                std::memcpy(bytes, dump->sysexDump + at, static_cast<size_t>(std::min(dump->dumpBytes - at, 4)));
                piece.SetSize(4);
                piece.SetTimeStamp(dump->deltaFrames);
                answer = target->ReceiveEvent(piece) && answer;
            }
        }
    }
    return answer;
}

void CVSTAudioProcessor::UpdateTimeInfo(const DSP::ITransportInfo* transport)
{
    if (!SendsTimeInfo())
        return;
    // Saved because the member is reset next and stays 0 for a block without a transport; playback
    // in the block after that then counts as a change.
    const int32_t previousBits = m_previousTransportBits;
    m_timeInfo = VstTimeInfo{};
    m_timeInfo.sampleRate = GetSampleRate();
    m_previousTransportBits = 0;
    if (transport)
    {
        // The transport's queries may remember answers for the block, so
        // they are not const; the object is the caller's for this block.
        auto& t = const_cast<DSP::ITransportInfo&>(*transport);
        m_timeInfo.samplePos = static_cast<double>(t.GetPositionInSamples());
        m_timeInfo.tempo = t.GetBpm();
        // Capped before the cast, since a larger unsigned value would turn negative.
        m_timeInfo.timeSigNumerator = static_cast<int32_t>(std::min<uint32_t>(t.GetTimeSigTop(), INT32_MAX));
        m_timeInfo.timeSigDenominator = static_cast<int32_t>(std::min<uint32_t>(t.GetTimeSigBottom(), INT32_MAX));
        m_timeInfo.ppqPos = t.GetPositionInQuarterNotes();
        m_timeInfo.barStartPos = t.GetCurrentMeasureDownBeat();

        int32_t bits = 0;
        if (t.IsPlaying())
            bits |= kVstTransportPlaying;
        if (t.IsRecording())
            bits |= kVstTransportRecording;
        m_timeInfo.flags |= bits;
        // Flagged for one block per change: stopped, playing, playing raises it on the second
        // block but not on the third.
        if (bits != previousBits)
            m_timeInfo.flags |= kVstTransportChanged;
        m_previousTransportBits = bits;

        if (t.IsLooping())
        {
            m_timeInfo.cycleStartPos = t.GetLoopStart();
            m_timeInfo.cycleEndPos = t.GetLoopEnd();
            m_timeInfo.flags |= kVstTransportCycleActive | kVstCyclePosValid;
        }

        const int32_t code = t.GetSMPTEFrameRate();
        // VST 2 counts this offset in 80ths of a frame, so a position of 12.5 becomes 1000. It is
        // marked valid only with a known frame rate.
        m_timeInfo.smpteOffset = TruncateToInt(t.GetSMPTESubframePosition() * 80.0);
        // Codes outside the table read as none.
        if (code > 0 && code < static_cast<int32_t>(std::size(kSmpteFrameRates)))
        {
            m_timeInfo.smpteFrameRate = kSmpteFrameRates[code];
            m_timeInfo.flags |= kVstSmpteValid;
        }
    }
    CompleteTimeInfo();
}

// Fills what must be present in every time info, with or without a transport; the constructor and
// UpdateTimeInfo both end with it.
void CVSTAudioProcessor::CompleteTimeInfo()
{
    m_timeInfo.nanoSeconds = static_cast<double>(mach_absolute_time()) * m_nanosecondsPerTick;
    m_timeInfo.flags |= kVstNanosValid;
    // A tempo of 0 means none was given: the plug-in gets 100 to calculate with, but without the
    // flag that calls it valid.
    if (m_timeInfo.tempo == 0.0)
        m_timeInfo.tempo = 100.0;
    else
        m_timeInfo.flags |= kVstTempoValid;
    // If either half is missing, both are replaced: 7/0 becomes 4/4, and the time signature is
    // then not flagged as valid.
    if (m_timeInfo.timeSigNumerator != 0 && m_timeInfo.timeSigDenominator != 0)
        m_timeInfo.flags |= kVstTimeSigValid | kVstPpqPosValid | kVstBarsValid;
    else
    {
        m_timeInfo.timeSigNumerator = 4;
        m_timeInfo.timeSigDenominator = 4;
        m_timeInfo.flags |= kVstPpqPosValid | kVstBarsValid;
    }
}

} // namespace Orrin::Audio::VSTHost
