/*
 * Joins an effect unit with the MIDI side and routes property calls between them. Each call is
 * offered to the MIDI delegate first, and reaches AUEffectBase when the delegate answers
 * kAudioUnitErr_InvalidProperty.
 */
#include "platform/audiounit/sdk/au_midi_effect_base.h"

// AUEffectBase is the first base and so is constructed before AUMIDIBase, which stores a reference
// to its AUBase part.
AUMIDIEffectBase::AUMIDIEffectBase(AudioComponentInstance instance, bool inProcessesInPlace)
    : AUEffectBase(instance, inProcessesInPlace), AUMIDIBase(static_cast<AUBase&>(*this))
{
}

OSStatus AUMIDIEffectBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                           UInt32& outDataSize, bool& outWritable)
{
    const OSStatus status = DelegateGetPropertyInfo(id, scope, element, outDataSize, outWritable);
    // Any other status is final, errors included, so the effect never sees a property the MIDI
    // side owns.
    if (status != kAudioUnitErr_InvalidProperty)
        return status;
    return AUEffectBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus AUMIDIEffectBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                       void* outData)
{
    const OSStatus status = DelegateGetProperty(id, scope, element, outData);
    if (status != kAudioUnitErr_InvalidProperty)
        return status;
    return AUEffectBase::GetProperty(id, scope, element, outData);
}

OSStatus AUMIDIEffectBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                       const void* inData, UInt32 inDataSize)
{
    const OSStatus status = DelegateSetProperty(id, scope, element, inData, inDataSize);
    // Setting the global instrument count ends here with kAudioUnitErr_PropertyNotWritable.
    if (status != kAudioUnitErr_InvalidProperty)
        return status;
    return AUEffectBase::SetProperty(id, scope, element, inData, inDataSize);
}
