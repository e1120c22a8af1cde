/*
 * Sorts an Audio Unit component type into one of three flavours and picks the SDK selector table
 * for a flavour; any type or flavour not named is treated as a plain effect.
 */
#include "shells/au/au_plug_factory.h"

namespace OrrinExt::AUPlugin {

EAUFlavour GetFlavour(OSType componentType)
{
    if (componentType == kAudioUnitType_MusicEffect || componentType == kAudioUnitType_MIDIProcessor)
        return EAUFlavour::kMIDIEffect;
    if (componentType == kAudioUnitType_MusicDevice)
        return EAUFlavour::kInstrument;
    return EAUFlavour::kEffect;
}

AULookupFunction GetFlavourLookup(EAUFlavour flavour)
{
    switch (flavour)
    {
    case EAUFlavour::kMIDIEffect:
        return AUMIDILookup::Lookup;
    case EAUFlavour::kInstrument:
        return AUMusicLookup::Lookup;
    case EAUFlavour::kEffect:
    default:
        return AUBaseLookup::Lookup;
    }
}

} // namespace OrrinExt::AUPlugin
