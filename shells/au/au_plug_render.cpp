// The audio road of an instance: the host's render call binds every channel
// the filter sees to a stream over the host's buffers (interleaved channels
// through the stride), the zero sample or a scratch buffer, runs the block
// through the internals' bypass manager, and sends what leaves the block:
// MIDI, output parameters and the latency.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "audio/dsp/audio_stream_functions.h"
#include "audio/dsp/process_info_utils.h"
#include "audio/midi/sort_events_by_time.h"
#include "shells/au/au_midi_target.h"
#include "shells/au/au_plug.h"
#include "shells/au/au_transport_info.h"

namespace OrrinExt::AUPlugin {

namespace Utils = Orrin::Audio::DSP::ProcessInfoUtils;
using Orrin::Audio::DSP::CAudioStream;
using Orrin::Audio::DSP::CAudioStreams;
using Orrin::Audio::MIDI::CMIDIEvent;

namespace {

// An amplitude of 1e-10 is 200 dB below full scale. ProcessPiece compares the inputs with it to
// choose between ProcessSilence and Process.
constexpr float kSilenceThreshold = 1e-10f;

// Whether a host buffer holds every frame of its channels; one that is
// shorter is taken as a buffer without data rather than read or written past
// its end.
bool HoldsFrames(const AudioBuffer& buffer, UInt32 frames)
{
    // The product is taken in 64 bits so that a large frame count cannot wrap to a small size. 512
    // frames of 2 interleaved channels need 512 * 2 * 4 = 4096 bytes.
    return buffer.mData && static_cast<UInt64>(buffer.mDataByteSize) >=
                               static_cast<UInt64>(frames) * buffer.mNumberChannels * sizeof(Float32);
}

// Binds streams [next, end) to the channels of a buffer list, in order; a
// buffer without data leaves its channels to `unbound`. Returns where it
// stopped.
template <typename Unbound>
size_t BindBufferList(const AudioBufferList& list, UInt32 frames, std::vector<CAudioStream>& streams, size_t next,
                      size_t end, bool silent, Unbound unbound)
{
    // The list may run out before `end`, so callers bind the streams from the returned index on
    // themselves.
    for (UInt32 b = 0; b < list.mNumberBuffers && next < end; ++b)
    {
        const AudioBuffer& buffer = list.mBuffers[b];
        const auto channels = static_cast<int32_t>(buffer.mNumberChannels);
        const bool holds = HoldsFrames(buffer, frames);
        for (int32_t c = 0; c < channels && next < end; ++c, ++next)
        {
            // Channel `c` starts `c` samples in and steps by the channel count: in a stereo
            // interleaved buffer channel 1 reads samples 1, 3, 5 and so on. A buffer with one
            // channel gives offset 0 and stride 1.
            if (holds)
                streams[next].Bind(static_cast<float*>(buffer.mData), static_cast<int32_t>(frames), c, channels,
                                   silent);
            else
                unbound(next);
        }
    }
    return next;
}

} // namespace

OSStatus CAUPlug::RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp, UInt32 bus,
                            UInt32 frames)
{
    // EndProcessing below belongs to a BeginProcessing that succeeded, so the refused path returns
    // before reaching it. The host sees noErr and a silent block.
    if (!m_internals.BeginProcessing())
    {
        SkipBusyBlock(ioActionFlags, timeStamp, bus, frames);
        return noErr;
    }
    OSStatus status = noErr;
    try
    {
        // The host calls once per output bus, but one cycle renders all of them: the first call
        // with a new time stamp does the work, and later calls with the same stamp just finish
        // their own bus. `m_cycleSkipped` carries the outcome across those calls, so a bus asked
        // for after a skipped cycle is silenced too, even though BeginProcessing has succeeded by
        // then.
        if (NeedsToRender(timeStamp))
        {
            m_cycleSkipped = false;
            m_renderTimeStamp = timeStamp;
            m_renderFlags = ioActionFlags;
            RenderCycle(bus, frames);
        }
        if (m_cycleSkipped)
            SilenceBus(ioActionFlags, bus);
        else
            FinishRenderedBus(ioActionFlags, bus);
    }
    catch (...)
    {
        // Turning the exception into a status here lets control fall through to EndProcessing,
        // which must run after a failed render as well.
        status = StatusOfCurrentException();
    }
    m_internals.EndProcessing(static_cast<int>(frames));
    return status;
}

