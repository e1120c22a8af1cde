// The Audio Unit SDK's base class: the scopes and elements of a unit, its
// life cycle (initialize, uninitialize, reset), the standard properties and
// their listeners, indexed parameters, the render path with its render
// notifications, the class-info state, factory presets and the host's
// callbacks. Units derive from it (through AUEffectBase and the MIDI bases)
// and override the virtual operations below; everything a host calls arrives
// through the Dispatch operations, which the lookups and the older entry's
// dispatcher reach (au_plugin_dispatch.h).
//
// Operations that fail throw an AUException or a plain OSStatus, or return a
// status; the dispatch turns both into the host call's result.
#pragma once

#include <atomic>
#include <memory>

#include "platform/audiounit/sdk/au_callback_list.h"
#include "platform/audiounit/sdk/au_input_element.h"
#include "platform/audiounit/sdk/au_output_element.h"
#include "platform/audiounit/sdk/au_scope.h"
#include "platform/audiounit/sdk/component_base.h"
#include "platform/corefoundation/cf_dictionary.h"

class AUBase : public ComponentBase
{
public:
    static constexpr UInt32 kDefaultMaxFramesPerSlice = 1156;

    AUBase(AudioComponentInstance instance, UInt32 numInputElements, UInt32 numOutputElements);
    ~AUBase() override;

    // Makes the elements when the constructor has not.
    void PostConstructor() override;
    // Uninitializes an initialized unit.
    void PreDestructor() override;

