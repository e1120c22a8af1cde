// An element of an Audio Unit scope: its indexed parameters and its name.
// Parameter values are atomic, so a render thread reads them while the host
// sets them from another thread.
#pragma once

#include <atomic>
#include <memory>

#include "platform/audiounit/audio_unit_properties.h"

class AUBase;

class AUElement
{
public:
    explicit AUElement(AUBase& audioUnit);
    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;
    virtual ~AUElement();

    AUBase& GetAudioUnit() const { return m_audioUnit; }

    // Parameters with the ids 0 to count-1, all 0; replaces any there were.
    // Not while rendering.
    void UseIndexedParameters(UInt32 count);
    UInt32 GetNumberOfParameters() const { return m_parameterCount; }
    bool HasParameter(AudioUnitParameterID id) const { return id < m_parameterCount; }
    // Both throw kAudioUnitErr_InvalidParameter for an id the element lacks.
    // Real-time safe otherwise.
    AudioUnitParameterValue GetParameter(AudioUnitParameterID id) const;
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value);
    // Writes the ids, GetNumberOfParameters of them.
    void GetParameterList(AudioUnitParameterID* outList) const;

    // Retained; null clears the name.
    void SetName(CFStringRef name);
    CFStringRef GetName() const { return m_name; }

private:
    AUBase& m_audioUnit;
    std::unique_ptr<std::atomic<AudioUnitParameterValue>[]> m_parameters;
    UInt32 m_parameterCount = 0;
    CFStringRef m_name = nullptr;
};
