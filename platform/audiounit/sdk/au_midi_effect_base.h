// The SDK's base of effects driven by MIDI: an effect unit with the MIDI
// side. Properties go to the MIDI side first, then to the effect.
#pragma once

#include "platform/audiounit/sdk/au_effect_base.h"
#include "platform/audiounit/sdk/au_midi_base.h"

class AUMIDIEffectBase : public AUEffectBase, public AUMIDIBase
{
public:
    explicit AUMIDIEffectBase(AudioComponentInstance instance, bool inProcessesInPlace = false);

    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, bool& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* inData, UInt32 inDataSize) override;
};