    // Life cycle.
    bool IsInitialized() const { return m_initialized; }
    // Initializes once: Initialize, then the elements' buffers.
    OSStatus DoInitialize();
    // Uninitializes an initialized unit: Cleanup, then frees the buffers.
    void DoCleanup();
    virtual OSStatus Initialize();
    virtual void Cleanup();
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element);

    // Scopes and elements.
    // Makes the initial elements: one global element and the input and output
    // elements the constructor was given; does nothing when they exist.
    void CreateElements();
    virtual std::unique_ptr<AUElement> CreateElement(AudioUnitScope scope, AudioUnitElement element);
    // Throws kAudioUnitErr_InvalidScope for another scope.
    AUScope& GetScope(AudioUnitScope scope);
    // The global element (null before the elements exist).
    AUElement* Globals() { return m_global.GetElement(0); }
    AUScope& GlobalScope() { return m_global; }
    AUScope& Inputs() { return m_inputs; }
    AUScope& Outputs() { return m_outputs; }
    // Null when the element is missing (or the scope unknown).
    AUElement* GetElement(AudioUnitScope scope, AudioUnitElement element);
    // Throw kAudioUnitErr_InvalidElement when the element is missing.
    AUIOElement* GetIOElement(AudioUnitScope scope, AudioUnitElement element);
    AUInputElement* GetInput(AudioUnitElement element);
    AUOutputElement* GetOutput(AudioUnitElement element);
    // Input or output scope only (kAudioUnitErr_InvalidScope otherwise).
    // Elements made on an initialized unit get their buffers at once.
    void SetBusCount(AudioUnitScope scope, UInt32 count);
    virtual bool BusCountWritable(AudioUnitScope scope);

    // Stream formats.
    // True by default while the unit is not initialized.
    virtual bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element);
    // Applies a new format to an element and announces it.
    virtual OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                        const AudioStreamBasicDescription& previous,
                                        const AudioStreamBasicDescription& format);
    // The supported pairs of channel counts; 0 (none) by default, and then the
    // property is not supported.
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);

    // Properties not answered by the dispatch. By default they are invalid.
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, bool& outWritable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);
    // Calls the listeners of the property. Real-time safe.
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

    // Parameters: by default the element's stored value.
    virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue& outValue);
    virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
    // Scheduled parameter events. CheckParameterEvent refuses an unknown
    // event type, element or parameter. CheckParameterEvents checks a whole
    // call before ScheduleParameterEvents takes it, all of it or, on a
    // failure, none; by default ramps are refused (kAudio_UnimplementedError)
    // and the events' values are set at once, whatever their offset.
    OSStatus CheckParameterEvent(const AudioUnitParameterEvent& event);
    virtual OSStatus CheckParameterEvents(const AudioUnitParameterEvent* events, UInt32 count);
    virtual OSStatus ScheduleParameterEvents(const AudioUnitParameterEvent* events, UInt32 count);
    // kAudioUnitErr_InvalidParameter by default. The info arrives zeroed.
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                      AudioUnitParameterInfo& outInfo);

    // Rendering.
    // Renders one output bus; by default bus 0 through Render.
    virtual OSStatus RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                               UInt32 bus, UInt32 frames);
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                            UInt32 frames);
    // True, remembering the time stamp as the current render time, when its
    // sample time differs from the last one remembered (or none was): the
    // first bus pulled in a render cycle. Real-time safe.
    bool NeedsToRender(const AudioTimeStamp& timeStamp);
    const AudioTimeStamp& CurrentRenderTime() const { return m_currentRenderTime; }
    UInt32 GetMaxFramesPerSlice() const { return m_maxFramesPerSlice; }
    // Refused with kAudioUnitErr_Initialized on an initialized unit (whose
    // buffers are sized for the old value); announces the property.
    OSStatus SetMaxFramesPerSlice(UInt32 frames);

    // State and presets.
    // The class-info dictionary: "version", "type", "subtype", "manufacturer"
    // (numbers), "data" (the parameter values) and "name" (the preset's name).
    virtual OSStatus SaveState(CFPropertyListRef* outData);
    // Checks the identity keys against the component, then restores the
    // parameter values and the preset's name; a dictionary that is not this
    // component's or whose data is damaged changes nothing
    // (kAudioUnitErr_InvalidPropertyValue).
    virtual OSStatus RestoreState(CFPropertyListRef data);
    // The factory presets (an array of AUPreset pointers) for the caller to
    // release; kAudioUnitErr_InvalidProperty (none) by default.
    virtual OSStatus GetPresets(CFArrayRef* outData) const;
    virtual OSStatus NewFactoryPresetSet(const AUPreset& preset);
    // Makes the preset the current one; false for a number below 0.
    bool SetAFactoryPresetAsCurrent(const AUPreset& preset);
    // The current preset; its name is not retained for the caller.
    const AUPreset& GetCurrentPreset() const { return m_currentPreset; }

    virtual Float64 GetLatency();
    virtual Float64 GetTailTime();
    virtual bool SupportsTail();
    // Views of the older Carbon kind: none by default.
    virtual UInt32 GetNumCustomUIComponents();
    virtual void GetUIComponentDescs(ComponentDescription* outDescriptions);

    // The host's callbacks for its musical position (zeroed until it sets
    // them).
    const HostCallbackInfo& GetHostCallbackInfo() const { return m_hostCallbacks; }

    // The host's calls, for the lookups and the older entry's dispatcher.
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32* outDataSize, Boolean* outWritable);
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData, UInt32* ioDataSize);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);
    OSStatus DispatchGetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue* outValue);
    OSStatus DispatchSetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
    // A call with an event that CheckParameterEvents refuses changes nothing.
    OSStatus DispatchScheduleParameters(const AudioUnitParameterEvent* events, UInt32 numEvents);
    OSStatus DispatchReset(AudioUnitScope scope, AudioUnitElement element);
    OSStatus DispatchInitialize() { return DoInitialize(); }
    OSStatus DispatchUninitialize();
    // kAudio_MemFullError when 32 listeners are registered already.
    OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData);
    // Removes every registration of the procedure for the property, or only
    // those with the user data.
    OSStatus RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                    bool matchUserData);
    // kAudio_MemFullError when 16 notifications are registered already.
    OSStatus AddRenderNotify(AURenderCallback proc, void* userData);
    OSStatus RemoveRenderNotify(AURenderCallback proc, void* userData);
    // The host's render call: checks the bus, the frame count against the
    // maximum frames per slice and the buffer list, calls the render
    // notifications with the pre-render flag, RenderBus, and the
    // notifications with the post-render flag (and the post-render error flag
    // after a failure). Real-time safe.
    OSStatus DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp, UInt32 bus,
                      UInt32 frames, AudioBufferList* ioData);

private:
    struct PropertyListener
    {
        AudioUnitPropertyID id;
        AudioUnitPropertyListenerProc proc;
        void* userData;
    };
    struct RenderNotification
    {
        AURenderCallback proc;
        void* userData;
    };

    void ReallocateBuffers();
    void SetCurrentPreset(const AUPreset& preset);
    void NotifyRender(AudioUnitRenderActionFlags flags, const AudioTimeStamp& timeStamp, UInt32 bus, UInt32 frames,
                      AudioBufferList* ioData);
    OSStatus CheckHostBuffers(const AUOutputElement& output, UInt32 frames, const AudioBufferList& list) const;

    UInt32 m_initialInputs;
    UInt32 m_initialOutputs;
    bool m_elementsCreated = false;
    bool m_initialized = false;
    AUScope m_global;
    AUScope m_inputs;
    AUScope m_outputs;
    UInt32 m_maxFramesPerSlice = kDefaultMaxFramesPerSlice;
    AudioTimeStamp m_currentRenderTime{};
    // Cleared by a reset or a set-up on a host thread while the render
    // thread reads it.
    std::atomic<bool> m_hasRenderTime{false};
    AUPreset m_currentPreset{};
    HostCallbackInfo m_hostCallbacks{};
    AUCallbackList<PropertyListener, 32> m_propertyListeners;
    AUCallbackList<RenderNotification, 16> m_renderNotifications;
};
