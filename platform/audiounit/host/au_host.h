// A host for Audio Units, for tests and command-line hosts: it opens one
// instance of a component (through its factory or an older entry), sets
// formats and the maximum frames per slice, installs the host's render,
// musical-position and MIDI output callbacks, listens to properties,
// parameter events and render notifications, sends MIDI through the music
// device call, renders, saves and restores the class-info state, and gives
// its render thread a workgroup.
//
// Everything the unit calls back is recorded; the Take operations hand the
// records over and forget them. Render may run on another thread than the
// rest (one render at a time).
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/audiounit/au_event_listener.h"
#include "platform/audiounit/audio_toolbox.h"
#include "platform/audiounit/stand_in.h"

namespace StandIn {

class AUHost
{
public:
    // What the musical-position callbacks answer. A callback whose `has` flag
    // is off is not installed; a status other than noErr is answered without
    // filling anything.
    struct Transport
    {
        bool hasBeatAndTempo = true;
        bool hasMusicalTime = true;
        bool hasTransportState = true;
        OSStatus beatAndTempoStatus = noErr;
        OSStatus musicalTimeStatus = noErr;
        OSStatus transportStateStatus = noErr;
        Float64 beat = 0;
        Float64 tempo = 120;
        UInt32 sampleOffsetToNextBeat = 0;
        Float32 numerator = 4;
        UInt32 denominator = 4;
        Float64 measureDownBeat = 0;
        bool playing = false;
        bool stateChanged = false;
        Float64 samplePosition = 0;
        bool cycling = false;
        Float64 cycleStartBeat = 0;
        Float64 cycleEndBeat = 0;
    };
    struct TransportCalls
    {
        int beatAndTempo = 0;
        int musicalTime = 0;
        int transportState = 0;
    };
    struct PropertyChange
    {
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        AudioUnitElement element;
    };
    struct ParameterEvent
    {
        AudioUnitEventType type;
        AudioUnitParameterID id;
        AudioUnitParameterValue value;
    };
    struct RenderNotification
    {
        AudioUnitRenderActionFlags flags;
        UInt32 bus;
        UInt32 frames;
        Float64 sampleTime;
    };
    // One packet of a packet list the unit sent.
    struct MIDIOutput
    {
        Float64 sampleTime;
        UInt32 outputNumber;
        MIDITimeStamp packetTime;
        std::vector<Byte> bytes;
    };

    AUHost();
    AUHost(const AUHost&) = delete;
    AUHost& operator=(const AUHost&) = delete;
    // Closes the instance.
    ~AUHost();

    // Registers the component and opens one instance of it; the open's status.
    OSStatus Open(const AudioComponentDescription& description, AudioComponentFactoryFunction factory);
    OSStatus OpenEntry(const AudioComponentDescription& description, ComponentRoutine entry);
    template <typename Instance>
    OSStatus OpenEntry(const AudioComponentDescription& description, OSStatus (*entry)(ComponentParameters*, Instance*))
    {
        return OpenEntry(description, reinterpret_cast<ComponentRoutine>(entry));
    }
    // Uninitializes and disposes of the instance; noErr when none is open.
    OSStatus Close();
    AudioUnit GetUnit() const { return m_unit; }

