// The SDK's base of effect units: one input and one output element, the
// bypass and in-place properties, and by default a render that passes input 0
// through to output 0. Effects override RenderBus or Render to process.
#pragma once

#include <atomic>

#include "platform/audiounit/sdk/au_base.h"

class AUEffectBase : public AUBase
{
public:
    explicit AUEffectBase(AudioComponentInstance instance, bool inProcessesInPlace = true);

    OSStatus Initialize() override;
    void Cleanup() override;
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;

    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, bool& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* inData, UInt32 inDataSize) override;

    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                    UInt32 frames) override;

    bool ProcessesInPlace() const { return m_processesInPlace; }
    void SetProcessesInPlace(bool processesInPlace) { m_processesInPlace = processesInPlace; }

    // The host's bypass setting (the bypass property). Real-time safe.
    bool IsBypassEffect() const { return m_bypass.load(std::memory_order_relaxed); }
    // Stores the flag; called when the host sets the bypass property.
    virtual void SetBypassEffect(bool bypass);
    virtual bool ShouldBypassEffect() { return IsBypassEffect(); }

private:
    std::atomic<bool> m_bypass{false};
    bool m_processesInPlace;
};
