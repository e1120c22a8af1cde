/*
 * Answers the bypass and in-place properties on the global scope and hands the others to AUBase.
 * Both settings are only stored and reported here: Render copies input 0 to output 0 without
 * consulting either, so a subclass that processes audio must read them itself.
 */
#include "platform/audiounit/sdk/au_effect_base.h"

#include <algorithm>
#include <cstring>

AUEffectBase::AUEffectBase(AudioComponentInstance instance, bool inProcessesInPlace)
    : AUBase(instance, 1, 1), m_processesInPlace(inProcessesInPlace)
{
}

OSStatus AUEffectBase::Initialize()
{
    // Buffers need no work here: DoInitialize makes them after this step.
    return noErr;
}

void AUEffectBase::Cleanup() {}

OSStatus AUEffectBase::Reset(AudioUnitScope scope, AudioUnitElement element)
{
    return AUBase::Reset(scope, element);
}

void AUEffectBase::SetBypassEffect(bool bypass)
{
    // Relaxed order is enough because no other data is published through this flag.
    m_bypass.store(bypass, std::memory_order_relaxed);
}

OSStatus AUEffectBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                       UInt32& outDataSize, bool& outWritable)
{
    if (scope == kAudioUnitScope_Global &&
        (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing))
    {
        outDataSize = sizeof(UInt32);
        outWritable = true;
        return noErr;
    }
    return AUBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus AUEffectBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   void* outData)
{
    if (scope == kAudioUnitScope_Global &&
        (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing))
    {
        // The flags are bools widened to UInt32, so a host that sets 5 reads back 1.
        const UInt32 value = id == kAudioUnitProperty_BypassEffect ? IsBypassEffect() : m_processesInPlace;
        std::memcpy(outData, &value, sizeof(value));
        return noErr;
    }
    return AUBase::GetProperty(id, scope, element, outData);
}

OSStatus AUEffectBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   const void* inData, UInt32 inDataSize)
{
    if (scope == kAudioUnitScope_Global &&
        (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing))
    {
        // A larger size is accepted, but only the first four bytes are read.
        if (!inData || inDataSize < sizeof(UInt32))
            return kAudioUnitErr_InvalidPropertyValue;
        UInt32 value;
        std::memcpy(&value, inData, sizeof(value));
        if (id == kAudioUnitProperty_InPlaceProcessing)
        {
            m_processesInPlace = value != 0;
            return noErr;
        }
        // Compared as booleans: writing 2 while bypass is already on changes nothing and calls no
        // listener.
        if ((value != 0) != IsBypassEffect())
        {
            // Set before the announcement, so a listener that reads the property back finds the
            // new value.
            SetBypassEffect(value != 0);
            PropertyChanged(id, scope, element);
        }
        return noErr;
    }
    return AUBase::SetProperty(id, scope, element, inData, inDataSize);
}

OSStatus AUEffectBase::Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                              UInt32 frames)
{
    AUInputElement* input = GetInput(0);
    // A failed pull returns before the output buffers are touched.
    const OSStatus status = input->PullInput(ioActionFlags, timeStamp, 0, frames);
    if (status != noErr)
        return status;
    const AudioBufferList& from = input->GetBufferList();
    AudioBufferList& to = GetOutput(0)->GetBufferList();
    const AudioBuffer* source = from.mBuffers;
    AudioBuffer* destination = to.mBuffers;
    // Copies only what both sides hold: 2048 bytes into a 1024-byte buffer copies 1024. Buffers
    // sharing the same memory are skipped, since the data is already in place and memcpy forbids
    // overlap.
    for (UInt32 i = 0; i < std::min(from.mNumberBuffers, to.mNumberBuffers); ++i)
        if (source[i].mData && destination[i].mData && source[i].mData != destination[i].mData)
            std::memcpy(destination[i].mData, source[i].mData,
                        std::min(source[i].mDataByteSize, destination[i].mDataByteSize));
    return noErr;
}