void CAUPlug::RenderCycle(UInt32 bus, UInt32 frames)
{
    const auto length = static_cast<int32_t>(frames);
    if (GetComponentDescription().componentType == kAudioUnitType_MIDIProcessor)
    {
        // A MIDI processor has no audio to read: its inputs are one zero
        // value for the whole block.
        for (CAudioStream& stream : m_inputStreams)
            stream.Bind(&m_zeroSample, length, 0, 0, true);
        for (size_t i = 0; i < m_outputStreams.size(); ++i)
            m_outputStreams[i].Bind(m_outputScratch[i].data(), length, 0, 1, false);
        ProcessBlock(frames);
        return;
    }

    // The order matters: the inputs must be pulled before the output can take over their buffers,
    // and the outputs must be bound after that, because the takeover changes where the output's
    // samples lie. The copy in PassInputThrough comes last.
    BindInputs(frames);
    TakeInputBuffersForOutput(bus, frames);
    BindOutputs(bus, frames);
    ProcessBlock(frames);
    PassInputThrough();
}

void CAUPlug::BindInputs(UInt32 frames)
{
    const auto length = static_cast<int32_t>(frames);
    const auto toZero = [this, length](size_t index) { m_inputStreams[index].Bind(&m_zeroSample, length, 0, 0, true); };

    const Orrin::Audio::DSP::IIOConfiguration& current = Filter().GetCurrentIOConfiguration();
    const auto buses =
        std::min(static_cast<UInt32>(std::max(Utils::GetInputsCount(current), 0)), Inputs().GetNumberOfElements());
    // Tells TakeInputBuffersForOutput whether a pull has already succeeded in this cycle, so that
    // it does not pull the input a second time.
    m_inputPulled = false;
    size_t next = 0;
    for (UInt32 b = 0; b < buses && next < m_inputStreams.size(); ++b)
    {
        // The configuration fixes which streams belong to a bus, whatever the host delivers. With
        // buses of 2 and 1 channels, bus 0 owns streams 0 and 1 and bus 1 owns stream 2; if bus 0
        // brings one channel, stream 1 reads zero and bus 1 still starts at stream 2.
        const size_t end = std::min(
            next + static_cast<size_t>(std::max(Utils::GetInputBusChannelsCount(current, static_cast<int32_t>(b)), 0)),
            m_inputStreams.size());
        AUInputElement* input = GetInput(b);
        if (input->IsActive())
        {
            AudioUnitRenderActionFlags flags = 0;
            if (input->PullInput(flags, m_renderTimeStamp, b, frames) == noErr)
            {
                m_inputPulled = true;
                next = BindBufferList(input->GetBufferList(), frames, m_inputStreams, next, end,
                                      (flags & kAudioUnitRenderAction_OutputIsSilence) != 0, toZero);
            }
        }
        for (; next < end; ++next)
            toZero(next);
    }
    // Streams beyond the last usable bus must be bound as well, or they would keep pointing at
    // buffers of an earlier block.
    for (; next < m_inputStreams.size(); ++next)
        toZero(next);
}

bool CAUPlug::TakeInputBuffersForOutput(UInt32 bus, UInt32 frames)
{
    // In-place work needs one bus on either side, equal stream counts and an output free to use a
    // buffer list other than the host's. Otherwise the output list stays as it is and BindOutputs
    // uses that.
    if (Inputs().GetNumberOfElements() != 1 || Outputs().GetNumberOfElements() != 1 || !ProcessesInPlace() ||
        bus != 0 || m_inputStreams.size() != m_outputStreams.size() || !GetOutput(0)->WillAllocateBuffer())
        return false;
    AUInputElement* input = GetInput(0);
    // BindInputs pulls nothing when the configuration names no input bus. Pulling here still
    // brings the input's audio to the output in that case.
    if (!m_inputPulled)
    {
        AudioUnitRenderActionFlags flags = 0;
        if (!input->IsActive() || input->PullInput(flags, m_renderTimeStamp, 0, frames) != noErr)
            return false;
        m_inputPulled = true;
    }
    // The output must be able to hold the block where the input lies.
    const AudioBufferList& list = input->GetBufferList();
    for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
        if (!HoldsFrames(list.mBuffers[b], frames))
            return false;
    // From here on input and output share the same memory, which PassInputThrough recognises by
    // equal data pointers. A failure is thrown as an OSStatus for RenderBus to turn into its
    // result.
    const OSStatus status = GetOutput(0)->SetBufferList(list);
    if (status != noErr)
        throw status;
    return true;
}