    OSStatus SetFormat(AudioUnitScope scope, AudioUnitElement element, Float64 sampleRate, UInt32 channels,
                       bool interleaved);
    OSStatus SetMaximumFramesPerSlice(UInt32 frames);
    OSStatus Initialize();
    OSStatus Uninitialize();
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value,
                          AudioUnitScope scope = kAudioUnitScope_Global, AudioUnitElement element = 0);
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitParameterValue& outValue,
                          AudioUnitScope scope = kAudioUnitScope_Global, AudioUnitElement element = 0);

    // Feeds the input bus through the host's render callback: every pull takes
    // the next frames of `channels` (one vector per channel, zeros past their
    // end), in the buffers the unit offers or in the host's own when it offers
    // none, interleaved as the pulled buffers are.
    OSStatus SetInput(AudioUnitElement bus, std::vector<std::vector<Float32>> channels);
    int GetInputPullCount(AudioUnitElement bus) const;

    // Installs the musical-position callbacks, which answer from `transport`.
    OSStatus InstallHostCallbacks(const Transport& transport);
    void SetTransport(const Transport& transport);
    TransportCalls GetTransportCalls() const;

    OSStatus InstallMIDIOutput();
    std::vector<MIDIOutput> TakeMIDIOutput();
    OSStatus ListenToProperty(AudioUnitPropertyID id);
    std::vector<PropertyChange> TakePropertyChanges();
    // Value changes and the begin and end of gestures of the parameter.
    OSStatus ListenToParameter(AudioUnitParameterID id, AudioUnitScope scope = kAudioUnitScope_Global,
                               AudioUnitElement element = 0);
    std::vector<ParameterEvent> TakeParameterEvents();
    OSStatus InstallRenderNotify();
    std::vector<RenderNotification> TakeRenderNotifications();

    OSStatus SendMIDI(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame = 0);
    OSStatus SendSysEx(const std::vector<UInt8>& bytes);

    // Renders output bus `bus`: into buffers of the host's, or with null
    // buffers into the unit's own.
    OSStatus Render(UInt32 frames, const AudioTimeStamp& timeStamp, UInt32 bus = 0, bool intoUnitBuffers = false);
    // The same at a sample time (the only valid field of the time stamp).
    OSStatus Render(UInt32 frames, Float64 sampleTime, UInt32 bus = 0, bool intoUnitBuffers = false);
    // The last render's output, one vector per channel, and its flags.
    const std::vector<std::vector<Float32>>& GetOutput() const { return m_output; }
    AudioUnitRenderActionFlags GetRenderFlags() const { return m_renderFlags; }

    // The class-info state, for the caller to release.
    OSStatus SaveState(CFPropertyListRef& outState);
    OSStatus RestoreState(CFPropertyListRef state);

    // From the next render on, the rendering thread is in `workgroup` (the
    // thread's workgroup slot is set) and the unit's render-context observer,
    // when it has one, is told on that thread. Null renders without one.
    void SetRenderWorkgroup(os_workgroup_t workgroup);

private:
    struct Input
    {
        AUHost* host = nullptr;
        AudioUnitElement bus = 0;
        std::vector<std::vector<Float32>> channels;
        size_t position = 0;
        std::vector<Float32> samples;
        int pulls = 0;
    };

    static OSStatus InputProc(void* refCon, AudioUnitRenderActionFlags* ioActionFlags,
                              const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames, AudioBufferList* ioData);
    static OSStatus RenderNotifyProc(void* refCon, AudioUnitRenderActionFlags* ioActionFlags,
                                     const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                                     AudioBufferList* ioData);
    static void PropertyProc(void* refCon, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                             AudioUnitElement element);
    static void EventProc(void* refCon, void* object, const AudioUnitEvent* event, UInt64 hostTime,
                          AudioUnitParameterValue value);
    static OSStatus MIDIOutputProc(void* userData, const AudioTimeStamp* timeStamp, UInt32 outputNumber,
                                   const MIDIPacketList* packets);
    static OSStatus BeatAndTempoProc(void* userData, Float64* beat, Float64* tempo);
    static OSStatus MusicalTimeProc(void* userData, UInt32* sampleOffsetToNextBeat, Float32* numerator,
                                    UInt32* denominator, Float64* measureDownBeat);
    static OSStatus TransportStateProc(void* userData, Boolean* playing, Boolean* stateChanged,
                                       Float64* samplePosition, Boolean* cycling, Float64* cycleStartBeat,
                                       Float64* cycleEndBeat);

    OSStatus OpenComponent(AudioComponent component);
    void JoinRenderWorkgroup();

    AudioUnit m_unit = nullptr;
    AUEventListenerRef m_listener = nullptr;
    std::vector<std::unique_ptr<Input>> m_inputs;

    mutable std::mutex m_mutex; // guards the records and the transport
    Transport m_transport;
    TransportCalls m_transportCalls;
    std::vector<PropertyChange> m_propertyChanges;
    std::vector<ParameterEvent> m_parameterEvents;
    std::vector<RenderNotification> m_renderNotifications;
    std::vector<MIDIOutput> m_midiOutput;

    std::vector<std::max_align_t> m_outputList;
    std::vector<Float32> m_outputSamples;
    std::vector<std::vector<Float32>> m_output;
    AudioUnitRenderActionFlags m_renderFlags = 0;

    os_workgroup_t m_workgroup = nullptr;
    AURenderContextObserver m_observer = nullptr;
};

} // namespace StandIn
