// One plug-in parameter seen from both sides: to the plug-in's internals and
// user interface a captured parameter like any other, to the host an Audio
// Unit parameter of the instance (global scope, element 0) whose value the
// host sees normalized to 0-1 through the parameter's MIDI CC and automation
// setting, and whose edit gestures the host is told about.
//
// The plug-in writes with SetValue (inside BeginCapture/EndCapture for a
// user's gesture): the Audio Unit parameter follows, and during a gesture
// the host receives a value-change event. Output parameters are written with
// PublishValue, which never sends events. The host writes through its
// SetParameter call, which ends in SetValueFromHost.
//
// Threads: the host may set values from its audio or automation thread while
// the user interface reads them, so the value is atomic and the events are
// thread-safe providers; gestures come from the main thread.
#pragma once

#include <atomic>

#include "audio/midi/midi_cc_setting.h"
#include "core/events/mt_event_provider.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/values/param_info.h"
#include "platform/audiounit/au_event_listener.h"

namespace OrrinExt::AUPlugin {

class CAUParamAdapter : public virtual Orrin::DataModel::ICaptureParam
{
public:
    // Host notification on, not capturing, value 0, id 0, no audio unit, a
    // continuous info.
    CAUParamAdapter();
    CAUParamAdapter(const CAUParamAdapter&) = delete;
    CAUParamAdapter& operator=(const CAUParamAdapter&) = delete;
    ~CAUParamAdapter() override;

    Orrin::Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    double GetValue() const override { return m_value.load(std::memory_order_relaxed); }
    const Orrin::DataModel::Objects::IConstParamInfo& GetInfo() const override { return m_info; }
    const Orrin::DataModel::IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    // The value formatted by the info, with its unit.
    char* GetValueAsText() const override;
    // Parses through the info and sets the value as SetValue does.
    void SetValueFromText(const char* text) override;
    // A NaN is ignored. PublishValue, then, during a gesture and with host
    // notification on, a value-change event to the host (also when the
    // value did not change).
    void SetValue(double value) override;

    // The value held to the info's range (a NaN is ignored); on a real
    // change: stores it, sets the Audio Unit parameter to its normalized
    // form and raises the value-changed event. No host event.
    void PublishValue(double value);
    // The normalized form of what the plug-in keeps of a host's finite
    // value: taken within 0-1, its plain value held to the info's range and
    // steps.
    AudioUnitParameterValue HoldHostValue(AudioUnitParameterValue value) const;
    // The host's normalized value: when it differs, as a float, from the
    // normalized form of the stored value, the plain value it maps to is
    // stored and the value-changed event raised; the Audio Unit parameter is
    // not written back. A NaN is ignored, values outside 0-1 are taken at
    // the nearer end and the plain value is held to the info's range (a
    // mapping may reach beyond it).
    void SetValueFromHost(AudioUnitParameterValue value);

    void BeginCapture() override;
    void EndCapture() override;
    bool IsCapturing() const override { return m_capturing.load(std::memory_order_relaxed); }
    Orrin::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Orrin::Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }

    // Makes the adapter parameter `id` of `audioUnit`: a copy of the info
    // without its metadata but sharing its objects factory (which must
    // outlive the adapter), the info's default as value, and the mapping (not
    // owned; null maps through the info's position alone). Sends nothing.
    void Setup(AudioUnit audioUnit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
               const Orrin::DataModel::Objects::IConstParamInfo& info,
               const Orrin::Audio::Plugin::IMIDICCSetting* mapping);

    AudioUnitParameterID GetParameterID() const { return m_parameterID; }
    void SetHostNotification(bool notify) { m_notifyHost = notify; }

    // The host's view of a plain value and back, through the mapping.
    double ToNormalized(double value) const;
    double FromNormalized(double normalized) const;

private:
    void NotifyHost(AudioUnitEventType type) const;

    bool m_notifyHost = true;
    AudioUnitParameterID m_parameterID = 0;
    AudioUnit m_audioUnit = nullptr;
    AudioUnitScope m_scope = kAudioUnitScope_Global;
    AudioUnitElement m_element = 0;
    Orrin::DataModel::Objects::CParamInfo m_info;
    const Orrin::Audio::Plugin::IMIDICCSetting* m_mapping = nullptr;
    mutable Orrin::System::CMTEventProvider m_valueChangedEvent;
    mutable Orrin::System::CMTEventProvider m_beginCaptureEvent;
    mutable Orrin::System::CMTEventProvider m_endCaptureEvent;
    std::atomic<bool> m_capturing{false};
    std::atomic<double> m_value{0.0};
};

} // namespace OrrinExt::AUPlugin
