// How hosts reach SDK units: the lookups that answer a flavour's selectors
// for instance records, the factory that makes a record for a unit class, and
// the dispatcher of the older Component Manager entry.
//
// Flavours: AUBaseLookup answers the Audio Unit calls (selectors 1-7, 9-11,
// 14-18); AUMIDILookup adds the music-device MIDI event and system-exclusive
// calls; AUMusicLookup adds the instrument and note calls of a music device,
// which the stand-in does not implement (they answer
// kAudio_UnimplementedError). Any other selector has no function.
#pragma once

#include <new>
#include <type_traits>

#include "platform/audiounit/audio_toolbox.h"
#include "platform/audiounit/sdk/au_base.h"
#include "platform/audiounit/sdk/au_exception.h"
#include "platform/audiounit/sdk/au_midi_base.h"

struct AUBaseLookup
{
    static AudioComponentMethod Lookup(SInt16 selector);
};

struct AUMIDILookup
{
    static AudioComponentMethod Lookup(SInt16 selector);
};

struct AUMusicLookup
{
    static AudioComponentMethod Lookup(SInt16 selector);
};

// The older entry's Audio Unit and MIDI calls on an open instance;
// badComponentSelector for a selector they do not know.
OSStatus DispatchAUComponentCall(const ComponentParameters& parameters, AUBase& unit);
OSStatus DispatchMIDIComponentCall(const ComponentParameters& parameters, AUMIDIBase& unit);

// Makes instance records of `Implementor` answering the selectors of `Lookup`.
template <typename Lookup, typename Implementor>
struct APFactory
{
    static_assert(std::is_base_of_v<ComponentBase, Implementor>);
    static_assert(alignof(Implementor) <= 16);

    // Null when memory is exhausted.
    static AudioComponentPlugInInterface* Factory(const AudioComponentDescription*)
    {
        AudioComponentPlugInInstance* record = AudioComponentPlugInInstance::Allocate(sizeof(Implementor));
        if (!record)
            return nullptr;
        record->mPlugInInterface = {AudioComponentPlugInInstance::Open, AudioComponentPlugInInstance::Close,
                                    Lookup::Lookup, nullptr};
        record->mConstruct = Construct;
        record->mDestruct = Destruct;
        record->mPad[0] = nullptr;
        record->mPad[1] = nullptr;
        return &record->mPlugInInterface;
    }

private:
    static void Construct(void* storage, AudioComponentInstance instance)
    {
        auto* object = new (storage) Implementor(instance);
        // The record's calls find the object at the start of its storage:
        // a class whose ComponentBase is not its first base cannot be served.
        if (static_cast<void*>(static_cast<ComponentBase*>(object)) != storage)
        {
            object->~Implementor();
            throw AUException(kAudio_ParamError);
        }
    }

    static void Destruct(void* storage) { std::launder(static_cast<Implementor*>(storage))->~Implementor(); }
};

// The dispatcher behind an older Component Manager entry of `Implementor`:
// open (-1) constructs the instance with new under the component-open lock,
// runs its post-constructor and stores it as the instance's storage; close
// (-2) runs the pre-destructor and deletes it; version (-4) answers Version;
// the MIDI selectors go to the instance's MIDI side; all others to the Audio
// Unit dispatch. Nothing thrown leaves it.
template <typename Implementor>
struct ComponentEntryPoint
{
    static OSStatus Dispatch(ComponentParameters* parameters, Implementor* object)
    {
        if (!parameters)
            return kAudio_ParamError;
        try
        {
            switch (parameters->what)
            {
            case kComponentOpenSelect:
                return Open(*parameters);
            case kComponentCloseSelect:
                if (!object)
                    return kAudio_ParamError;
                object->PreDestructor();
                delete object;
                return noErr;
            }
            // Calls made before the open stored the instance (from its own
            // constructor) find no instance.
            if (!object)
                return kAudio_ParamError;
            switch (parameters->what)
            {
            case kComponentVersionSelect:
                return object->Version();
            case kMusicDeviceMIDIEventSelect:
            case kMusicDeviceSysExSelect:
                if constexpr (std::is_base_of_v<AUMIDIBase, Implementor>)
                    return DispatchMIDIComponentCall(*parameters, static_cast<AUMIDIBase&>(*object));
                else
                    return badComponentSelector;
            default:
                return DispatchAUComponentCall(*parameters, static_cast<AUBase&>(*object));
            }
        }
        catch (...)
        {
            return ComponentBase::StatusOfCurrentException();
        }
    }

private:
    static OSStatus Open(const ComponentParameters& parameters)
    {
        if (parameters.paramSize < sizeof(long))
            return kAudio_ParamError;
        const auto instance = reinterpret_cast<ComponentInstance>(parameters.params[0]);
        Implementor* object = nullptr;
        try
        {
            std::lock_guard<std::recursive_mutex> lock(ComponentBase::InitializationLock());
            object = new Implementor(instance);
            object->PostConstructor();
        }
        catch (...)
        {
            delete object;
            throw;
        }
        SetComponentInstanceStorage(instance, reinterpret_cast<Handle>(object));
        return noErr;
    }
};
