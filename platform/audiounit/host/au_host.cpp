/*
 * Drives one Audio Unit instance from the host side and records what the unit calls back. Opening
 * gives an instance and an event listener, and the setters then pass formats, callbacks and
 * parameters through the toolbox's property and parameter calls. A render makes the unit call back
 * into the static procs here, which recover the host or one of its inputs from the user-data
 * pointer. Those procs share the records, the inputs and the transport with the caller under
 * m_mutex, which is not held across calls into the unit. The output buffers, the workgroup and the
 * observer lie outside that mutex.
 */
#include "platform/audiounit/host/au_host.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/audiounit/stream_description.h"
#include "platform/workgroup/stand_in.h"

namespace StandIn {

AUHost::AUHost() = default;

// The unit and the listener hold `this` as callback data, so both have to be gone before the
// members are destroyed. The status of the close is dropped.
AUHost::~AUHost()
{
    Close();
}

OSStatus AUHost::Open(const AudioComponentDescription& description, AudioComponentFactoryFunction factory)
{
    return OpenComponent(AudioComponentRegister(&description, nullptr, 0x00010000, factory));
}

// Differs from Open only in how the component is registered: calls reach the unit through one
// entry routine instead of a factory's instance. Both end in OpenComponent.
OSStatus AUHost::OpenEntry(const AudioComponentDescription& description, ComponentRoutine entry)
{
    return OpenComponent(StandIn::AudioToolbox::RegisterComponentEntry(&description, 0x00010000, entry));
}

OSStatus AUHost::OpenComponent(AudioComponent component)
{
    // One instance per host: a second open without a Close in between is refused and leaves the
    // first instance untouched, although the component has been registered by then.
    if (m_unit)
        return kAudio_ParamError;
    const OSStatus status = AudioComponentInstanceNew(component, &m_unit);
    if (status != noErr)
        return status;
    // The listener exists before ListenToParameter can be called, which only adds event types to
    // it. The two nulls name no run loop and its mode, and the two zeros are the notification
    // interval and the value-change granularity.
    return AUEventListenerCreate(EventProc, this, nullptr, nullptr, 0, 0, &m_listener);
}

// Tears down in dependency order and may be called repeatedly, since each member is nulled once it
// is released. Records not yet taken survive a close.
OSStatus AUHost::Close()
{
    if (m_listener)
    {
        AUListenerDispose(m_listener);
        m_listener = nullptr;
    }
    // The host owns the observer it got from the unit in SetRenderWorkgroup. Nulling it lets a
    // later instance's observer be fetched afresh.
    delete m_observer;
    m_observer = nullptr;
    if (m_workgroup)
    {
        os_release(m_workgroup);
        m_workgroup = nullptr;
    }
    if (!m_unit)
        return noErr;
    // The status of the uninitialize is ignored, so an instance that was never initialized is
    // still disposed of. Only the disposal's status is returned.
    AudioUnitUninitialize(m_unit);
    const OSStatus status = AudioComponentInstanceDispose(m_unit);
    m_unit = nullptr;
    // The unit holds raw pointers to these inputs as render-callback data, so they are freed only
    // after the instance is disposed of.
    m_inputs.clear();
    return status;
}

OSStatus AUHost::SetFormat(AudioUnitScope scope, AudioUnitElement element, Float64 sampleRate, UInt32 channels,
                         bool interleaved)
{
    const AudioStreamBasicDescription format = AUSDK::MakeFloat32Format(sampleRate, channels, interleaved);
    return AudioUnitSetProperty(m_unit, kAudioUnitProperty_StreamFormat, scope, element, &format, sizeof(format));
}

OSStatus AUHost::SetMaximumFramesPerSlice(UInt32 frames)
{
    return AudioUnitSetProperty(m_unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                &frames, sizeof(frames));
}

OSStatus AUHost::Initialize()
{
    return AudioUnitInitialize(m_unit);
}

OSStatus AUHost::Uninitialize()
{
    return AudioUnitUninitialize(m_unit);
}

OSStatus AUHost::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value, AudioUnitScope scope,
                            AudioUnitElement element)
{
    return AudioUnitSetParameter(m_unit, id, scope, element, value, 0);
}

OSStatus AUHost::GetParameter(AudioUnitParameterID id, AudioUnitParameterValue& outValue, AudioUnitScope scope,
                            AudioUnitElement element)
{
    return AudioUnitGetParameter(m_unit, id, scope, element, &outValue);
}

