/*
 * Routes calls on an opaque instance handle to the code that implements the instance. A component
 * has either a factory or an older entry, and that choice sets the path: Call asks the
 * factory-made record's Lookup for a function, or packs the same arguments into a parameter block
 * for the entry. The public Audio Unit functions just pair a selector with its argument list. A
 * handle points into a heap record that lives from AudioComponentInstanceNew to
 * AudioComponentInstanceDispose, so it must not be used after the latter.
 */
#include "platform/audiounit/audio_toolbox.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audiounit/component_parameters.h"
#include "platform/audiounit/stand_in.h"

// The two registration functions each set one of factory and entry and leave the other null.
// Nothing here changes a component after it is registered, so calls read its members without the
// lock.
struct OpaqueAudioComponent
{
    AudioComponentDescription description;
    UInt32 version;
    AudioComponentFactoryFunction factory;
    ComponentRoutine entry;
};

namespace {

// What an instance handle points to: the handle is the first member, so the
// record is found from the handle without a table.
struct InstanceRecord
{
    ComponentInstanceRecord handle;
    AudioComponent component;
    AudioComponentPlugInInterface* plugIn; // made by the factory; null for an entry
    // Null until SetComponentInstanceStorage is called, usually from inside the entry's open.
    Handle storage;

    static InstanceRecord* From(AudioComponentInstance instance)
    {
        // Does not check for null, so callers test the handle first. The cast holds only for
        // handles made by AudioComponentInstanceNew.
        return reinterpret_cast<InstanceRecord*>(instance);
    }
};
// Stops the build if a member is placed before the handle, which would make From return a wrong
// address.
static_assert(offsetof(InstanceRecord, handle) == 0);

std::mutex g_componentsMutex;
// Held through unique_ptr so that growth of the vector moves just the pointers and an
// AudioComponent already given out stays valid. Entries are not removed.
std::vector<std::unique_ptr<OpaqueAudioComponent>> g_components;
// Counts instances whose open succeeded and whose dispose has not begun. Relaxed order is enough
// because no other data is published through the count.
std::atomic<long> g_openInstances{0};

AudioComponent AddComponent(const AudioComponentDescription* description, UInt32 version,
                            AudioComponentFactoryFunction factory, ComponentRoutine entry)
{
    if (!description || (!factory && !entry))
        return nullptr;
    // Built before the lock is taken, so the lock covers only the list. The description is copied,
    // so the caller's may go away.
    auto component =
        std::make_unique<OpaqueAudioComponent>(OpaqueAudioComponent{*description, version, factory, entry});
    std::lock_guard<std::mutex> lock(g_componentsMutex);
    g_components.push_back(std::move(component));
    // Read while the lock is still held, as another thread's push could otherwise change which
    // element is last.
    return g_components.back().get();
}

template <typename... Args>
OSStatus CallEntry(InstanceRecord& record, SInt16 selector, Args... args)
{
    auto block = AUSDK::PackComponentParameters(selector, args...);
    // The storage is read afresh for each call: the open call passes null, and what the entry
    // stores during it arrives with the next call. The block is a local and ends with this
    // function, so the entry must not keep a pointer to it.
    return record.component->entry(block.Get(), record.storage);
}

// One call of the instance: through the record's lookup, or packed for the
// older entry. The argument types must be exactly the selector's.
template <SInt16 Selector, typename... Args>
OSStatus Call(AudioComponentInstance instance, Args... args)
{
    if (!instance)
        return kAudio_ParamError;
    InstanceRecord& record = *InstanceRecord::From(instance);
    if (!record.plugIn)
        return CallEntry(record, Selector, args...);
    // Looked up on each call and not cached, so the record may answer differently over time.
    AudioComponentMethod method = record.plugIn->Lookup(Selector);
    if (!method)
        return badComponentSelector;
    // Called through the exact signature, not the variadic one, which would promote a Float32 to
    // double. Args comes from the wrapper's parameters: AudioUnitSetParameter yields (void*,
    // UInt32, UInt32, UInt32, Float32, UInt32). Changing a wrapper's parameter type therefore
    // changes this cast without a compile error.
    return reinterpret_cast<OSStatus (*)(void*, Args...)>(method)(record.plugIn, args...);
}

} // namespace

AudioComponent AudioComponentRegister(const AudioComponentDescription* description, CFStringRef, UInt32 version,
                                      AudioComponentFactoryFunction factory)
{
    return AddComponent(description, version, factory, nullptr);
}

AudioComponent StandIn::AudioToolbox::RegisterComponentEntry(const AudioComponentDescription* description,
                                                             UInt32 version, ComponentRoutine entry)
{
    return AddComponent(description, version, nullptr, entry);
}

OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* outInstance)
{
    if (!component || !outInstance)
        return kAudio_ParamError;
    *outInstance = nullptr;
    // The unique_ptr owns the record until the open succeeds, so each early return frees it.
    auto record = std::make_unique<InstanceRecord>(InstanceRecord{{}, component, nullptr, nullptr});
    // The address is needed before the open, which receives the handle, and it stays the same when
    // the record is released to the caller.
    AudioComponentInstance instance = &record->handle;
    OSStatus status;
    if (component->factory)
    {
        record->plugIn = component->factory(&component->description);
        if (!record->plugIn)
            return -1;
        // A failed open has released the plug-in's record itself.
        status = record->plugIn->Open(record->plugIn, instance);
    }
    else
        status = CallEntry(*record, kComponentOpenSelect, instance);
    // No close is sent after a failed open, on either path; *outInstance stays null and the count
    // is unchanged.
    if (status != noErr)
        return status;
    g_openInstances.fetch_add(1, std::memory_order_relaxed);
    *outInstance = &record.release()->handle;
    return noErr;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance)
{
    if (!instance)
        return kAudio_ParamError;
    // Takes ownership back, so the record is freed on return, after the close has run. The entry
    // can thus still reach its storage through the handle while closing. The instance is gone even
    // if the close returns an error.
    std::unique_ptr<InstanceRecord> record(InstanceRecord::From(instance));
    g_openInstances.fetch_sub(1, std::memory_order_relaxed);
    if (record->plugIn)
        return record->plugIn->Close(record->plugIn);
    return CallEntry(*record, kComponentCloseSelect, instance);
}

AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance)
{
    return instance ? InstanceRecord::From(instance)->component : nullptr;
}

OSStatus AudioComponentGetDescription(AudioComponent component, AudioComponentDescription* outDescription)
{
    if (!component || !outDescription)
        return kAudio_ParamError;
    *outDescription = component->description;
    return noErr;
}

OSStatus AudioComponentGetVersion(AudioComponent component, UInt32* outVersion)
{
    if (!component || !outVersion)
        return kAudio_ParamError;
    *outVersion = component->version;
    return noErr;
}

long StandIn::AudioToolbox::GetOpenInstanceCount()
{
    return g_openInstances.load(std::memory_order_relaxed);
}

void SetComponentInstanceStorage(ComponentInstance instance, Handle storage)
{
    // Replaces the pointer without freeing the earlier one; the storage belongs to the entry that
    // allocated it.
    if (instance)
        InstanceRecord::From(instance)->storage = storage;
}

Handle GetComponentInstanceStorage(ComponentInstance instance)
{
    return instance ? InstanceRecord::From(instance)->storage : nullptr;
}

OSStatus AudioUnitInitialize(AudioUnit unit)
{
    return Call<kAudioUnitInitializeSelect>(unit);
}

OSStatus AudioUnitUninitialize(AudioUnit unit)
{
    return Call<kAudioUnitUninitializeSelect>(unit);
}

OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable)
{
    // The argument order here is part of the contract: it becomes both the parameter order of the
    // looked-up function and the slot order of the packed block. The same holds for the wrappers
    // below.
    return Call<kAudioUnitGetPropertyInfoSelect>(unit, id, scope, element, outDataSize, outWritable);
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, UInt32* ioDataSize)
{
    return Call<kAudioUnitGetPropertySelect>(unit, id, scope, element, outData, ioDataSize);
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* inData, UInt32 inDataSize)
{
    return Call<kAudioUnitSetPropertySelect>(unit, id, scope, element, inData, inDataSize);
}

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue)
{
    // AUEventListenerNotify comes through here for value changes, so this can run on whichever
    // thread announces the event.
    return Call<kAudioUnitGetParameterSelect>(unit, id, scope, element, outValue);
}

OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetInFrames)
{
    return Call<kAudioUnitSetParameterSelect>(unit, id, scope, element, value, bufferOffsetInFrames);
}

OSStatus AudioUnitScheduleParameters(AudioUnit unit, const AudioUnitParameterEvent* events, UInt32 numEvents)
{
    return Call<kAudioUnitScheduleParametersSelect>(unit, events, numEvents);
}

OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element)
{
    return Call<kAudioUnitResetSelect>(unit, scope, element);
}

OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData)
{
    // No list of listeners is kept at this level; the instance receives the proc and user data and
    // does its own bookkeeping.
    return Call<kAudioUnitAddPropertyListenerSelect>(unit, id, proc, userData);
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData)
{
    // Passes userData along with the proc, so the instance can tell apart two registrations that
    // share a proc.
    return Call<kAudioUnitRemovePropertyListenerWithUserDataSelect>(unit, id, proc, userData);
}

OSStatus AudioUnitAddRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData)
{
    return Call<kAudioUnitAddRenderNotifySelect>(unit, proc, userData);
}

OSStatus AudioUnitRemoveRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData)
{
    return Call<kAudioUnitRemoveRenderNotifySelect>(unit, proc, userData);
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                         UInt32 bus, UInt32 frames, AudioBufferList* ioData)
{
    // Call takes no lock on the way to the instance, so rendering does not wait here for component
    // registration or listener changes.
    return Call<kAudioUnitRenderSelect>(unit, ioActionFlags, timeStamp, bus, frames, ioData);
}

OSStatus MusicDeviceMIDIEvent(AudioUnit unit, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame)
{
    // Each MIDI byte travels in its own UInt32. A note-on for key 60 at velocity 100, 128 frames
    // into the buffer, is status 0x90, data1 60, data2 100, offsetSampleFrame 128.
    return Call<kMusicDeviceMIDIEventSelect>(unit, status, data1, data2, offsetSampleFrame);
}

OSStatus MusicDeviceSysEx(AudioUnit unit, const UInt8* data, UInt32 length)
{
    // Only the pointer and the byte count are passed on, so data must stay readable until the call
    // returns.
    return Call<kMusicDeviceSysExSelect>(unit, data, length);
}