void CAUPlug::BindOutputs(UInt32 bus, UInt32 frames)
{
    const auto length = static_cast<int32_t>(frames);
    const auto toScratch = [this, length](size_t index) {
        m_outputStreams[index].Bind(m_outputScratch[index].data(), length, 0, 1, false);
    };

    const Orrin::Audio::DSP::IIOConfiguration& current = Filter().GetCurrentIOConfiguration();
    const auto buses =
        std::min(static_cast<UInt32>(std::max(Utils::GetOutputsCount(current), 0)), Outputs().GetNumberOfElements());
    size_t next = 0;
    for (UInt32 b = 0; b < buses && next < m_outputStreams.size(); ++b)
    {
        const size_t end = std::min(next + static_cast<size_t>(std::max(
                                               Utils::GetOutputBusChannelsCount(current, static_cast<int32_t>(b)), 0)),
                                    m_outputStreams.size());
        AUOutputElement* output = GetOutput(b);
        // The bus being asked for is used as it stands. The others get their buffers here, because
        // this cycle fills them too and their own render calls will just finish what it left
        // there. A bus that cannot allocate its own buffer fails the whole cycle.
        if (b != bus)
        {
            if (!output->WillAllocateBuffer())
                throw static_cast<OSStatus>(kAudioUnitErr_InvalidPropertyValue);
            output->PrepareBuffer(frames);
        }
        next = BindBufferList(output->GetBufferList(), frames, m_outputStreams, next, end, false, toScratch);
        for (; next < end; ++next)
            toScratch(next);
    }
    for (; next < m_outputStreams.size(); ++next)
        toScratch(next);
}

void CAUPlug::PassInputThrough()
{
    // Applies just to a filter configured without outputs: nothing has written to the output then,
    // so the first input's audio is copied across.
    if (Filter().GetCurrentIOConfiguration().GetOutputs().GetCount() != 0 || Inputs().GetNumberOfElements() == 0 ||
        Outputs().GetNumberOfElements() == 0 || !GetInput(0)->IsActive())
        return;
    const AudioBufferList& from = GetInput(0)->GetBufferList();
    AudioBufferList& to = GetOutput(0)->GetBufferList();
    if (from.mNumberBuffers == 0)
        return;
    for (UInt32 b = 0; b < to.mNumberBuffers; ++b)
    {
        // When the output has more buffers than the input, the last input buffer is repeated: one
        // mono input buffer feeds both buffers of a non-interleaved stereo output, since min(1, 0)
        // is 0.
        const AudioBuffer& source = from.mBuffers[std::min(b, from.mNumberBuffers - 1)];
        AudioBuffer& destination = to.mBuffers[b];
        // Equal pointers mean the output already took the input's buffers. Differing channel
        // counts mean a different interleaving, where a plain byte copy would put samples in the
        // wrong channels.
        if (!source.mData || !destination.mData || source.mData == destination.mData ||
            source.mNumberChannels != destination.mNumberChannels)
            continue;
        std::memcpy(destination.mData, source.mData, std::min(source.mDataByteSize, destination.mDataByteSize));
    }
}