// Finds or creates the bus's input, refills it under the lock, then points the unit at it. The
// pull count and the scratch samples of an existing input are kept; only the channels and the read
// position start over.
OSStatus AUHost::SetInput(AudioUnitElement bus, std::vector<std::vector<Float32>> channels)
{
    // One input per bus, fed anew: a host that sets the input before every
    // block holds one block's samples, not every block's.
    Input* input = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& existing : m_inputs)
            if (existing->bus == bus)
                input = existing.get();
        if (!input)
        {
            // Held by pointer, so that the address handed to the unit stays valid when a further
            // bus makes the vector reallocate.
            m_inputs.push_back(std::make_unique<Input>());
            input = m_inputs.back().get();
            input->host = this;
            input->bus = bus;
        }
        input->channels = std::move(channels);
        input->position = 0;
    }
    // The lock is released by now: a unit that reports the property change from within this call
    // enters PropertyProc, which takes the same non-recursive mutex.
    const AURenderCallbackStruct callback{InputProc, input};
    return AudioUnitSetProperty(m_unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, bus, &callback,
                                sizeof(callback));
}

// Counts pulls since the bus first got an input, across later SetInput calls. A bus without an
// input gives 0, and Close resets the counts by dropping the inputs.
int AUHost::GetInputPullCount(AudioUnitElement bus) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& input : m_inputs)
        if (input->bus == bus)
            return input->pulls;
    return 0;
}

OSStatus AUHost::InputProc(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                         AudioBufferList* ioData)
{
    auto& input = *static_cast<Input*>(refCon);
    // A pull without a buffer list is refused before it is counted and does not move the read
    // position.
    if (!ioData)
        return kAudio_ParamError;
    std::lock_guard<std::mutex> lock(input.host->m_mutex);
    ++input.pulls;
    AudioBuffer* buffers = ioData->mBuffers;
    // The scratch size is settled before any pointer into it is handed out, because growing the
    // vector moves its storage. Two mono buffers of 512 frames need 1024 samples.
    UInt32 totalChannels = 0;
    for (UInt32 b = 0; b < ioData->mNumberBuffers; ++b)
        totalChannels += buffers[b].mNumberChannels;
    // Buffers of the host's own, for a unit that offers none.
    input.samples.resize(std::max<size_t>(input.samples.size(), static_cast<size_t>(frames) * totalChannels));
    // Numbers the source channels across all buffers: two mono buffers take channels 0 and 1, and
    // so does one interleaved stereo buffer.
    UInt32 channel = 0;
    size_t offset = 0;
    for (UInt32 b = 0; b < ioData->mNumberBuffers; ++b)
    {
        AudioBuffer& buffer = buffers[b];
        const UInt32 stride = buffer.mNumberChannels;
        if (!buffer.mData)
            buffer.mData = input.samples.data() + offset;
        // Advances for buffers the unit supplied too, so each buffer has its own region: with two
        // mono buffers of 512 frames, the second region starts at sample 512.
        offset += static_cast<size_t>(frames) * stride;
        buffer.mDataByteSize = static_cast<UInt32>(frames * stride * sizeof(Float32));
        auto* samples = static_cast<Float32*>(buffer.mData);
        for (UInt32 c = 0; c < stride; ++c, ++channel)
            for (UInt32 frame = 0; frame < frames; ++frame)
            {
                // With the position at 512, frame 3 reads source sample 515, and for the second
                // channel of an interleaved stereo buffer it lands at index 3 * 2 + 1 = 7. Missing
                // channels and samples past the end become silence.
                const size_t at = input.position + frame;
                const bool present = channel < input.channels.size() && at < input.channels[channel].size();
                samples[frame * stride + c] = present ? input.channels[channel][at] : 0.0f;
            }
    }
    input.position += frames;
    return noErr;
}

OSStatus AUHost::InstallHostCallbacks(const Transport& transport)
{
    // The answers are in place before the unit learns of the callbacks, as it may call them at
    // once. The `has` flags are read only here; a later SetTransport changes the answers but not
    // which callbacks are installed.
    SetTransport(transport);
    HostCallbackInfo callbacks{};
    callbacks.hostUserData = this;
    callbacks.beatAndTempoProc = transport.hasBeatAndTempo ? BeatAndTempoProc : nullptr;
    callbacks.musicalTimeLocationProc = transport.hasMusicalTime ? MusicalTimeProc : nullptr;
    callbacks.transportStateProc = transport.hasTransportState ? TransportStateProc : nullptr;
    return AudioUnitSetProperty(m_unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &callbacks,
                                sizeof(callbacks));
}

