// What stands in front of the SDK's factory and dispatcher in the plug-in's
// two entries: the flavour a component type gets (which host calls its
// instance record answers) and the package gate, which refuses every new
// instance while the plug-in's package failed to load. The object made is
// always the one instance class; the flavour only changes the calls answered.
//
// The entries themselves are one-line functions of the plug-in module that
// call these with the instance class and the player's gate.
#pragma once

#include "platform/audiounit/sdk/au_plugin_dispatch.h"
#include "platform/objc/autorelease_pool.h"

namespace OrrinExt::AUPlugin {

enum class EAUFlavour
{
    // The Audio Unit calls only.
    kEffect,
    // Plus the music-device MIDI event and system-exclusive calls.
    kMIDIEffect,
    // Plus the instrument and note calls.
    kInstrument,
};

// 'aumf' and 'aumi' are MIDI effects, 'aumu' an instrument, any other type an
// effect.
EAUFlavour GetFlavour(OSType componentType);

// The selector table of a flavour: a selector outside it yields null.
using AULookupFunction = AudioComponentMethod (*)(SInt16 selector);
AULookupFunction GetFlavourLookup(EAUFlavour flavour);

// True when the plug-in's package loaded; when not, the gate shows its own
// message each time it is asked.
using PackageGate = bool (*)();

// The factory entry: null for a null description (without asking the gate)
// and whenever the gate refuses; otherwise a new instance record of
// `Implementor` for the flavour of the description's component type.
template <typename Implementor>
AudioComponentPlugInInterface* CreateInstanceRecord(const AudioComponentDescription* description, PackageGate gate)
{
    if (!description || !gate())
        return nullptr;
    switch (GetFlavour(description->componentType))
    {
    case EAUFlavour::kMIDIEffect:
        return APFactory<AUMIDILookup, Implementor>::Factory(description);
    case EAUFlavour::kInstrument:
        return APFactory<AUMusicLookup, Implementor>::Factory(description);
    case EAUFlavour::kEffect:
    default:
        return APFactory<AUBaseLookup, Implementor>::Factory(description);
    }
}

// The older entry: every call runs inside an autorelease pool of its own; an
// open answers -1 and makes nothing while the gate refuses; everything else
// goes to the SDK's dispatcher.
template <typename Implementor>
OSStatus DispatchComponentCall(ComponentParameters* parameters, Implementor* object, PackageGate gate)
{
    struct CPool
    {
        void* token = objc_autoreleasePoolPush();
        ~CPool() { objc_autoreleasePoolPop(token); }
    } pool;
    if (parameters && parameters->what == kComponentOpenSelect && !gate())
        return -1;
    return ComponentEntryPoint<Implementor>::Dispatch(parameters, object);
}

} // namespace OrrinExt::AUPlugin