void CAUPlug::FinishRenderedBus(AudioUnitRenderActionFlags& ioActionFlags, UInt32 bus)
{
    const Orrin::Audio::DSP::IIOConfiguration& current = Filter().GetCurrentIOConfiguration();
    AudioBufferList& list = GetOutput(bus)->GetBufferList();
    const auto configuredBuses = static_cast<UInt32>(std::max(Utils::GetOutputsCount(current), 0));
    // Three cases: a bus the filter fills loses the silence flag and has its surplus channels
    // zeroed; a bus beyond the configured ones is cleared and flagged silent; with no outputs
    // configured at all, buffers and flag are left alone, so that what PassInputThrough copied
    // survives.
    if (bus < configuredBuses)
    {
        ioActionFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
        // Channels the configuration does not fill stay silent.
        const auto channels = static_cast<UInt32>(
            std::max(Utils::GetOutputBusChannelsCount(current, static_cast<int32_t>(bus)), 0));
        UInt32 channel = 0;
        for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
        {
            AudioBuffer& buffer = list.mBuffers[b];
            const UInt32 interleaved = buffer.mNumberChannels;
            if (!buffer.mData || interleaved == 0)
            {
                // The count moves on over a buffer without data, so the channels of later buffers
                // keep their right numbers.
                channel += interleaved;
                continue;
            }
            auto* samples = static_cast<float*>(buffer.mData);
            // The frame count comes from the buffer's size: 4096 bytes with 2 interleaved channels
            // hold 4096 / 8 = 512 frames. With 2 configured channels in a buffer of 4, the loop
            // below zeroes samples f * 4 + 2 and f * 4 + 3.
            const UInt32 frames = buffer.mDataByteSize / static_cast<UInt32>(sizeof(float) * interleaved);
            for (UInt32 c = 0; c < interleaved; ++c, ++channel)
                if (channel >= channels)
                    for (UInt32 f = 0; f < frames; ++f)
                        samples[f * interleaved + c] = 0.0f;
        }
    }
    else if (current.GetOutputs().GetCount() > 0)
    {
        for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
            if (list.mBuffers[b].mData)
                std::memset(list.mBuffers[b].mData, 0, list.mBuffers[b].mDataByteSize);
        ioActionFlags |= kAudioUnitRenderAction_OutputIsSilence;
    }
}

void CAUPlug::ProcessBlock(UInt32 frames)
{
    // Buffered events join those the host has sent since the last block before the list is clamped
    // and sorted, so that both kinds end up in one time order. ShowPieceMIDIInput depends on that
    // order.
    TakeBufferedMIDIInput(frames);
    ArrangeBlockMIDIInput(frames);
    TakeScheduledParameterEvents();
    // Without scheduled parameter events the block runs in one go. An empty block also goes this
    // way, because the loop in ProcessPieces would make no piece of it and the work done after
    // processing would be left out.
    if (m_parameterSchedule.IsEmpty() || frames == 0)
        ProcessPiece(0, frames, frames);
    else
    {
        // A filter that works on a thread of its own is handed the block
        // once, not each of its pieces.
        m_cutBlockFrames = frames;
        m_cutBlockException = nullptr;
        Filter().RunBlockWork(m_processPiecesCommand);
        // ShowPieceMIDIInput narrowed the view to the last piece; it is widened again for later
        // blocks that are not cut. The view and the schedule's clock are both put right before a
        // stored exception is thrown on.
        m_blockMIDIInputView.Set(&m_blockMIDIInput);
        m_parameterSchedule.Advance(frames);
        if (m_cutBlockException)
            std::rethrow_exception(std::exchange(m_cutBlockException, nullptr));
    }

    m_blockMIDIInput.SetCount(0);
    SendParameterMIDI();

    m_tail.store(Filter().GetTailSize(), std::memory_order_relaxed);
    UpdateLatency(m_internals.GetBypassManager().GetLatency());
}

// A set-up, a reset or the idle timer's upkeep holds the plug-in: the block
// is silence rather than a wait. The host's events are still taken and set in
// their order, and the schedule's clock moves on, so nothing lands late once
// blocks render again. MIDI stays buffered, in its order, for the start of the
// next block: ahead of that block's own, so no note-off comes before its
// note-on.
void CAUPlug::SkipBusyBlock(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp, UInt32 bus,
                            UInt32 frames)
{
    // Entered once per cycle, so that several output buses do not advance the schedule several
    // times for one block.
    if (NeedsToRender(timeStamp))
    {
        m_cycleSkipped = true;
        m_renderTimeStamp = timeStamp;
        ArrangeBlockMIDIInput(frames);
        // Stamps are zeroed after the sort, since the order could not be recovered later: events
        // at 40 and 10 are first put in the order 10, 40 and then both become 0.
        for (int i = 0; i < m_blockMIDIInput.GetCount(); ++i)
            m_blockMIDIInput[i].SetTimeStamp(0.0);
        TakeScheduledParameterEvents();
        if (!m_parameterSchedule.IsEmpty())
        {
            // Walks the pieces as ProcessPieces does but renders nothing, so the parameters still
            // arrive at the values scheduled within this block.
            for (UInt32 from = 0; from < frames;)
            {
                const UInt32 to = m_parameterSchedule.PieceEnd(from, frames);
                SetScheduledValues(from, to);
                from = to;
            }
            m_parameterSchedule.Advance(frames);
        }
    }
    SilenceBus(ioActionFlags, bus);
}