void AUHost::SetTransport(const Transport& transport)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transport = transport;
}

AUHost::TransportCalls AUHost::GetTransportCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_transportCalls;
}

// Counts the call before looking at the status, so refused calls are counted as well. Null output
// pointers mark values the unit does not want and are skipped; the other two transport callbacks
// follow the same pattern.
OSStatus AUHost::BeatAndTempoProc(void* userData, Float64* beat, Float64* tempo)
{
    auto& host = *static_cast<AUHost*>(userData);
    std::lock_guard<std::mutex> lock(host.m_mutex);
    ++host.m_transportCalls.beatAndTempo;
    const Transport& t = host.m_transport;
    if (t.beatAndTempoStatus != noErr)
        return t.beatAndTempoStatus;
    if (beat)
        *beat = t.beat;
    if (tempo)
        *tempo = t.tempo;
    return noErr;
}

OSStatus AUHost::MusicalTimeProc(void* userData, UInt32* sampleOffsetToNextBeat, Float32* numerator,
                               UInt32* denominator, Float64* measureDownBeat)
{
    auto& host = *static_cast<AUHost*>(userData);
    std::lock_guard<std::mutex> lock(host.m_mutex);
    ++host.m_transportCalls.musicalTime;
    const Transport& t = host.m_transport;
    if (t.musicalTimeStatus != noErr)
        return t.musicalTimeStatus;
    if (sampleOffsetToNextBeat)
        *sampleOffsetToNextBeat = t.sampleOffsetToNextBeat;
    if (numerator)
        *numerator = t.numerator;
    if (denominator)
        *denominator = t.denominator;
    if (measureDownBeat)
        *measureDownBeat = t.measureDownBeat;
    return noErr;
}

OSStatus AUHost::TransportStateProc(void* userData, Boolean* playing, Boolean* stateChanged, Float64* samplePosition,
                                  Boolean* cycling, Float64* cycleStartBeat, Float64* cycleEndBeat)
{
    auto& host = *static_cast<AUHost*>(userData);
    std::lock_guard<std::mutex> lock(host.m_mutex);
    ++host.m_transportCalls.transportState;
    const Transport& t = host.m_transport;
    if (t.transportStateStatus != noErr)
        return t.transportStateStatus;
    if (playing)
        *playing = t.playing;
    if (stateChanged)
        *stateChanged = t.stateChanged;
    if (samplePosition)
        *samplePosition = t.samplePosition;
    if (cycling)
        *cycling = t.cycling;
    if (cycleStartBeat)
        *cycleStartBeat = t.cycleStartBeat;
    if (cycleEndBeat)
        *cycleEndBeat = t.cycleEndBeat;
    return noErr;
}

OSStatus AUHost::InstallMIDIOutput()
{
    const AUMIDIOutputCallbackStruct callback{MIDIOutputProc, this};
    return AudioUnitSetProperty(m_unit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0, &callback,
                                sizeof(callback));
}

// Turns each packet of the list into a record of its own, all with the time stamp and output
// number of the call.
OSStatus AUHost::MIDIOutputProc(void* userData, const AudioTimeStamp* timeStamp, UInt32 outputNumber,
                              const MIDIPacketList* packets)
{
    if (!timeStamp || !packets)
        return kAudio_ParamError;
    auto& host = *static_cast<AUHost*>(userData);
    std::lock_guard<std::mutex> lock(host.m_mutex);
    const MIDIPacket* packet = packets->packet;
    for (UInt32 i = 0; i < packets->numPackets; ++i, packet = MIDIPacketNext(packet))
    {
        // Packets vary in length, so the bytes are addressed from the packet's start and bounded
        // by its length field. They are copied because the records outlive the call.
        const Byte* data = reinterpret_cast<const Byte*>(packet) + offsetof(MIDIPacket, data);
        host.m_midiOutput.push_back(
            {timeStamp->mSampleTime, outputNumber, packet->timeStamp, std::vector<Byte>(data, data + packet->length)});
    }
    return noErr;
}

std::vector<AUHost::MIDIOutput> AUHost::TakeMIDIOutput()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Moves the records out and leaves an empty vector in one locked step, so a packet arriving
    // meanwhile lands either in this result or in the next one.
    return std::exchange(m_midiOutput, {});
}

