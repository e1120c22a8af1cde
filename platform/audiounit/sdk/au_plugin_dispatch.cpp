/*
 * Turns a host's selector into a typed call on a unit, for both ways a host can call. Small
 * functions with the host's argument types wrap the unit's methods, and two switches map selectors
 * to them. The lookups use the switches to return a function pointer, which later finds the object
 * from its instance record; the component-call dispatchers use the same switches to unpack a
 * parameter block and call at once. A new call therefore needs a wrapper and a case, and both
 * routes then have it.
 */
#include "platform/audiounit/sdk/au_plugin_dispatch.h"

#include <tuple>

#include "platform/audiounit/component_parameters.h"

namespace {

// The calls with the host's argument types, on the unit.

OSStatus Initialize(AUBase& unit)
{
    return unit.DispatchInitialize();
}

OSStatus Uninitialize(AUBase& unit)
{
    return unit.DispatchUninitialize();
}

OSStatus GetPropertyInfo(AUBase& unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         UInt32* outDataSize, Boolean* outWritable)
{
    return unit.DispatchGetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus GetProperty(AUBase& unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                     void* outData, UInt32* ioDataSize)
{
    return unit.DispatchGetProperty(id, scope, element, outData, ioDataSize);
}

OSStatus SetProperty(AUBase& unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                     const void* inData, UInt32 inDataSize)
{
    return unit.DispatchSetProperty(id, scope, element, inData, inDataSize);
}

OSStatus GetParameter(AUBase& unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                      AudioUnitParameterValue* outValue)
{
    return unit.DispatchGetParameter(id, scope, element, outValue);
}

OSStatus SetParameter(AUBase& unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                      AudioUnitParameterValue value, UInt32 bufferOffsetInFrames)
{
    return unit.DispatchSetParameter(id, scope, element, value, bufferOffsetInFrames);
}

OSStatus Reset(AUBase& unit, AudioUnitScope scope, AudioUnitElement element)
{
    return unit.DispatchReset(scope, element);
}

OSStatus AddPropertyListener(AUBase& unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                             void* userData)
{
    return unit.AddPropertyListener(id, proc, userData);
}

OSStatus RemovePropertyListener(AUBase& unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc)
{
    // Passes no user data and false, where the WithUserData form passes the host's pointer and
    // true; the two selectors share one method of the unit.
    return unit.RemovePropertyListener(id, proc, nullptr, false);
}

OSStatus RemovePropertyListenerWithUserData(AUBase& unit, AudioUnitPropertyID id,
                                            AudioUnitPropertyListenerProc proc, void* userData)
{
    return unit.RemovePropertyListener(id, proc, userData, true);
}

OSStatus Render(AUBase& unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                UInt32 bus, UInt32 frames, AudioBufferList* ioData)
{
    // The time stamp is dereferenced below, so null has to be refused here.
    if (!timeStamp)
        return kAudio_ParamError;
    // Stands in when the host passes no flags; whatever is written to it is dropped. Both arms of
    // the conditional are lvalues of one type, so a reference parameter binds to the host's own
    // flags, not to a copy.
    AudioUnitRenderActionFlags none = 0;
    return unit.DoRender(ioActionFlags ? *ioActionFlags : none, *timeStamp, bus, frames, ioData);
}

OSStatus AddRenderNotify(AUBase& unit, AURenderCallback proc, void* userData)
{
    return unit.AddRenderNotify(proc, userData);
}

OSStatus RemoveRenderNotify(AUBase& unit, AURenderCallback proc, void* userData)
{
    return unit.RemoveRenderNotify(proc, userData);
}

OSStatus ScheduleParameters(AUBase& unit, const AudioUnitParameterEvent* events, UInt32 numEvents)
{
    return unit.DispatchScheduleParameters(events, numEvents);
}

OSStatus MIDIEvent(AUMIDIBase& unit, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame)
{
    return unit.MIDIEvent(status, data1, data2, offsetSampleFrame);
}

OSStatus SysEx(AUMIDIBase& unit, const UInt8* data, UInt32 length)
{
    return unit.SysEx(data, length);
}

// The instrument and note calls of a music device; any arguments.
OSStatus Unimplemented(void*, ...)
{
    // Being variadic, the function can be returned for several selectors without a wrapper for
    // each; it reads none of its arguments.
    return kAudio_UnimplementedError;
}

template <typename Base>
Base& Target(ComponentBase& object)
{
    // An AUBase is reached by a plain downcast, which relies on the record holding an AUBase;
    // there is no run-time check.
    if constexpr (std::is_same_v<Base, AUBase>)
        return static_cast<AUBase&>(object);
    else
    {
        // AUMIDIBase does not derive from ComponentBase, so the compiler cannot relate the two;
        // the cast searches the complete object at run time and gives null for a unit without a
        // MIDI side.
        auto* midi = dynamic_cast<AUMIDIBase*>(&object);
        if (!midi)
            throw AUException(kAudio_UnimplementedError);
        return *midi;
    }
}

// One call in its two forms: from an instance record (self) and from the
// older entry's call block.
template <auto Function>
struct Call;

// Deduces the unit type and the argument list from the function itself, so both forms follow a
// wrapper's signature. For Reset, Base is AUBase and Args are the scope and the element.
template <typename Base, typename... Args, OSStatus (*Function)(Base&, Args...)>
struct Call<Function>
{
    static OSStatus FromRecord(void* self, Args... args)
    {
        try
        {
            // Finding the object and casting it happen inside the try, so the exception Target
            // throws also becomes a status.
            return Function(Target<Base>(*AudioComponentPlugInInstance::ObjectOf(self)), args...);
        }
        catch (...)
        {
            // Hosts call this through a plain function pointer and expect a status, so no
            // exception may pass this point.
            return ComponentBase::StatusOfCurrentException();
        }
    }

    // Has no try of its own: what the unit throws goes on to the caller, and
    // ComponentEntryPoint::Dispatch turns it into a status.
    static OSStatus FromParameters(const ComponentParameters& parameters, Base& unit)
    {
        std::tuple<Args...> args;
        // The tuple's types tell the unpacking which arguments to expect; if it fails, the unit is
        // not called.
        if (!AUSDK::UnpackComponentParameters(parameters, args))
            return kAudio_ParamError;
        return std::apply([&](Args... unpacked) { return Function(unit, unpacked...); }, args);
    }
};

// Calls `visit.template operator()<Function>()` for an Audio Unit selector;
// false for any other.
template <typename Visit>
bool VisitAUSelector(SInt16 selector, Visit&& visit)
{
    // The selector is known at run time, but Call needs the function as a template argument. Each
    // case bridges the two by naming its wrapper in the visitor's template call, so one switch
    // serves both lookup and direct dispatch.
    switch (selector)
    {
    case kAudioUnitInitializeSelect:
        visit.template operator()<Initialize>();
        return true;
    case kAudioUnitUninitializeSelect:
        visit.template operator()<Uninitialize>();
        return true;
    case kAudioUnitGetPropertyInfoSelect:
        visit.template operator()<GetPropertyInfo>();
        return true;
    case kAudioUnitGetPropertySelect:
        visit.template operator()<GetProperty>();
        return true;
    case kAudioUnitSetPropertySelect:
        visit.template operator()<SetProperty>();
        return true;
    case kAudioUnitGetParameterSelect:
        visit.template operator()<GetParameter>();
        return true;
    case kAudioUnitSetParameterSelect:
        visit.template operator()<SetParameter>();
        return true;
    case kAudioUnitResetSelect:
        visit.template operator()<Reset>();
        return true;
    case kAudioUnitAddPropertyListenerSelect:
        visit.template operator()<AddPropertyListener>();
        return true;
    case kAudioUnitRemovePropertyListenerSelect:
        visit.template operator()<RemovePropertyListener>();
        return true;
    case kAudioUnitRenderSelect:
        visit.template operator()<Render>();
        return true;
    case kAudioUnitAddRenderNotifySelect:
        visit.template operator()<AddRenderNotify>();
        return true;
    case kAudioUnitRemoveRenderNotifySelect:
        visit.template operator()<RemoveRenderNotify>();
        return true;
    case kAudioUnitScheduleParametersSelect:
        visit.template operator()<ScheduleParameters>();
        return true;
    // Separate from kAudioUnitRemovePropertyListenerSelect, as its wrapper takes an extra
    // argument.
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        visit.template operator()<RemovePropertyListenerWithUserData>();
        return true;
    default:
        return false;
    }
}

// Kept apart from the Audio Unit switch because these wrappers take an AUMIDIBase, which
// DispatchAUComponentCall could not supply.
template <typename Visit>
bool VisitMIDISelector(SInt16 selector, Visit&& visit)
{
    switch (selector)
    {
    case kMusicDeviceMIDIEventSelect:
        visit.template operator()<MIDIEvent>();
        return true;
    case kMusicDeviceSysExSelect:
        visit.template operator()<SysEx>();
        return true;
    default:
        return false;
    }
}

template <auto Function>
AudioComponentMethod MethodOf()
{
    // The cast erases the signature. A caller must convert the pointer back to the type that
    // belongs to the selector before calling; calling it through any other type is undefined.
    return reinterpret_cast<AudioComponentMethod>(&Call<Function>::FromRecord);
}

} // namespace

AudioComponentMethod AUBaseLookup::Lookup(SInt16 selector)
{
    AudioComponentMethod method = nullptr;
    // An unknown selector never runs the lambda, so the method stays null.
    VisitAUSelector(selector, [&]<auto Function>() { method = MethodOf<Function>(); });
    return method;
}

AudioComponentMethod AUMIDILookup::Lookup(SInt16 selector)
{
    // The Audio Unit calls take precedence; the MIDI switch is tried when they have no match.
    AudioComponentMethod method = AUBaseLookup::Lookup(selector);
    if (!method)
        VisitMIDISelector(selector, [&]<auto Function>() { method = MethodOf<Function>(); });
    return method;
}

AudioComponentMethod AUMusicLookup::Lookup(SInt16 selector)
{
    switch (selector)
    {
    // These get a real function rather than null: the lookup succeeds, and the call itself then
    // reports kAudio_UnimplementedError.
    case kMusicDevicePrepareInstrumentSelect:
    case kMusicDeviceReleaseInstrumentSelect:
    case kMusicDeviceStartNoteSelect:
    case kMusicDeviceStopNoteSelect:
        return Unimplemented;
    default:
        return AUMIDILookup::Lookup(selector);
    }
}

OSStatus DispatchAUComponentCall(const ComponentParameters& parameters, AUBase& unit)
{
    // This answer stands unless a case matches and overwrites it.
    OSStatus status = badComponentSelector;
    // For kAudioUnitRenderSelect the lambda runs Call<Render>::FromParameters, which unpacks
    // flags, time stamp, bus, frames and buffer list and passes them through Render to DoRender.
    VisitAUSelector(parameters.what,
                    [&]<auto Function>() { status = Call<Function>::FromParameters(parameters, unit); });
    return status;
}

OSStatus DispatchMIDIComponentCall(const ComponentParameters& parameters, AUMIDIBase& unit)
{
    // The caller has already converted the instance to its MIDI side, so the dynamic cast of the
    // record route is not needed. An Audio Unit selector passed here is answered with
    // badComponentSelector.
    OSStatus status = badComponentSelector;
    VisitMIDISelector(parameters.what,
                      [&]<auto Function>() { status = Call<Function>::FromParameters(parameters, unit); });
    return status;
}