void CAUPlug::SilenceBus(AudioUnitRenderActionFlags& ioActionFlags, UInt32 bus)
{
    AudioBufferList& list = GetOutput(bus)->GetBufferList();
    for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
        if (list.mBuffers[b].mData)
            std::memset(list.mBuffers[b].mData, 0, list.mBuffers[b].mDataByteSize);
    ioActionFlags |= kAudioUnitRenderAction_OutputIsSilence;
}

void CAUPlug::SetScheduledValues(UInt32 from, UInt32 to)
{
    m_parameterSchedule.ForEachValueAt(from, to,
                                       [this](AudioUnitScope scope, AudioUnitElement element, AudioUnitParameterID id,
                                              AudioUnitParameterValue value) {
                                           SetScheduledParameter(id, scope, element, value);
                                       });
}

void CAUPlug::TakeScheduledParameterEvents()
{
    const auto stale = [this](AudioUnitScope scope, AudioUnitElement, AudioUnitParameterID id, uint32_t serial) {
        return SetSerial(scope, id) != serial;
    };
    // An event is stale once the serial kept for its parameter differs from the one it carries.
    // Stale events leave the schedule before the queue is drained, which makes room for new ones.
    m_parameterSchedule.DropStale(stale);
    m_parameterEventQueue.Drain([this, &stale](const CAUParameterEventQueue::Item& item) {
        // The stale test comes before the room test, so an outdated event is consumed even when
        // the schedule is full. A current event that finds no room answers false and is not added.
        if (stale(item.event.scope, item.event.element, item.event.parameter, item.serial))
            return true;
        if (!m_parameterSchedule.HasRoomFor(1))
            return false;
        m_parameterSchedule.Add(item.event, item.serial);
        return true;
    });
}

void CAUPlug::ProcessPieces()
{
    const UInt32 frames = m_cutBlockFrames;
    try
    {
        // Pieces are half-open and follow one another: if PieceEnd answers 128 and then 512, a
        // block of 512 frames runs as [0, 128) and [128, 512). PieceEnd has to answer more than
        // `from` for the loop to go on. Values are set before the piece that uses them is
        // processed.
        m_pieceMIDIInputTaken = 0;
        for (UInt32 from = 0; from < frames;)
        {
            const UInt32 to = m_parameterSchedule.PieceEnd(from, frames);
            SetScheduledValues(from, to);
            ShowPieceMIDIInput(from, to, frames);
            ProcessPiece(from, to, frames);
            from = to;
        }
    }
    catch (...)
    {
        // This may run on the filter's own thread, where a throw could not reach RenderBus.
        // ProcessBlock throws the stored exception again on the render thread.
        m_cutBlockException = std::current_exception();
    }
}