OSStatus AUHost::ListenToProperty(AudioUnitPropertyID id)
{
    return AudioUnitAddPropertyListener(m_unit, id, PropertyProc, this);
}

void AUHost::PropertyProc(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope scope,
                        AudioUnitElement element)
{
    auto& host = *static_cast<AUHost*>(refCon);
    std::lock_guard<std::mutex> lock(host.m_mutex);
    host.m_propertyChanges.push_back({id, scope, element});
}

std::vector<AUHost::PropertyChange> AUHost::TakePropertyChanges()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_propertyChanges, {});
}

OSStatus AUHost::ListenToParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element)
{
    if (!m_listener)
        return kAudio_ParamError;
    // Each event type is registered separately for the same parameter; the first failure ends the
    // loop and is returned.
    for (AudioUnitEventType type : {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
                                    kAudioUnitEvent_EndParameterChangeGesture})
    {
        AudioUnitEvent event{};
        event.mEventType = type;
        event.mArgument.mParameter = AudioUnitParameter{m_unit, id, scope, element};
        const OSStatus status = AUEventListenerAddEventType(m_listener, nullptr, &event);
        if (status != noErr)
            return status;
    }
    return noErr;
}

void AUHost::EventProc(void* refCon, void*, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value)
{
    auto& host = *static_cast<AUHost*>(refCon);
    std::lock_guard<std::mutex> lock(host.m_mutex);
    // Reading the parameter member of the argument is valid because ListenToParameter registers
    // parameter events only.
    host.m_parameterEvents.push_back({event->mEventType, event->mArgument.mParameter.mParameterID, value});
}

std::vector<AUHost::ParameterEvent> AUHost::TakeParameterEvents()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_parameterEvents, {});
}

OSStatus AUHost::InstallRenderNotify()
{
    return AudioUnitAddRenderNotify(m_unit, RenderNotifyProc, this);
}

// The unit calls this before and after each render, so one render usually leaves two records, told
// apart by the pre-render and post-render bits in their flags.
OSStatus AUHost::RenderNotifyProc(void* refCon, AudioUnitRenderActionFlags* ioActionFlags,
                                const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames, AudioBufferList*)
{
    auto& host = *static_cast<AUHost*>(refCon);
    std::lock_guard<std::mutex> lock(host.m_mutex);
    host.m_renderNotifications.push_back({*ioActionFlags, bus, frames, timeStamp->mSampleTime});
    return noErr;
}

std::vector<AUHost::RenderNotification> AUHost::TakeRenderNotifications()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_renderNotifications, {});
}

OSStatus AUHost::SendMIDI(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame)
{
    return MusicDeviceMIDIEvent(m_unit, status, data1, data2, offsetSampleFrame);
}

OSStatus AUHost::SendSysEx(const std::vector<UInt8>& bytes)
{
    return MusicDeviceSysEx(m_unit, bytes.data(), static_cast<UInt32>(bytes.size()));
}

OSStatus AUHost::Render(UInt32 frames, Float64 sampleTime, UInt32 bus, bool intoUnitBuffers)
{
    AudioTimeStamp timeStamp{};
    timeStamp.mSampleTime = sampleTime;
    timeStamp.mFlags = kAudioTimeStampSampleTimeValid;
    return Render(frames, timeStamp, bus, intoUnitBuffers);
}

