// A small gain unit written on the SDK stand-in classes, the way a plug-in
// module writes its unit: one global parameter (the gain, id 0), a render
// that pulls input 0 and scales it into output 0, MIDI handlers that record
// what arrives and echo note events to the host's MIDI output, a
// render-context observer that records the render thread's workgroup, and
// switches that make its construction fail in each way.
#pragma once

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/audiounit/au_event_listener.h"
#include "platform/audiounit/sdk/au_midi_effect_base.h"
#include "platform/audiounit/sdk/au_plugin_dispatch.h"

namespace GainTest {

inline constexpr AudioUnitParameterID kGain = 0;
inline constexpr OSType kSubtype = MakeFourCharCode("gain");
inline constexpr OSType kManufacturer = MakeFourCharCode("Test");

// Only the type varies between tests, and it decides which lookup Factory picks. The two trailing
// fields, flags and mask, stay zero.
inline AudioComponentDescription Description(OSType type)
{
    return {type, kSubtype, kManufacturer, 0, 0};
}

// Chosen through Record::failure before a unit is opened. The constructor acts on four of the
// values, while PostConstructor passes through it and is thrown one step later.
enum class Failure
{
    None,
    Status,       // throws -10877
    SDKException, // throws AUException(-10868)
    BadAlloc,
    Other,
    PostConstructor, // the post-constructor throws -10875
};

// One event as HandleMidiEvent received it, with the channel already split from the status.
struct MIDIEventRecord
{
    UInt8 status;
    UInt8 channel;
    UInt8 data1;
    UInt8 data2;
    UInt32 frame;
};

// What the units did, shared by all instances; Reset before each test.
struct Record
{
    // The function-local static is initialized once even if two threads arrive together, which the
    // concurrent-open test relies on.
    static Record& Get()
    {
        static Record record;
        return record;
    }

    // The counters are cleared one by one before the lock is taken, so this is not a single step;
    // call it only while no unit is being opened or rendering.
    void Reset()
    {
        failure = Failure::None;
        constructing = 0;
        maxConstructing = 0;
        constructed = 0;
        destroyed = 0;
        renderBusCalls = 0;
        std::lock_guard<std::mutex> lock(mutex);
        midiEvents.clear();
        sysEx.clear();
        observedWorkgroups.clear();
        threadWorkgroups.clear();
        tempos.clear();
    }

    // Read by the constructor and again by PostConstructor, so it has to stay unchanged until the
    // open has returned.
    std::atomic<Failure> failure{Failure::None};
    std::atomic<int> constructing{0};
    // The highest number of constructors seen running at once; 1 means that no two overlapped.
    std::atomic<int> maxConstructing{0};
    std::atomic<int> constructed{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> renderBusCalls{0};

    // Guards the vectors below and also each unit's queue of pending MIDI events.
    std::mutex mutex;
    std::vector<MIDIEventRecord> midiEvents;
    std::vector<std::vector<UInt8>> sysEx;
    // The observer appends to this list and to threadWorkgroups together, so equal indexes
    // describe the same call.
    std::vector<os_workgroup_t> observedWorkgroups;
    std::vector<void*> threadWorkgroups;
    std::vector<Float64> tempos;
};

class GainUnit : public AUMIDIEffectBase
{
public:
    // Measures the overlap first, then fails if asked to, and only then builds the elements and
    // sets the gain to 1.
    explicit GainUnit(AudioComponentInstance instance) : AUMIDIEffectBase(instance)
    {
        Record& record = Record::Get();
        const int inside = ++record.constructing;
        int seen = record.maxConstructing.load();
        // Raises the maximum without ever lowering it. With inside 2 and seen 1 it tries to store
        // 2; if another thread stored 2 first, the failed exchange reloads seen and the loop ends.
        while (inside > seen && !record.maxConstructing.compare_exchange_weak(seen, inside))
        {
        }
        // Gives another thread's open the chance to overlap, were the open
        // lock missing.
        std::this_thread::yield();
        // Must come before the switch, because a throw would otherwise leave the count raised for
        // later opens.
        --record.constructing;
        switch (record.failure.load())
        {
        case Failure::Status:
            throw OSStatus{kAudioUnitErr_InvalidElement};
        case Failure::SDKException:
            throw AUException(kAudioUnitErr_FormatNotSupported);
        case Failure::BadAlloc:
            throw std::bad_alloc();
        case Failure::Other:
            throw std::runtime_error("other");
        default:
            break;
        }
        // The elements are created first, as the next lines set up the global one.
        CreateElements();
        Globals()->UseIndexedParameters(1);
        Globals()->SetParameter(kGain, 1.0f);
        // The last step, so a constructor that throws is not counted and the total can be matched
        // against destroyed.
        ++record.constructed;
    }

    ~GainUnit() override { ++Record::Get().destroyed; }

    // Runs on a fully constructed unit, so after a throw here the unit still has to be destroyed
    // by whoever opened it.
    void PostConstructor() override
    {
        AUMIDIEffectBase::PostConstructor();
        if (Record::Get().failure == Failure::PostConstructor)
            throw OSStatus{kAudioUnitErr_FailedInitialization};
    }