void CAUPlug::ProcessPiece(UInt32 from, UInt32 to, UInt32 frames)
{
    const auto length = static_cast<int32_t>(to - from);

    // The plug-in's own "Bypass" parameter wins over the host's property.
    const bool bypassed = Globals()->GetParameter(0) > 0.5f || ShouldBypassEffect();
    // Either switch alone turns bypass on. Both are read again for each piece, after ProcessPieces
    // has set the values scheduled for it.
    Orrin::Audio::DSP::CFilterBypassManager& bypass = m_internals.GetBypassManager();
    bypass.SetBypass(bypassed);

    CAudioStreams inputs(static_cast<int32_t>(m_inputStreams.size()),
                         PieceStreams(m_inputStreams, m_pieceInputStreams, from, to, frames), false);
    CAudioStreams outputs(static_cast<int32_t>(m_outputStreams.size()),
                          PieceStreams(m_outputStreams, m_pieceOutputStreams, from, to, frames), false);
    const bool silent = Orrin::Audio::DSP::AreStreamsSilent(inputs, kSilenceThreshold);

    AudioTimeStamp pieceTime = m_renderTimeStamp;
    // Moves the time stamp to the start of the piece: with a block at sample 48000, a piece from
    // 128 gets 48128. Stamps in `midiOutput` count from there, just as the MIDI input was made
    // relative to the piece.
    pieceTime.mSampleTime += from;
    CAUTransportInfo transport(GetHostCallbackInfo(), GetOutput(0)->GetStreamFormat().mSampleRate, pieceTime, from);
    CAUMIDITarget midiOutput(m_midiOutputCallback, pieceTime.mSampleTime);

    Orrin::Audio::DSP::FilterProcessData data;
    data.inputs = &inputs;
    data.outputs = &outputs;
    data.frames = length;
    data.propertiesVariations = m_internals.UpdateInputs(length);
    data.midiInput = &m_blockMIDIInputView;
    data.midiOutput = &midiOutput;
    data.bufferedMIDITarget = &m_internals.GetMIDIOutputBuffer();
    data.transport = &transport;
    data.hostValue = m_internals.GetCpuMeterSwitch();
    data.offline = m_offline.load(std::memory_order_relaxed);

    // A filter without inputs, such as an instrument, must go to Process, whatever the silence
    // test answers for an empty set of streams.
    if (inputs.GetCount() > 0 && silent)
        bypass.ProcessSilence(data);
    else
        bypass.Process(data);

    // The trigger and gesture countdowns advance here, by every piece.
    m_internals.AfterBlock(length);
    m_internals.ApplyPropertyChanges();
    m_internals.SyncInternalDSPState();

    Orrin::Audio::DSP::IOutputDataSync& sync = m_internals.GetActiveOutputDataSync();
    if (sync.IsDue())
    {
        sync.Reset();
        Filter().ComputeOutputData();
        PublishOutputParameters();
        // A publication that did not succeed is remembered and tried again with the following
        // pieces, without computing the output data anew.
        m_publicationRetry = !m_internals.PublishOutputs(false);
    }
    else if (m_publicationRetry)
        m_publicationRetry = !m_internals.PublishOutputs(false);
}

CAudioStream* CAUPlug::PieceStreams(std::vector<CAudioStream>& block, std::vector<CAudioStream>& piece, UInt32 from,
                                    UInt32 to, UInt32 frames)
{
    // An uncut block uses its own streams directly. Otherwise `piece` is filled, and it must hold
    // at least as many streams as `block`.
    if (from == 0 && to == frames)
        return block.data();
    const auto length = static_cast<int32_t>(to - from);
    for (size_t i = 0; i < block.size(); ++i)
    {
        const CAudioStream& stream = block[i];
        // The stride is 0 for a single value (the zero sample).
        float* first = const_cast<float*>(stream.GetBuffer());
        // An offset in frames becomes one in samples through the stride: frame 128 of a stereo
        // interleaved channel lies 256 samples on, while the zero sample, with stride 0, stays
        // where it is.
        if (first)
            first += static_cast<std::ptrdiff_t>(from) * stream.GetStride();
        piece[i].Bind(first, length, 0, stream.GetStride(), stream.IsSilent());
    }
    return piece.data();
}

void CAUPlug::ShowPieceMIDIInput(UInt32 from, UInt32 to, UInt32 frames)
{
    const int count = m_blockMIDIInput.GetCount();
    const int first = m_pieceMIDIInputTaken;
    // The last piece takes whatever events remain, so none is left behind. Earlier pieces stop at
    // the first event at or past `to`, which works because the list is sorted.
    int end = to < frames ? first : count;
    while (end < count && m_blockMIDIInput[end].GetTimeStamp() < to)
        ++end;
    // Stamps become relative to the piece: an event at 200 in a piece starting at 128 is shown at
    // 72. Each event is shifted once, since the next piece starts at `end`.
    for (int i = first; i < end; ++i)
        m_blockMIDIInput[i].SetTimeStamp(m_blockMIDIInput[i].GetTimeStamp() - from);
    m_blockMIDIInputView.Set(&m_blockMIDIInput, first, end - first);
    m_pieceMIDIInputTaken = end;
}

