/*
 * Runs one VST 3 plug-in for the host: it feeds the plug-in blocks of audio, MIDI and parameter
 * changes, and takes back audio, MIDI and changed parameters. Setup must come before Process,
 * since it builds the bus tables and buffers whose pointers Process fills in for each block.
 * m_lock keeps blocks, set-up, the idle flush and the release of the plug-in apart; where the gate
 * is needed too, it is entered first. Parameter values are sent when they differ from m_lastSent,
 * by Process while audio runs and by IdleTick after it has stopped.
 */
#include "hosting/vst3/vst3_audio_processor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/dsp/audio_stream_functions.h"
#include "audio/dsp/process_info_utils.h"
#include "audio/midi/midi_messages.h"
#include "hosting/plugin_channel_limit.h"
#include "hosting/vst3/vst3_speaker_arrangements.h"
#include "platform/mach/mach_time.h"

namespace Orrin::Audio::VST3Host {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;
namespace VST3Utils = OrrinExt::VST3Plugin::VST3Utils;

namespace {

constexpr uint32 kTransportState = ProcessContext::kProjectTimeMusicValid | ProcessContext::kBarPositionValid |
                                   ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
static_assert(kTransportState == 0x2E00);

// The plug-in gets bare float pointers and no stride, so a host buffer serves directly only when
// its samples are contiguous and cover all n.
bool UsableInPlace(const float* buffer, const DSP::IAudioStream& stream, int n)
{
    return buffer && stream.GetStride() == 1 && stream.GetLength() >= n;
}

} // namespace

// Takes its own reference to each non-null interface and prepares what blocks need from the
// parameter list. The timers are started last, when the fields their ticks read have been set.
CVST3AudioProcessor::CVST3AudioProcessor(Vst::IAudioProcessor* processor, IComponent* component,
                                         IEditController* controller, CVST3CallGate* gate)
    : m_processor(processor), m_component(component), m_controller(controller), m_params(controller), m_gate(gate)
{
    m_params.SetUpdateNotifier(this);
    m_params.SetCallGate(gate);
    for (FUnknown* unknown : {static_cast<FUnknown*>(processor), static_cast<FUnknown*>(component),
                              static_cast<FUnknown*>(controller)})
        if (unknown)
            unknown->addRef();
    if (controller)
    {
        void* mapping = nullptr;
        // queryInterface has already added a reference to its result, so m_midiMapping is kept
        // without an addRef and is released with the others in ReleasePlugin.
        if (controller->queryInterface(IMidiMapping::iid, &mapping) == kResultOk && mapping)
            m_midiMapping = static_cast<IMidiMapping*>(mapping);
    }

    // Every parameter has a queue made in advance, so that blocks never
    // allocate; with many parameters each queue holds fewer points, so that
    // the lists stay the size of those of a thousand parameters.
    const int paramCount = m_params.GetParamCount();
    // Up to 1024 parameters get the full kQueuePoints each; 4096 get a quarter of it, but not
    // fewer than 2. The inner max keeps a plug-in without parameters from causing a division by
    // zero.
    const int points = std::clamp(CVST3ParameterChanges::kQueuePoints * 1024 / std::max(paramCount, 1), 2,
                                  CVST3ParameterChanges::kQueuePoints);
    m_inputChanges = std::make_unique<CVST3ParameterChanges>(paramCount, points);
    m_outputChanges = std::make_unique<CVST3ParameterChanges>(paramCount, points);

    m_configurations.Probe(processor, component);
    ReadLatency();

    std::fill(std::begin(m_programChangeParams), std::end(m_programChangeParams), -1);
    if (controller)
    {
        UnitID units[16];
        bool hasUnit[16] = {};
        void* unitInfo = nullptr;
        if (controller->queryInterface(IUnitInfo::iid, &unitInfo) == kResultOk && unitInfo)
        {
            auto* info = static_cast<IUnitInfo*>(unitInfo);
            for (int c = 0; c < 16; ++c)
                hasUnit[c] = info->getUnitByBus(kEvent, kInput, 0, c, units[c]) == kResultOk;
            info->release();
        }
        for (int i = 0; i < paramCount; ++i)
        {
            ParameterInfo info{};
            if (controller->getParameterInfo(i, info) != kResultOk)
                continue;
            if (info.flags & ParameterInfo::kIsBypass)
                m_bypassParam = i;
            // The parameter goes to the first channel that has its unit and no parameter yet, so
            // several in one unit are handed out in list order, one per channel.
            if (info.flags & ParameterInfo::kIsProgramChange)
                for (int c = 0; c < 16; ++c)
                    if (m_programChangeParams[c] == -1 && hasUnit[c] && units[c] == info.unitId)
                    {
                        m_programChangeParams[c] = i;
                        break;
                    }
        }
    }

    // Starts from the present values, so the first QueueParamChanges sends only what has changed
    // since construction.
    m_lastSent.resize(static_cast<size_t>(paramCount));
    for (int i = 0; i < paramCount; ++i)
        m_lastSent[static_cast<size_t>(i)] = m_params.GetNormalizedValue(i);

    if (m_bypassParam >= 0 && m_bypassParam < paramCount)
    {
        if (controller)
            SetBypassed(controller->getParamNormalized(static_cast<ParamID>(m_params.GetParamID(m_bypassParam))) >
                        0.5);
        m_params.GetAdapter(m_bypassParam).GetValueChangedEvent().AddListener(&m_bypassListener);
    }
    else
        m_bypassParam = -1;

    mach_timebase_info_data_t timebase{1, 1};
    // Mach ticks become nanoseconds by numer / denom: 125 / 3 gives about 41.67 per tick. If the
    // query fails, m_nanosecondsPerTick keeps its initial value.
    if (mach_timebase_info(&timebase) == KERN_SUCCESS && timebase.denom != 0)
        m_nanosecondsPerTick = static_cast<double>(timebase.numer) / timebase.denom;
    // IdleTick does nothing until Setup sets this, since FlushCall uses the bus tables made there.
    m_setupDone = false;

    if (System::CMessageLoopThread* loop = m_messageLoop.GetInstance())
    {
        m_idleTimer = new Core::TCommand<CVST3AudioProcessor>(&CVST3AudioProcessor::IdleTick, this);
        m_updateTimer = new Core::TCommand<CVST3AudioProcessor>(&CVST3AudioProcessor::UpdateTick, this);
        loop->AddTimer(kIdleTickMs, m_idleTimer);
        loop->AddTimer(kUpdateTickMs, m_updateTimer);
    }
}

// The plug-in is let go first, so no tick or queued update is running while the listener is taken
// off. m_bypassParam is -1 unless the listener was added.
CVST3AudioProcessor::~CVST3AudioProcessor()
{
    ReleasePlugin();
    if (m_bypassParam >= 0)
        m_params.GetAdapter(m_bypassParam).GetValueChangedEvent().RemoveListener(&m_bypassListener);
}

// A second call does nothing. The order matters: stop the timers that queue work, cancel the work
// already queued, detach the adapters from the controller, and only then release the interfaces.
void CVST3AudioProcessor::ReleasePlugin()
{
    if (m_released)
        return;
    m_released = true;
    // Removal waits for a tick under way, so none runs from here on.
    if (m_idleTimer)
    {
        System::CMessageLoopThread* loop = m_messageLoop.GetInstance();
        loop->RemoveTimer(m_idleTimer, true);
        loop->RemoveTimer(m_updateTimer, true);
    }
    m_idleTimer = nullptr;
    m_updateTimer = nullptr;
    // Cancelling waits for a flush running on the main thread, which still
    // reaches the controller through the adapters: only then cut them off.
    m_mainThread.CancelPending();
    m_params.Detach();
    // Waits for a block still in Process; the next one finds m_processor null and returns before
    // calling the plug-in.
    System::CScopedLock lock(m_lock);
    for (FUnknown* unknown : {static_cast<FUnknown*>(m_processor), static_cast<FUnknown*>(m_component),
                              static_cast<FUnknown*>(m_midiMapping), static_cast<FUnknown*>(m_controller)})
        if (unknown)
            unknown->release();
    m_processor = nullptr;
    m_component = nullptr;
    m_midiMapping = nullptr;
    m_controller = nullptr;
}

// Answers the configuration named in the last Setup. With none named (-1), or an index outside the
// list, the process info itself stands in.
const DSP::IIOConfiguration& CVST3AudioProcessor::GetCurrentIOConfiguration() const
{
    const auto& list = GetProcessInfo().GetIOConfigurations();
    if (m_currentConfiguration >= 0 && m_currentConfiguration < list.GetCount())
        return list.GetItem(m_currentConfiguration);
    return GetProcessInfo();
}

int CVST3AudioProcessor::GetTailSize() const
{
    // Asked at any time, the audio thread's included: only the main thread's
    // question waits on the gate.
    const auto inside = m_mainThread.IsInvokerThread() ? EnterPlugin(m_gate) : std::unique_lock<CVST3CallGate>();
    return m_processor ? static_cast<int>(m_processor->getTailSamples()) : 0;
}

int CVST3AudioProcessor::GetLatency() const
{
    return m_latency.load(std::memory_order_relaxed);
}

int CVST3AudioProcessor::ReadLatency()
{
    // Capped while still unsigned: 0xFFFFFFFF samples would become negative if converted first.
    // The cap is the bypass delay lines' own limit.
    const int latency =
        m_processor ? static_cast<int>(std::min<uint32>(m_processor->getLatencySamples(),
                                                         PluginHost::CBypassDelayLines::kMaxDelay))
                    : 0;
    m_latency.store(latency, std::memory_order_relaxed);
    return latency;
}

// m_processing pairs the calls, so a repeated start or stop does not reach the plug-in. Setup
// calls both while already holding the gate, so the gate has to admit the same thread again.
void CVST3AudioProcessor::StartProcessing()
{
    const auto inside = EnterPlugin(m_gate);
    if (m_processing || !m_processor)
        return;
    m_processing = true;
    m_processor->setProcessing(true);
}

void CVST3AudioProcessor::StopProcessing()
{
    const auto inside = EnterPlugin(m_gate);
    if (!m_processing || !m_processor)
        return;
    m_processing = false;
    m_processor->setProcessing(false);
}

// Rebuilds everything that depends on sample rate, block size and bus layout. VST 3 wants set-up,
// arrangements and bus activation done while the component is inactive, so the plug-in is stopped
// and deactivated first, and activated and started last.
void CVST3AudioProcessor::Setup(const Plugin::AudioProcessorSetup& setup, double sampleRate)
{
    m_blockSeen = true;
    // The gate first: the audio thread takes the processor lock alone, and
    // must never wait behind a state save holding the gate.
    const auto inside = EnterPlugin(m_gate);
    System::CScopedLock lock(m_lock);
    m_audioActive = true;
    m_processMode = setup.offline ? kOffline : kRealtime;
    if (m_processor && m_component)
    {
        StopProcessing();
        m_component->setActive(false);
        m_sampleRate = sampleRate;
        m_maximumBlockSize = std::max(setup.maximumBlockSize, 0);
        const int32 length = m_maximumBlockSize > 0 ? m_maximumBlockSize : kDefaultBlockSize;
        ProcessSetup processSetup{m_processMode, kSample32, length, sampleRate};
        m_processor->setupProcessing(processSetup);

        // Stays -1 unless the caller names a valid configuration. Otherwise the best match for the
        // bus counts is applied, or record 0 when there is none.
        m_currentConfiguration = -1;
        const int count = m_configurations.GetConfigurationCount();
        int record = 0;
        if (setup.ioConfigurationIndex >= 0 && setup.ioConfigurationIndex < count)
            record = m_currentConfiguration = setup.ioConfigurationIndex;
        else
        {
            const int best = DSP::ProcessInfoUtils::FindBestIOConfiguration(
                GetProcessInfo(), -1, -1, m_configurations.GetAudioInputBusCount(),
                m_configurations.GetAudioOutputBusCount());
            if (best >= 0 && best < count)
                record = best;
        }

        const int nIn = m_configurations.GetAudioInputBusCount();
        const int nOut = m_configurations.GetAudioOutputBusCount();
        // One entry per bus, inputs first: with nIn = 2, entry 2 is output bus 0. If the list has
        // no such record, the default entries stand.
        CVST3IOConfigurations::Record entries(static_cast<size_t>(nIn + nOut));
        if (record < count)
            entries = m_configurations.GetRecord(record);
        m_arrangements.assign(static_cast<size_t>(nIn + nOut) + 1, 0);
        for (int bus = 0; bus < nIn + nOut; ++bus)
            m_arrangements[static_cast<size_t>(bus)] = entries[static_cast<size_t>(bus)].arrangement;
        m_processor->setBusArrangements(m_arrangements.data(), nIn, m_arrangements.data() + nIn, nOut);
        // The plug-in may refuse or alter what was asked, so its own answer replaces the request;
        // where it gives none, the request is kept.
        for (int bus = 0; bus < nIn + nOut; ++bus)
        {
            SpeakerArrangement reported = 0;
            if (m_processor->getBusArrangement(bus < nIn ? kInput : kOutput, bus < nIn ? bus : bus - nIn, reported) ==
                kResultOk)
                m_arrangements[static_cast<size_t>(bus)] = reported;
        }

        for (int side = 0; side < 2; ++side)
        {
            const int buses = side == 0 ? nIn : nOut;
            const int first = side == 0 ? 0 : nIn;
            const int wanted = side == 0 ? setup.inputChannels : setup.outputChannels;
            // The buses' arrangements together may report more channels than
            // the host takes: a bus that does not fit whole is switched off
            // and given none.
            std::vector<int> busChannels(static_cast<size_t>(buses), 0);
            int total = 0;
            for (int b = 0; b < buses; ++b)
            {
                // A negative `wanted` sets no limit. Otherwise a bus is switched off once the
                // buses before it supply enough: with 2 wanted and two stereo buses, the second
                // goes off. If it fits, it still keeps its channels in the tables.
                bool active = entries[static_cast<size_t>(first + b)].active;
                if (wanted >= 0 && total >= wanted)
                    active = false;
                const int channels = SpeakerCount(m_arrangements[static_cast<size_t>(first + b)]);
                const bool fits = channels <= PluginHost::kMaxPluginChannels - total;
                m_component->activateBus(kAudio, side == 0 ? kInput : kOutput, b, active && fits);
                busChannels[static_cast<size_t>(b)] = fits ? channels : 0;
                total += busChannels[static_cast<size_t>(b)];
            }
            // The pointer tables get their final size before the buses below store addresses into
            // them; resizing one later would leave channelBuffers32 dangling. Buses of 2 and 1
            // channels start at 0 and 2.
            m_blockPointers[side].assign(static_cast<size_t>(total) + 1, nullptr);
            // These pointers stay null: FlushCall passes them with zero samples, so there is no
            // audio to read or write through them.
            m_flushPointers[side].assign(static_cast<size_t>(total) + 1, nullptr);
            m_blockBuses[side].assign(static_cast<size_t>(buses), AudioBusBuffers{});
            m_flushBuses[side].assign(static_cast<size_t>(buses), AudioBusBuffers{});
            int at = 0;
            for (int b = 0; b < buses; ++b)
            {
                const int channels = busChannels[static_cast<size_t>(b)];
                m_blockBuses[side][static_cast<size_t>(b)].numChannels = channels;
                m_blockBuses[side][static_cast<size_t>(b)].channelBuffers32 = m_blockPointers[side].data() + at;
                m_flushBuses[side][static_cast<size_t>(b)].numChannels = channels;
                m_flushBuses[side][static_cast<size_t>(b)].channelBuffers32 = m_flushPointers[side].data() + at;
                at += channels;
            }
            (side == 0 ? m_inputChannels : m_outputChannels) = total;
        }

        const int streams = std::max(m_inputChannels, m_outputChannels);
        m_streams.SetSize(streams);
        for (int i = 0; i < streams; ++i)
            m_streams.GetVector()[i].SetLength(length);
        m_silence.SetLength(length);
        if (float* samples = m_silence.GetWriteBuffer())
            std::fill_n(samples, length, 0.0f);
        m_delayLines.Reset(0, std::min(m_inputChannels, m_outputChannels));

        m_component->setActive(true);
        StartProcessing();
        // Read again once the plug-in is active, since its latency may depend on the rate, block
        // size and layout just set.
        m_delayLines.Reset(ReadLatency(), -1);
    }
    m_setupDone = true;
    m_blockSeen = true;
}

// Queues each parameter that differs from m_lastSent as one point at offset 0. Callers hold
// m_lock, which guards both lists used here.
bool CVST3AudioProcessor::QueueParamChanges()
{
    m_inputChanges->Clear();
    const int count = std::min<int>(m_params.GetParamCount(), static_cast<int>(m_lastSent.size()));
    for (int i = 0; i < count; ++i)
    {
        const double value = m_params.GetNormalizedValue(i);
        double& sent = m_lastSent[static_cast<size_t>(i)];
        // Written this way so that NaN, for which both comparisons are false, counts as unchanged
        // and is not sent.
        if (!(value < sent || value > sent))
            continue;
        sent = value;
        const int32_t id = m_params.GetParamID(i);
        if (id == -1) // refused by the controller or kNoParamId: no parameter to reach
            continue;
        int32 index = 0;
        if (IParamValueQueue* queue = m_inputChanges->addParameterData(static_cast<ParamID>(id), index))
            queue->addPoint(0, value, index);
    }
    return m_inputChanges->getParameterCount() > 0;
}

// Delivers queued parameter changes in a process call of zero samples, for times when no audio
// goes through the plug-in. The caller holds m_lock, has checked m_processor and has run
// QueueParamChanges.
void CVST3AudioProcessor::FlushCall(ProcessContext& context)
{
    ProcessData data{};
    data.processMode = m_processMode;
    data.symbolicSampleSize = kSample32;
    data.numSamples = 0;
    data.numInputs = static_cast<int32>(m_flushBuses[0].size());
    data.inputs = m_flushBuses[0].data();
    data.numOutputs = static_cast<int32>(m_flushBuses[1].size());
    data.outputs = m_flushBuses[1].data();
    data.inputParameterChanges = m_inputChanges.get();
    data.inputEvents = &m_inputEvents;
    data.processContext = &context;
    m_processor->process(data);
    m_inputChanges->Clear();
}

// Flags in `state` tell the plug-in which fields to believe, so each is set only when its fields
// are filled. Without a transport just the system time is marked.
void CVST3AudioProcessor::FillContext(DSP::ITransportInfo* transport)
{
    m_context = ProcessContext{};
    m_context.state = ProcessContext::kSystemTimeValid;
    m_context.sampleRate = m_sampleRate;
    m_context.systemTime = static_cast<int64>(static_cast<double>(mach_absolute_time()) * m_nanosecondsPerTick);
    if (!transport)
        return;
    m_context.state |= kTransportState;
    if (transport->IsPlaying())
        m_context.state |= ProcessContext::kPlaying;
    if (transport->IsRecording())
        m_context.state |= ProcessContext::kRecording;
    m_context.projectTimeSamples = transport->GetPositionInSamples();
    m_context.projectTimeMusic = transport->GetPositionInQuarterNotes();
    m_context.barPositionMusic = transport->GetCurrentMeasureDownBeat();
    if (transport->IsLooping())
    {
        m_context.state |= ProcessContext::kCycleActive | ProcessContext::kCycleValid;
        m_context.cycleStartMusic = transport->GetLoopStart();
        m_context.cycleEndMusic = transport->GetLoopEnd();
    }
    m_context.tempo = transport->GetBpm();
    m_context.timeSigNumerator = static_cast<int32>(transport->GetTimeSigTop());
    m_context.timeSigDenominator = static_cast<int32>(transport->GetTimeSigBottom());
}

// Moves the context on by n samples, so that each later slice of a block sees its own time. A
// stopped transport advances the system time alone.
void CVST3AudioProcessor::AdvanceContext(int n)
{
    ProcessContext& c = m_context;
    if (c.sampleRate > 1.0)
        c.systemTime += static_cast<int64>(static_cast<double>(n) * 1e9 / c.sampleRate);
    if (!(c.state & (ProcessContext::kPlaying | ProcessContext::kRecording)))
        return;
    c.projectTimeSamples += n;
    if (!(c.sampleRate > 1.0))
        return;
    double q = n / 60.0 * c.tempo / c.sampleRate;
    // Bar length in quarter notes: 6/8 gives 6 * 4 / 8 = 3. A zero denominator leaves it unscaled.
    double bar = c.timeSigNumerator;
    if (c.timeSigDenominator != 0)
    {
        q *= 4.0 / c.timeSigDenominator;
        bar *= 4.0 / c.timeSigDenominator;
    }
    c.projectTimeMusic += q;
    if (bar > 0 && std::isfinite(c.projectTimeMusic) && std::isfinite(c.barPositionMusic))
    {
        // Whole bars at once: a downbeat far behind must not loop bar by bar.
        const double bars = std::floor((c.projectTimeMusic - c.barPositionMusic) / bar);
        // With 4 quarter notes to a bar, a downbeat at 0 and a position of 9.5, floor(9.5 / 4) = 2
        // moves the downbeat to 8. Below one bar nothing changes.
        if (bars >= 1.0)
        {
            c.barPositionMusic += bars * bar;
            // Rounding may leave the position one bar short or over.
            while (c.barPositionMusic > c.projectTimeMusic)
                c.barPositionMusic -= bar;
            if (c.barPositionMusic + bar <= c.projectTimeMusic)
                c.barPositionMusic += bar;
        }
    }
}

// Turns a controller value into a parameter point. Every event input bus is asked, since each may
// assign the controller to a different parameter. sendChanges is only raised here, not cleared, so
// changes queued earlier still go out.
void CVST3AudioProcessor::MapToParameter(int channel, int number, double value, int32_t offset, bool& sendChanges)
{
    if (!m_midiMapping)
        return;
    const int buses = m_configurations.GetEventInputBusCount();
    for (int b = 0; b < buses; ++b)
    {
        ParamID id = 0;
        if (m_midiMapping->getMidiControllerAssignment(b, static_cast<int16>(channel - 1),
                                                       static_cast<CtrlNumber>(number), id) != kResultOk)
            continue;
        int32 index = 0;
        if (IParamValueQueue* queue = m_inputChanges->addParameterData(id, index))
        {
            queue->addPoint(offset, value, index);
            sendChanges = true;
        }
    }
}

// Reads the events that fall in the slice from `start` up to start + n. The caller keeps `next`
// between slices, which relies on the list being in time order. Controllers, pitch wheel, channel
// pressure and program changes have no VST 3 input event and go in as parameter points.
void CVST3AudioProcessor::ReadMIDI(const Plugin::AudioProcessorData& data, int start, int n, int& next,
                                   bool& sendChanges)
{
    if (!data.midiInput)
        return;
    const int count = std::min(data.midiInput->GetCount(), kMaxEvents);
    for (; next < count; ++next)
    {
        const MIDI::IConstMIDIEvent& midi = data.midiInput->GetItem(next);
        const double time = midi.GetTimeStamp() - start;
        // An event past this slice stays for a later call: with slices of 512, one at 600 is left
        // by the first and gets offset 88 in the second.
        if (!(time >= 0.0 && time < n))
            return;
        if (MIDI::IsSysEx(midi))
        {
            m_midiTarget.ReceiveEvent(midi);
            continue;
        }
        MIDI::CMIDIEvent local(midi);
        local.SetTimeStamp(time);
        const auto offset = static_cast<int32_t>(time);
        const int channel = MIDI::GetChannel(midi);
        Event event;
        const bool converted = VST3Utils::MIDIEventToVST3Event(local, event);
        if (converted && (event.type == Event::kNoteOnEvent || event.type == Event::kNoteOffEvent ||
                          event.type == Event::kPolyPressureEvent))
        {
            m_inputEvents.addEvent(event);
            continue;
        }
        switch (MIDI::GetMessageType(midi))
        {
        case MIDI::kControlChange:
            if (MIDI::GetControlNumber(midi) >= 0 && MIDI::GetControlValue(midi) >= 0)
                MapToParameter(channel, MIDI::GetControlNumber(midi), MIDI::GetControlValue(midi) / 127.0, offset,
                               sendChanges);
            break;
        case MIDI::kPitchWheel:
            // The wheel's -8192 to 8191 maps onto 0 to 1; the centre gives 8192 / 16383, just
            // above 0.5. The size test drops a message too short to hold a value.
            if (midi.GetSize() >= 3)
                MapToParameter(channel, kPitchBend, (MIDI::GetPitchWheelValue(midi) + 8192) / 16383.0, offset,
                               sendChanges);
            break;
        case MIDI::kChannelAfterTouch:
            if (MIDI::GetChannelAfterTouchValue(midi) >= 0)
                MapToParameter(channel, kAfterTouch, MIDI::GetChannelAfterTouchValue(midi) / 127.0, offset,
                               sendChanges);
            break;
        case MIDI::kProgramChange: {
            if (!m_controller || channel < 1 || channel > 16)
                break;
            const int p = m_programChangeParams[channel - 1];
            const int program = MIDI::GetProgramNumber(midi);
            // Looked up anew, as the plug-in may have changed its list since the constructor ran.
            // Program 64 of 127 steps becomes 64 / 127, about 0.504; a program above stepCount is
            // dropped.
            ParameterInfo info{};
            if (p < 0 || p >= m_controller->getParameterCount() || program < 0 ||
                m_controller->getParameterInfo(p, info) != kResultOk || !(info.flags & ParameterInfo::kIsProgramChange) ||
                info.stepCount <= 0 || program > info.stepCount)
                break;
            int32 index = 0;
            if (IParamValueQueue* queue = m_inputChanges->addParameterData(info.id, index))
            {
                queue->addPoint(offset, static_cast<double>(program) / info.stepCount, index);
                sendChanges = true;
            }
            break;
        }
        default:
            break;
        }
    }
}

// Moves offsets back to block time: offset 88 in the slice at 512 becomes 600. The list is cleared
// even without a target, or its events would come up again after the next slice.
void CVST3AudioProcessor::SendMIDIOutput(MIDI::IMIDITarget* target, int start)
{
    if (target)
        for (int32 i = 0; i < m_outputEvents.getEventCount(); ++i)
        {
            Event event;
            if (m_outputEvents.getEvent(i, event) != kResultOk)
                continue;
            const double time = static_cast<double>(event.sampleOffset) + start;
            if (event.type == Event::kDataEvent)
            {
                if (event.data.bytes && event.data.size > 0)
                    VST3Utils::SendDataEventBytes(event.data, time, *target);
                continue;
            }
            MIDI::CMIDIEvent midi;
            if (VST3Utils::VST3EventToMIDIEvent(event, midi))
            {
                midi.SetTimeStamp(time);
                target->ReceiveEvent(midi);
            }
        }
    m_outputEvents.Clear();
}

// Takes over the last point of each queue, the value the parameter ends the slice with; earlier
// points are skipped.
void CVST3AudioProcessor::ReadOutputChanges()
{
    for (int32 q = 0; q < m_outputChanges->getParameterCount(); ++q)
    {
        IParamValueQueue* queue = m_outputChanges->getParameterData(q);
        const int32 points = queue ? queue->getPointCount() : 0;
        if (points <= 0)
            continue;
        int32 offset = 0;
        double value = 0.0;
        if (queue->getPoint(points - 1, offset, value) != kResultOk)
            continue;
        const ParamID id = queue->getParameterId();
        const int index = m_params.FindIndex(id);
        if (index < 0 || !m_controller)
            continue;
        // The adapter wants the plain value. Reading the normalized one back from it, rather than
        // storing `value`, makes m_lastSent match what QueueParamChanges compares, even if the
        // conversions round.
        m_params.GetAdapter(index).SetValue(m_controller->normalizedParamToPlain(id, value));
        // The plug-in already has this value: it is not sent back.
        if (index < static_cast<int>(m_lastSent.size()))
            m_lastSent[static_cast<size_t>(index)] = m_params.GetNormalizedValue(index);
    }
    m_outputChanges->Clear();
}

// Queues parameter changes, handles bypass, chooses channel pointers, calls the plug-in slice by
// slice and copies back what was not written in place. Holding m_lock throughout keeps Setup from
// rebuilding the tables meanwhile.
void CVST3AudioProcessor::Process(const Plugin::AudioProcessorData& data)
{
    const CAudioThreadCalls audioThread;
    m_blockSeen = true;
    System::CScopedLock lock(m_lock);
    m_audioActive = true;
    m_processMode = data.offline ? kOffline : kRealtime;
    if (!m_processor)
        return;
    const int length = std::max(data.sampleCount, 0);
    const int latency = ReadLatency();

    // Done ahead of the bypass branch, so parameter changes reach a bypassed plug-in too.
    bool sendChanges = QueueParamChanges();

    // Without a bypass parameter the host does the bypass itself, through delay lines set to the
    // plug-in's latency so that switching does not shift the sound in time. With one, the plug-in
    // is called as usual and handles it.
    if (m_bypassParam < 0)
    {
        m_delayLines.SetDelay(latency);
        if (m_bypassed.load(std::memory_order_acquire))
        {
            m_delayLines.ProcessBypass(data);
            if (data.midiInput && data.midiOutput)
                data.midiOutput->ReceiveEvents(*data.midiInput);
            if (sendChanges)
            {
                FillContext(data.transport);
                FlushCall(m_context);
            }
            return;
        }
        m_delayLines.Write(data);
    }

    // Channel pointers: host streams in place where possible, else the
    // processor's own stream k (shared by input k and output k).
    const int inputStreams = data.inputs ? data.inputs->GetCount() : 0;
    // Inputs the host does not supply are silent, except that a single host stream feeds every
    // plug-in input.
    for (int k = 0; k < m_inputChannels; ++k)
    {
        DSP::CDynamicAudioStream& own = m_streams.GetVector()[k];
        const DSP::IAudioStream* source = nullptr;
        if (k < inputStreams)
        {
            source = &data.inputs->GetItem(k);
            if (UsableInPlace(source->GetBuffer(), *source, length))
            {
                m_blockPointers[0][static_cast<size_t>(k)] = const_cast<float*>(source->GetBuffer());
                continue;
            }
        }
        else if (inputStreams == 1)
            source = &data.inputs->GetItem(0);
        own.SetLength(length);
        float* samples = own.GetWriteBuffer();
        if (samples)
        {
            const int covered = source ? std::clamp(source->GetLength(), 0, length) : 0;
            std::fill(samples + covered, samples + length, 0.0f);
            if (covered > 0)
                DSP::CopyAudioStream(*source, own, covered);
            samples = own.GetWriteBuffer();
        }
        m_blockPointers[0][static_cast<size_t>(k)] = samples;
    }
    const int outputStreams = data.outputs ? data.outputs->GetCount() : 0;
    for (int k = 0; k < m_outputChannels; ++k)
    {
        if (k < outputStreams)
        {
            DSP::IAudioStream& target = data.outputs->GetItem(k);
            if (target.GetStride() == 1 && target.GetLength() >= length)
                if (float* buffer = target.GetWriteBuffer())
                {
                    m_blockPointers[1][static_cast<size_t>(k)] = buffer;
                    continue;
                }
        }
        // Shared with input k when that went through it: the plug-in then
        // processes the channel in place (same length, samples kept).
        DSP::CDynamicAudioStream& own = m_streams.GetVector()[k];
        own.SetLength(length);
        m_blockPointers[1][static_cast<size_t>(k)] = own.GetWriteBuffer();
    }

    // Never more per call than set-up announced.
    const int slice = m_maximumBlockSize > 0 ? m_maximumBlockSize : kDefaultBlockSize;
    FillContext(data.transport);
    m_data = ProcessData{};
    m_data.processMode = m_processMode;
    m_data.symbolicSampleSize = kSample32;
    m_data.numInputs = static_cast<int32>(m_blockBuses[0].size());
    m_data.inputs = m_blockBuses[0].data();
    m_data.numOutputs = static_cast<int32>(m_blockBuses[1].size());
    m_data.outputs = m_blockBuses[1].data();
    m_data.outputParameterChanges = m_outputChanges.get();
    m_data.inputEvents = &m_inputEvents;
    m_data.outputEvents = &m_outputEvents;
    m_data.processContext = &m_context;

    int nextEvent = 0;
    // An empty block still makes one call with no samples, so queued parameter changes are
    // delivered; the break below ends it.
    for (int start = 0; start < length || (start == 0 && length == 0); start += slice)
    {
        const int n = std::min(slice, length - start);
        ReadMIDI(data, start, n, nextEvent, sendChanges);
        m_data.numSamples = n;
        // Changes queued at the block's start go with the first slice; later slices send a list
        // only if ReadMIDI added to it.
        m_data.inputParameterChanges = sendChanges ? m_inputChanges.get() : nullptr;
        m_processor->process(m_data);
        m_inputEvents.Clear();
        if (sendChanges)
            m_inputChanges->Clear();
        sendChanges = false;
        m_midiTarget.EndProcess();
        SendMIDIOutput(data.midiOutput, start);
        ReadOutputChanges();
        // m_blockBuses points into these tables, so moving the entries on shows the plug-in the
        // next slice. A null entry stays null.
        for (float*& pointer : m_blockPointers[0])
            if (pointer)
                pointer += n;
        for (float*& pointer : m_blockPointers[1])
            if (pointer)
                pointer += n;
        AdvanceContext(n);
        if (length == 0)
            break;
    }

    // Streams are finished in order, so output 0 is complete before a mono plug-in's signal is
    // copied from it to the others.
    for (int u = 0; u < outputStreams; ++u)
    {
        DSP::IAudioStream& target = data.outputs->GetItem(u);
        if (u < m_outputChannels)
        {
            // Must match the test that chose the pointers above; if they differed, a copy could be
            // missed or could overwrite finished samples.
            const bool inPlace = target.GetStride() == 1 && target.GetLength() >= length && target.GetWriteBuffer();
            if (!inPlace)
                DSP::CopyAudioStream(m_streams.GetItem(u), target, std::min(length, target.GetLength()));
        }
        else if (m_outputChannels == 1)
            DSP::CopyAudioStream(data.outputs->GetItem(0), target, std::min(length, target.GetLength()));
        else
            DSP::CopyAudioStream(m_silence, target, std::min({length, target.GetLength(), m_silence.GetLength()}));
    }
    m_blockSeen = true;
}

void CVST3AudioProcessor::SetBypassed(bool bypassed)
{
    if (m_bypassed.exchange(bypassed) != bypassed)
        m_bypassChanged.Notify();
}

// m_settingBypass makes OnBypassParamChanged ignore the change made here to the plug-in's
// parameter. Listeners are told once, after the parameter has been set.
void CVST3AudioProcessor::SetBypass(bool bypass)
{
    m_settingBypass = true;
    const bool changed = m_bypassed.exchange(bypass) != bypass;
    if (m_bypassParam >= 0 && m_controller)
    {
        CVST3HostParamAdapter& adapter = m_params.GetAdapter(m_bypassParam);
        adapter.SetValue(bypass ? adapter.GetInfo().GetMax() : adapter.GetInfo().GetMin());
    }
    m_settingBypass = false;
    if (changed)
        m_bypassChanged.Notify();
}

void CVST3AudioProcessor::OnBypassParamChanged()
{
    if (m_settingBypass || m_bypassParam < 0 || !m_controller)
        return;
    const auto inside = EnterPlugin(m_gate);
    SetBypassed(m_controller->getParamNormalized(static_cast<ParamID>(m_params.GetParamID(m_bypassParam))) > 0.5);
}

void CVST3AudioProcessor::SetParamValue(int index, double value)
{
    if (index < 0 || index >= m_params.GetCount())
        return;
    m_params.GetAdapter(index).SetValueQuietly(value);
}

// Sends parameter changes while no audio runs. Blocks set m_blockSeen; once ticks without one add
// up to kIdleTimeoutMs, audio counts as stopped and this tick does the flushing that Process would
// do.
void CVST3AudioProcessor::IdleTick()
{
    if (!m_setupDone)
        return;
    if (m_blockSeen.exchange(false))
        m_idleTicks = 0;
    else if (m_audioActive)
    {
        ++m_idleTicks;
        if (m_idleTicks * kIdleTickMs >= kIdleTimeoutMs && m_lock.TryLock())
        {
            m_idleTicks = 0;
            m_audioActive = false;
            m_lock.Unlock();
        }
    }
    else
        m_idleTicks = 0;
    // Does not wait for the lock: its holder is busy with the processor, and a later tick can do
    // the flush.
    if (m_audioActive || !m_lock.TryLock())
        return;
    // m_audioActive is tested again under the lock, as a block may have started since the first
    // test.
    if (!m_audioActive && m_processor && QueueParamChanges())
    {
        ProcessContext context{};
        context.state = ProcessContext::kSystemTimeValid;
        context.sampleRate = m_sampleRate;
        context.systemTime = static_cast<int64>(static_cast<double>(mach_absolute_time()) * m_nanosecondsPerTick);
        FlushCall(context);
    }
    m_lock.Unlock();
}

// Hands a requested update to the main thread, with at most one command in flight. A request that
// finds one there may be dropped: RunUpdate clears the mark before it flushes, so that command's
// flush is still to come.
void CVST3AudioProcessor::UpdateTick()
{
    if (m_updateRequested.exchange(0) == 1 && m_updateInFlight.exchange(1) == 0)
        m_mainThread.InvokeAsync(&m_updateCommand, false);
}

void CVST3AudioProcessor::RunUpdate()
{
    // Cleared before the flush, so a request arriving during it queues another run instead of
    // being lost.
    m_updateInFlight.exchange(0);
    const auto inside = EnterPlugin(m_gate);
    m_params.FlushPendingValues();
}

} // namespace Orrin::Audio::VST3Host