    OSStatus Version() override { return 0x00010203; }

    // Two factory presets: "Half" (gain 0.5) and "Unity" (gain 1).
    OSStatus GetPresets(CFArrayRef* outData) const override
    {
        // Without an output pointer the call only confirms that presets exist.
        if (!outData)
            return noErr;
        // Null callbacks make the array store bare pointers without retaining them. The entries
        // point into m_presets and are valid only while this unit lives; the array itself passes
        // to the caller.
        CFMutableArrayRef presets = CFArrayCreateMutable(kCFAllocatorDefault, 2, nullptr);
        for (const AUPreset& preset : m_presets)
            CFArrayAppendValue(presets, &preset);
        *outData = presets;
        return noErr;
    }

    OSStatus NewFactoryPresetSet(const AUPreset& preset) override
    {
        // The number is used as an index into the two presets, so it has to be 0 or 1.
        if (preset.presetNumber < 0 || preset.presetNumber >= 2)
            return kAudioUnitErr_InvalidPropertyValue;
        Globals()->SetParameter(kGain, preset.presetNumber == 0 ? 0.5f : 1.0f);
        SetAFactoryPresetAsCurrent(m_presets[preset.presetNumber]);
        return noErr;
    }

    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override
    {
        if (scope != kAudioUnitScope_Global || id != kGain)
            return kAudioUnitErr_InvalidParameter;
        std::strcpy(info.name, "Gain");
        info.maxValue = 2;
        info.defaultValue = 1;
        info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
        return noErr;
    }

    // Answers two global properties itself, ignoring the element, and leaves the rest to the base
    // class. The MIDI callback can be set by the host, while the observer can only be read.
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, bool& outWritable) override
    {
        if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_MIDIOutputCallback)
        {
            outDataSize = sizeof(AUMIDIOutputCallbackStruct);
            outWritable = true;
            return noErr;
        }
        if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_RenderContextObserver)
        {
            outDataSize = sizeof(AURenderContextObserver);
            outWritable = false;
            return noErr;
        }
        return AUMIDIEffectBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
    }

    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override
    {
        if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_RenderContextObserver)
        {
            // Each read creates a new observer and hands over its pointer; the unit keeps no
            // reference to it. The lambda captures nothing and writes to the shared record, so it
            // doesn't depend on this unit staying alive.
            AURenderContextObserver observer = new AURenderContextObserverFunction([](const AURenderContext* context) {
                Record& record = Record::Get();
                std::lock_guard<std::mutex> lock(record.mutex);
                record.observedWorkgroups.push_back(context ? context->workgroup : nullptr);
                // Reads the slot of the thread that runs the observer, which shows whether that
                // thread had already been given its workgroup.
                record.threadWorkgroups.push_back(_os_tsd_get_direct(kOSWorkgroupThreadSlot));
            });
            std::memcpy(outData, &observer, sizeof(observer));
            return noErr;
        }
        return AUMIDIEffectBase::GetProperty(id, scope, element, outData);
    }

    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* inData,
                         UInt32 inDataSize) override
    {
        if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_MIDIOutputCallback)
        {
            // The size must match exactly, because the whole struct is copied. The host's own
            // struct isn't needed after the call.
            if (inDataSize != sizeof(m_midiOutput))
                return kAudioUnitErr_InvalidParameter;
            std::memcpy(&m_midiOutput, inData, sizeof(m_midiOutput));
            return noErr;
        }
        return AUMIDIEffectBase::SetProperty(id, scope, element, inData, inDataSize);
    }

    // Pulls the input, scales it into the output and then sends the queued MIDI. If the pull
    // fails, its status is returned before any MIDI goes out, and the events stay queued for a
    // later render.
    OSStatus RenderBus(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 bus,
                       UInt32 frames) override
    {
        // Counted before the bus check, so refused calls are included.
        ++Record::Get().renderBusCalls;
        if (bus != 0)
            return kAudioUnitErr_InvalidElement;
        AskTempo();
        AUInputElement* input = GetInput(0);
        const OSStatus status = input->PullInput(flags, timeStamp, 0, frames);
        if (status != noErr)
            return status;
        // Read once per call, so a single gain applies to all frames of this render.
        const Float32 gain = Globals()->GetParameter(kGain);
        const AudioBufferList& in = input->GetBufferList();
        AudioBufferList& out = GetOutput(0)->GetBufferList();
        const AudioBuffer* from = in.mBuffers;
        AudioBuffer* to = out.mBuffers;
        // Stops at the smaller buffer count, so neither list is indexed past its end.
        for (UInt32 b = 0; b < in.mNumberBuffers && b < out.mNumberBuffers; ++b)
        {
            const auto* source = static_cast<const Float32*>(from[b].mData);
            auto* destination = static_cast<Float32*>(to[b].mData);
            // Counts samples, not frames, which covers interleaved buffers too: 4 frames of 2
            // channels are 8 samples.
            for (UInt32 i = 0; i < frames * from[b].mNumberChannels; ++i)
                destination[i] = source[i] * gain;
        }
        SendPendingMIDI(timeStamp);
        return noErr;
    }

    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 frame) override
    {
        Record& record = Record::Get();
        std::lock_guard<std::mutex> lock(record.mutex);
        record.midiEvents.push_back({status, channel, data1, data2, frame});
        // Staying within the reserved capacity avoids an allocation here. When the queue is full,
        // the event is still recorded but not echoed. Status and channel are joined again for
        // sending, so 0x90 and 1 become 0x91.
        if (m_pending.size() < m_pending.capacity())
            m_pending.push_back({static_cast<UInt8>(status | channel), data1, data2, frame});
        return noErr;
    }

    OSStatus HandleSysEx(const UInt8* data, UInt32 length) override
    {
        Record& record = Record::Get();
        std::lock_guard<std::mutex> lock(record.mutex);
        // Copies the bytes, so the record doesn't depend on the caller's buffer.
        record.sysEx.emplace_back(data, data + length);
        return noErr;
    }

