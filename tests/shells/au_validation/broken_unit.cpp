/*
 * Builds audio units that behave like CAUPlug except for one chosen fault. BrokenFactory stores
 * the fault in a process-wide atomic and returns a plain function pointer, which has no room for
 * an argument; the instance made through it later copies the fault in its constructor and keeps
 * that copy for life. The overrides alter, swallow or delay calls according to the copy and
 * otherwise pass them on to CAUPlug. Only the locking fault starts a thread, which shares one
 * mutex with the parameter calls and the render.
 */
#include "tests/shells/au_validation/broken_unit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "product/player/player_definition.h"
#include "shells/au/au_plug.h"
#include "shells/au/au_plug_factory.h"

namespace OrrinExt::AUPlugin::Validation {
namespace {

// Read by each new instance: instances may be made on any thread.
std::atomic<EFault> g_fault{EFault::kNone};

class CBrokenPlug : public CAUPlug
{
public:
    explicit CBrokenPlug(AudioComponentInstance instance) : CAUPlug(instance), m_fault(g_fault.load())
    {
        // Started in the body, once every member is constructed, because the loop uses the flag,
        // the mutex and the condition variable straight away.
        if (m_fault == EFault::kLocksWhileRendering)
            m_keeper = std::thread([this] {
                // Keeps the values somewhere slow, under their lock, over and over.
                while (!m_stopping)
                {
                    {
                        const std::lock_guard<std::mutex> guard(m_valuesLock);
                        // Sleeping with the lock held is what makes others wait: a GetParameter
                        // arriving now can block for about a millisecond.
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    m_kept.notify_all();
                    std::this_thread::yield();
                }
            });
    }

    // The loop uses members and a std::thread destroyed while joinable terminates the process, so
    // the thread is stopped and joined before any member goes. Under the other faults none was
    // started and joinable() is false.
    ~CBrokenPlug() override
    {
        m_stopping = true;
        if (m_keeper.joinable())
            m_keeper.join();
    }

    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 offset) override
    {
        const std::unique_lock<std::mutex> guard = Guard();
        if (scope != kAudioUnitScope_Global || !std::isfinite(value))
            return CAUPlug::SetParameter(id, scope, element, value, offset);
        if (m_fault == EFault::kIgnoresSets && id != 0)
            return noErr;
        if (m_fault == EFault::kBypassDoesNothing && id == 0)
        {
            // CAUPlug never sees the new value; GetParameter answers from this copy instead.
            m_bypassShown = value;
            return noErr;
        }
        if (m_fault == EFault::kWrongStep)
            value = StepBelow(id, value);
        return CAUPlug::SetParameter(id, scope, element, value, offset);
    }

    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue& value) override
    {
        const std::unique_lock<std::mutex> guard = Guard();
        if (m_fault == EFault::kBypassDoesNothing && id == 0 && scope == kAudioUnitScope_Global)
        {
            value = m_bypassShown;
            return noErr;
        }
        return CAUPlug::GetParameter(id, scope, element, value);
    }

    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 offset) override
    {
        // A note-on with velocity 100 arrives with velocity 0, which MIDI treats as a note-off.
        if (m_fault == EFault::kMIDIData)
            data2 = 0;
        if (m_fault == EFault::kMIDIOffsets)
            offset = 0;
        return CAUPlug::HandleMidiEvent(status, channel, data1, data2, offset);
    }

    OSStatus HandleSysEx(const UInt8* data, UInt32 length) override
    {
        return m_fault == EFault::kSysExDropped ? noErr : CAUPlug::HandleSysEx(data, length);
    }

    OSStatus RenderBus(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 bus,
                       UInt32 frames) override
    {
        // Looks at its values under their lock before the block, giving the
        // thread that keeps them a moment to finish.
        if (std::unique_lock<std::mutex> guard = Guard(); guard.owns_lock())
            m_kept.wait_for(guard, std::chrono::microseconds(50));
        // The guard ended with the if statement, so this runs unlocked. std::mutex is not
        // recursive: a parameter call made from within the render would otherwise lock it twice on
        // one thread.
        const OSStatus status = CAUPlug::RenderBus(flags, timeStamp, bus, frames);
        // Clears the buffers only after a successful render, so the status and flags stay those of
        // CAUPlug.
        if (m_fault == EFault::kSilent && status == noErr)
        {
            AudioBufferList& list = GetOutput(bus)->GetBufferList();
            for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
                if (list.mBuffers[b].mData)
                    std::memset(list.mBuffers[b].mData, 0, list.mBuffers[b].mDataByteSize);
        }
        return status;
    }

private:
    std::unique_lock<std::mutex> Guard()
    {
        // A default-constructed unique_lock owns no mutex, so under the other faults callers hold
        // an empty guard and RenderBus skips its wait.
        return m_fault == EFault::kLocksWhileRendering ? std::unique_lock<std::mutex>(m_valuesLock)
                                                       : std::unique_lock<std::mutex>();
    }

    // The normalized value of the whole plain value below the one `value`
    // stands for: on the step below for a parameter whose steps are whole.
    AudioUnitParameterValue StepBelow(AudioUnitParameterID id, AudioUnitParameterValue value)
    {
        const CAUParamAdapter* adapter = FindParamAdapter(GetInputAdapters(), GetOutputAdapters(), id);
        if (!adapter || adapter->GetInfo().GetType() == Orrin::DataModel::Objects::kParamTypeContinuous)
            return value;
        const auto& info = adapter->GetInfo();
        const double plain = info.GetMin() + std::clamp(value, 0.0f, 1.0f) * (info.GetMax() - info.GetMin());
        // With a range of 0 to 2, a value of 0.9 is plain 1.8 and floors to 1, where the nearest
        // step is 2. A value of 0.5 is exactly 1 and stays there.
        return static_cast<AudioUnitParameterValue>(adapter->ToNormalized(std::floor(plain)));
    }

    const EFault m_fault;
    AudioUnitParameterValue m_bypassShown = 0;
    std::mutex m_valuesLock;
    std::condition_variable m_kept;
    std::atomic<bool> m_stopping{false};
    std::thread m_keeper;
};

AudioComponentPlugInInterface* Factory(const AudioComponentDescription* description)
{
    return CreateInstanceRecord<CBrokenPlug>(description, PluginsFilters::CheckPlayerPackage);
}

} // namespace

const char* FaultName(EFault fault)
{
    // Without a default case, compilers can warn when a new fault has no name here.
    switch (fault)
    {
    case EFault::kNone:
        return "None";
    case EFault::kIgnoresSets:
        return "IgnoresSets";
    case EFault::kWrongStep:
        return "WrongStep";
    case EFault::kBypassDoesNothing:
        return "BypassDoesNothing";
    case EFault::kMIDIData:
        return "MIDIData";
    case EFault::kMIDIOffsets:
        return "MIDIOffsets";
    case EFault::kSysExDropped:
        return "SysExDropped";
    case EFault::kSilent:
        return "Silent";
    case EFault::kLocksWhileRendering:
        return "LocksWhileRendering";
    }
    return "";
}

// The returned pointer is the same for every fault, and the last call decides what later instances
// get. Create the instances for one fault before asking for the next; existing ones keep theirs.
AudioComponentFactoryFunction BrokenFactory(EFault fault)
{
    g_fault = fault;
    return Factory;
}

} // namespace OrrinExt::AUPlugin::Validation