void CAUPlug::TakeBufferedMIDIInput(UInt32 frames)
{
    Orrin::Audio::MIDI::CBufferMIDITarget& buffer = m_internals.GetMIDIOutputBuffer();
    if (buffer.GetCount() == 0)
        return;
    const double blockLength = static_cast<double>(frames);
    buffer.Sort(blockLength);
    const Orrin::Audio::MIDI::IConstMIDIEvents& events = buffer.GetEvents();
    const int count = events.GetCount();
    Orrin::Audio::Plugin::MIDICCMessageValues lastControlChange{};
    bool controlChange = false;
    for (int i = 0; i < count; ++i)
    {
        const Orrin::Audio::MIDI::IConstMIDIEvent& event = events.GetItem(i);
        Orrin::Audio::Plugin::MIDICCMessageValues values{};
        if (m_internals.HandleMIDIInput(event, values))
        {
            lastControlChange = values;
            controlChange = true;
        }
        m_blockMIDIInput.Add(CMIDIEvent(event));
    }
    // `events` refers to the buffer's own contents, so the buffer is flushed after the loop has
    // copied them. Of several control changes in one block, just the last is recorded.
    buffer.Sort(-1);
    buffer.SortAndFlush(blockLength);
    if (controlChange)
        m_internals.GetMIDIController().GetLastCCMessage().Set(lastControlChange, true);
}

void CAUPlug::ArrangeBlockMIDIInput(UInt32 frames)
{
    const int count = m_blockMIDIInput.GetCount();
    if (count == 0)
        return;
    // An event the host stamped past the block plays on its last frame.
    const double last = frames > 0 ? static_cast<double>(frames - 1) : 0.0;
    // In a block of 512 frames a stamp of 600 becomes 511. With no frames at all, later stamps
    // become 0.
    for (int i = 0; i < count; ++i)
        if (m_blockMIDIInput[i].GetTimeStamp() > last)
            m_blockMIDIInput[i].SetTimeStamp(last);
    Orrin::Audio::MIDI::SortEventsByTime(m_blockMIDIInput.GetItems(), count);
}

void CAUPlug::PublishOutputParameters()
{
    const auto& values = Filter().GetOutputParamsValues();
    const auto& settings = m_internals.GetMIDIController().GetOutputCCSettings();
    // The two counts may differ, so the shorter one bounds the loop.
    const int count = std::min(m_outputAdapters.GetCount(), values.GetCount());
    for (int i = 0; i < count; ++i)
    {
        CAUParamAdapter& adapter = m_outputAdapters.GetAdapter(i);
        const double value = values.GetValue(i);
        if (i < settings.GetCount() && settings.GetItem(i).IsAutomationEnabled())
        {
            // The host records automated outputs as a gesture.
            adapter.BeginCapture();
            adapter.SetValue(value);
            adapter.EndCapture();
        }
        else
            adapter.PublishValue(value);
        // No event is made while the host has set no MIDI callback.
        if (m_midiOutputCallback.midiOutputCallback && m_internals.MakeOutputParamCCEvent(i, m_midiOutEvent))
            SendMIDI(m_midiOutEvent);
    }
}

void CAUPlug::SendParameterMIDI()
{
    if (!m_midiOutputCallback.midiOutputCallback)
        return;
    // One parameter may yield several events: `k` counts up until MakeInputParamCCEvent answers
    // false.
    const auto sendPending = [this](int index) {
        for (int k = 0; m_internals.MakeInputParamCCEvent(index, m_midiOutEvent, k); ++k)
            SendMIDI(m_midiOutEvent);
    };
    const int inputs = m_inputAdapters.GetCount();
    if (m_internals.IsMIDIOutForInputParamsEnabled())
        for (int i = 0; i < inputs; ++i)
            sendPending(i);
    // Covers at most the first three input parameters, and does so even when MIDI output for input
    // parameters is switched off.
    if (m_internals.IsMIDIOutForPresetChangeEnabled())
        for (int i = 0; i < std::min(inputs, 3); ++i)
            sendPending(i);
}