// Asks the unit for the bus's current format, builds a matching buffer list, renders, and copies
// the result into one vector per channel. If the format query fails, the previous output and flags
// stay as they were.
OSStatus AUHost::Render(UInt32 frames, const AudioTimeStamp& timeStamp, UInt32 bus, bool intoUnitBuffers)
{
    // Comes before the render call so that the thread's workgroup is set, and the observer told,
    // by the time the unit processes.
    JoinRenderWorkgroup();
    AudioStreamBasicDescription format{};
    UInt32 size = sizeof(format);
    OSStatus status =
        AudioUnitGetProperty(m_unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, bus, &format, &size);
    if (status != noErr)
        return status;
    const bool interleaved = (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0;
    const UInt32 channels = format.mChannelsPerFrame;
    // Stereo gives one buffer of two channels when interleaved and two buffers of one channel
    // otherwise.
    const UInt32 buffers = interleaved ? 1 : channels;
    const UInt32 perBuffer = interleaved ? channels : 1;

    // The list is variable in length, so it lives in raw storage of maximal alignment. With 8-byte
    // pointers and a 16-byte max_align_t, two buffers give (8 + 3 * 16) / 16 + 1 = 4 elements, or
    // 64 bytes, where the list itself takes 40.
    m_outputList.assign((offsetof(AudioBufferList, mBuffers) + (buffers + 1) * sizeof(AudioBuffer)) /
                                sizeof(std::max_align_t) +
                            1,
                        std::max_align_t{});
    auto* list = reinterpret_cast<AudioBufferList*>(m_outputList.data());
    m_outputSamples.assign(static_cast<size_t>(frames) * channels, 0.0f);
    list->mNumberBuffers = buffers;
    AudioBuffer* entries = list->mBuffers;
    // Null data pointers ask the unit to supply its own buffers, and it writes their addresses
    // into these entries. Otherwise buffer b starts b * frames * perBuffer samples into the host's
    // block.
    for (UInt32 b = 0; b < buffers; ++b)
        entries[b] = {perBuffer, static_cast<UInt32>(frames * perBuffer * sizeof(Float32)),
                      intoUnitBuffers ? nullptr : m_outputSamples.data() + static_cast<size_t>(b) * frames * perBuffer};

    m_renderFlags = 0;
    status = AudioUnitRender(m_unit, &m_renderFlags, &timeStamp, bus, frames, list);
    // Sized in place: a render allocates nothing once the blocks have been
    // this long, so that tests can count the unit's own allocations.
    m_output.resize(channels);
    // Cleared before the status is checked, so a failed render leaves silence of the right shape
    // instead of the previous block.
    for (std::vector<Float32>& channel : m_output)
        channel.assign(frames, 0.0f);
    if (status != noErr)
        return status;
    // Reads through the entries, not the host's block, since the unit may have replaced the
    // pointers. The second bound keeps to the entries built above whatever count the unit leaves,
    // and a null buffer leaves its channels silent.
    for (UInt32 b = 0; b < list->mNumberBuffers && b < buffers; ++b)
    {
        const auto* samples = static_cast<const Float32*>(entries[b].mData);
        if (!samples)
            continue;
        // When interleaved, b is 0 and c picks the channel; otherwise c is 0 and b picks it.
        for (UInt32 c = 0; c < perBuffer; ++c)
            for (UInt32 frame = 0; frame < frames; ++frame)
                m_output[b * perBuffer + c][frame] = samples[frame * perBuffer + c];
    }
    return noErr;
}

OSStatus AUHost::SaveState(CFPropertyListRef& outState)
{
    UInt32 size = sizeof(outState);
    // Cleared first, so the caller holds null if the unit fails without writing a state.
    outState = nullptr;
    return AudioUnitGetProperty(m_unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &outState, &size);
}

OSStatus AUHost::RestoreState(CFPropertyListRef state)
{
    return AudioUnitSetProperty(m_unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                sizeof(state));
}

void AUHost::SetRenderWorkgroup(os_workgroup_t workgroup)
{
    // Retains the new workgroup before releasing the old one, so that setting the same one again
    // cannot drop its last reference.
    if (workgroup)
        os_retain(workgroup);
    if (m_workgroup)
        os_release(m_workgroup);
    m_workgroup = workgroup;
    // Fetched once per instance and then kept. A unit without this property leaves it null and is
    // asked again at the next call.
    if (!m_observer)
    {
        UInt32 size = sizeof(m_observer);
        if (AudioUnitGetProperty(m_unit, kAudioUnitProperty_RenderContextObserver, kAudioUnitScope_Global, 0,
                                 &m_observer, &size) != noErr)
            m_observer = nullptr;
    }
}

void AUHost::JoinRenderWorkgroup()
{
    // The slot belongs to the thread, so the observer is told when the workgroup changes or a new
    // thread renders, not at every block. With no workgroup on either side, the two nulls match
    // and nothing happens.
    if (_os_tsd_get_direct(kOSWorkgroupThreadSlot) == m_workgroup)
        return;
    // Set before the observer runs, so that it finds the thread already in the workgroup it is
    // told about. A null workgroup is passed on in the same way.
    StandIn::Workgroup::SetCurrentThreadWorkgroup(m_workgroup);
    if (m_observer && *m_observer)
    {
        AURenderContext context{};
        context.workgroup = m_workgroup;
        (*m_observer)(&context);
    }
}

} // namespace StandIn