private:
    // An event waiting for the next render, with its channel merged into the status byte and its
    // frame relative to the start of that render.
    struct Pending
    {
        UInt8 status;
        UInt8 data1;
        UInt8 data2;
        UInt32 frame;
    };

    void AskTempo()
    {
        const HostCallbackInfo& callbacks = GetHostCallbackInfo();
        Float64 beat = 0;
        Float64 tempo = 0;
        // Records a tempo only if the host installed the callback and it succeeds. The beat is
        // requested as well but not kept.
        if (callbacks.beatAndTempoProc && callbacks.beatAndTempoProc(callbacks.hostUserData, &beat, &tempo) == noErr)
        {
            Record& record = Record::Get();
            std::lock_guard<std::mutex> lock(record.mutex);
            record.tempos.push_back(tempo);
        }
    }

    // Each received event goes back to the host in a packet list of its own.
    void SendPendingMIDI(const AudioTimeStamp& timeStamp)
    {
        // Held while the host's callback runs, so a callback that locked the record or sent MIDI
        // back to a unit on the same thread would deadlock.
        std::lock_guard<std::mutex> lock(Record::Get().mutex);
        for (const Pending& event : m_pending)
        {
            // With no callback installed the loop ends, and the clear below discards the events.
            if (!m_midiOutput.midiOutputCallback)
                break;
            // Aligned because the bytes are used as a MIDIPacketList.
            alignas(MIDIPacketList) Byte buffer[268];
            auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
            const Byte bytes[3] = {event.status, event.data1, event.data2};
            // The packet's own time is 0; the event's position travels in the timestamp passed
            // beside the list.
            MIDIPacketListAdd(list, sizeof(buffer), MIDIPacketListInit(list), 0, 3, bytes);
            AudioTimeStamp when{};
            // The frame offset is added to the start of the render, so frame 3 of a render at 512
            // becomes 515.
            when.mSampleTime = timeStamp.mSampleTime + event.frame;
            when.mFlags = kAudioTimeStampSampleTimeValid;
            m_midiOutput.midiOutputCallback(m_midiOutput.userData, &when, 0, list);
        }
        // Clearing keeps the capacity, so the queue can fill again without allocating.
        m_pending.clear();
    }

    // Each preset's number equals its index, which NewFactoryPresetSet relies on.
    const AUPreset m_presets[2] = {{0, CFSTR("Half")}, {1, CFSTR("Unity")}};
    AUMIDIOutputCallbackStruct m_midiOutput{};
    // Reserved at construction, as HandleMidiEvent uses the capacity as its limit; with none, no
    // event would be queued.
    std::vector<Pending> m_pending = [] {
        std::vector<Pending> pending;
        pending.reserve(64);
        return pending;
    }();
};

// The factory entry: the flavour follows the component type.
inline AudioComponentPlugInInterface* Factory(const AudioComponentDescription* description)
{
    if (!description)
        return nullptr;
    // The lookup decides which calls get through: an effect falls to the default and answers
    // SendMIDI with badComponentSelector, while the types above accept it.
    switch (description->componentType)
    {
    case kAudioUnitType_MusicEffect:
    case kAudioUnitType_MIDIProcessor:
        return APFactory<AUMIDILookup, GainUnit>::Factory(description);
    case kAudioUnitType_MusicDevice:
        return APFactory<AUMusicLookup, GainUnit>::Factory(description);
    default:
        return APFactory<AUBaseLookup, GainUnit>::Factory(description);
    }
}

// The older Component Manager entry.
inline OSStatus Entry(ComponentParameters* parameters, GainUnit* unit)
{
    // The unit may be null when no instance exists yet; Dispatch answers the version selector with
    // a parameter error in that case.
    return ComponentEntryPoint<GainUnit>::Dispatch(parameters, unit);
}

} // namespace GainTest