void CAUPlug::SendMIDI(const Orrin::Audio::MIDI::IConstMIDIEvent& event)
{
    CAUMIDITarget target(m_midiOutputCallback, m_renderTimeStamp.mSampleTime);
    // Works on a copy, so the caller's event keeps its stamp. The copy goes out at the first
    // sample of the whole block, also when a later piece caused it.
    CMIDIEvent atBlockStart(event);
    atBlockStart.SetTimeStamp(0.0);
    target.ReceiveEvent(atBlockStart);
}

void CAUPlug::UpdateLatency(int32_t latency)
{
    // The exchange stores the new value and yields the old one in a single step, so the host is
    // notified just when the latency has really changed.
    if (m_latency.exchange(latency, std::memory_order_relaxed) != latency)
        PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
}

OSStatus CAUPlug::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 inStartFrame)
{
    // Events gather here until the next block consumes them; the limit keeps the list bounded if
    // blocks do not come.
    if (m_blockMIDIInput.GetCount() >= kBlockMIDIInputLimit)
        return kAudio_MemFullError;
    AUMIDIEffectBase::HandleMidiEvent(status, channel, data1, data2, inStartFrame);
    m_midiInEvent.SetSize(3);
    // Joins the message kind and the channel into one status byte: 0x90 on channel 2 gives 0x92.
    m_midiInEvent.GetData()[0] = static_cast<uint8_t>((status & 0xF0) | (channel & 0x0F));
    m_midiInEvent.GetData()[1] = data1;
    m_midiInEvent.GetData()[2] = data2;
    m_midiInEvent.SetTimeStamp(static_cast<double>(inStartFrame));
    m_blockMIDIInput.Add(m_midiInEvent);

    Orrin::Audio::Plugin::MIDICCMessageValues values{};
    if (m_internals.HandleMIDIInput(m_midiInEvent, values))
        m_internals.GetMIDIController().GetLastCCMessage().Set(values, false);
    return noErr;
}

OSStatus CAUPlug::HandleSysEx(const UInt8* data, UInt32 length)
{
    if (!data)
        return noErr;
    // A message that does not fit whole is refused whole: a part of one
    // would reach the script as another message.
    const int first = m_blockMIDIInput.GetCount();
    // Rounds up to whole events of 4 bytes: 10 bytes give (10 + 3) / 4 = 3 events, the last
    // holding 2 bytes and 2 zeros. The sum is made in 64 bits so that it cannot wrap. Below,
    // max(..., 0) keeps a negative remainder from turning into a huge unsigned limit.
    const UInt64 chunks = (static_cast<UInt64>(length) + 3) / 4;
    if (chunks > static_cast<UInt64>(std::max(kBlockMIDIInputLimit - first, 0)))
        return kAudio_MemFullError;
    CMIDIEvent event;
    event.SetSize(4);
    event.SetTimeStamp(0.0);
    // Grown once for the whole message.
    m_blockMIDIInput.SetCount(first + static_cast<int>(chunks), event);
    for (UInt32 offset = 0; offset < length; offset += 4)
    {
        const UInt32 chunk = std::min<UInt32>(4, length - offset);
        uint8_t* bytes = m_blockMIDIInput[first + static_cast<int>(offset / 4)].GetData();
        std::memcpy(bytes, data + offset, chunk);
        std::memset(bytes + chunk, 0, 4 - chunk);
    }
    return noErr;
}

void CAUPlug::RefreshLatencyAndOutputs()
{
    // Brings the tail, latency and output values up to date without rendering. Values are
    // published plainly here, with no gesture and no MIDI.
    m_tail.store(Filter().GetTailSize(), std::memory_order_relaxed);
    UpdateLatency(Filter().GetLatency());
    const auto& values = Filter().GetOutputParamsValues();
    const int count = std::min(m_outputAdapters.GetCount(), values.GetCount());
    for (int i = 0; i < count; ++i)
        m_outputAdapters.GetAdapter(i).PublishValue(values.GetValue(i));
}

void CAUPlug::FollowBypass()
{
    const bool bypassed = m_inputAdapters.GetAdapter(0).GetValue() > 0.5;
    // Returning when nothing changed avoids a needless notification. As in ProcessPiece, a value
    // of exactly 0.5 counts as not bypassed.
    if (bypassed == IsBypassEffect())
        return;
    AUMIDIEffectBase::SetBypassEffect(bypassed);
    PropertyChanged(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0);
}

} // namespace OrrinExt::AUPlugin
