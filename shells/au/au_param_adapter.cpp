/*
 * Keeps one parameter's value in step between the plug-in, which works in plain values, and the
 * host, which works in normalized ones. Plug-in writes run through PublishValue, which stores the
 * value, sets the Audio Unit parameter and then tells the listeners. Host writes come in through
 * SetValueFromHost, which stores and tells the listeners but sends nothing back. Both paths meet
 * in the atomic value and convert with ToNormalized and FromNormalized, so the two must stay
 * inverses of each other.
 */
#include "shells/au/au_param_adapter.h"

#include <algorithm>
#include <cmath>

#include "audio/plugin/midi_cc_mapping.h"
#include "platform/audiounit/au_event_listener.h"
#include "platform/audiounit/audio_toolbox.h"

namespace OrrinExt::AUPlugin {

using Orrin::DataModel::Objects::IConstParamInfo;

CAUParamAdapter::CAUParamAdapter() : m_info(Orrin::DataModel::Objects::kParamTypeContinuous) {}

CAUParamAdapter::~CAUParamAdapter() = default;

char* CAUParamAdapter::GetValueAsText() const
{
    return Orrin::DataModel::FormatValueWithUnit(m_info, GetValue());
}

void CAUParamAdapter::SetValueFromText(const char* text)
{
    Orrin::DataModel::SetValueFromText(*this, text);
}

void CAUParamAdapter::SetValue(double value)
{
    if (std::isnan(value))
        return;
    PublishValue(value);
    if (IsCapturing() && m_notifyHost)
        NotifyHost(kAudioUnitEvent_ParameterValueChange);
}

void CAUParamAdapter::PublishValue(double value)
{
    // The filter reads this value: a state or a mapping may hold one the
    // parameter's range does not.
    if (std::isnan(value))
        return;
    // Held before the comparison, so repeating an out-of-range value is no change: in a range of 0
    // to 1 with 1 stored, 1.7 becomes 1 and stops here.
    value = Orrin::DataModel::Objects::HoldInRange(m_info, value);
    if (Orrin::DataModel::Objects::ParamFloatEquals{}(value, GetValue()))
        return;
    // Stored before the Audio Unit parameter is set: that call can come back through
    // SetValueFromHost, which then finds its value already stored and stops.
    m_value.store(value, std::memory_order_relaxed);
    if (m_audioUnit)
        AudioUnitSetParameter(m_audioUnit, m_parameterID, m_scope, m_element,
                              static_cast<AudioUnitParameterValue>(ToNormalized(value)), 0);
    m_valueChangedEvent.Notify();
}

AudioUnitParameterValue CAUParamAdapter::HoldHostValue(AudioUnitParameterValue value) const
{
    value = std::clamp(value, 0.0f, 1.0f);
    const double plain = Orrin::DataModel::Objects::HoldInRange(m_info, FromNormalized(value));
    // With a linear range of 0 to 10 in whole steps, 0.52 maps to 5.2, is held to 5 and returns as
    // 0.5. A mapping that gives no number leaves the clamped input.
    return std::isnan(plain) ? value : static_cast<AudioUnitParameterValue>(ToNormalized(plain));
}

void CAUParamAdapter::SetValueFromHost(AudioUnitParameterValue value)
{
    if (std::isnan(value))
        return;
    value = std::clamp(value, 0.0f, 1.0f);
    // Compared as floats because the host's value has only that precision. Against the double, an
    // echoed 0.1 would look new and overwrite the exact stored value with a rounded one.
    if (value == static_cast<AudioUnitParameterValue>(ToNormalized(GetValue())))
        return;
    const double plain = Orrin::DataModel::Objects::HoldInRange(m_info, FromNormalized(value));
    if (std::isnan(plain))
        return;
    m_value.store(plain, std::memory_order_relaxed);
    // The host sets values from its render thread too, which must not wait
    // for a listener another thread is adding or running.
    m_valueChangedEvent.NotifyWithoutWaiting();
}

void CAUParamAdapter::BeginCapture()
{
    // The exchange lets only the first of several begins through, so nested calls open a single
    // gesture, and the first EndCapture closes it.
    if (m_capturing.exchange(true))
        return;
    NotifyHost(kAudioUnitEvent_BeginParameterChangeGesture);
    m_beginCaptureEvent.Notify();
}

void CAUParamAdapter::EndCapture()
{
    // Cleared before anyone is told, so a listener that sets a value at the end of the gesture
    // sends the host no change event after it.
    if (!m_capturing.exchange(false))
        return;
    NotifyHost(kAudioUnitEvent_EndParameterChangeGesture);
    m_endCaptureEvent.Notify();
}

void CAUParamAdapter::Setup(AudioUnit audioUnit, AudioUnitParameterID id, AudioUnitScope scope,
                            AudioUnitElement element, const IConstParamInfo& info,
                            const Orrin::Audio::Plugin::IMIDICCSetting* mapping)
{
    // These fields are plain members, so setup must be over before another thread uses the
    // adapter.
    m_info.CopyFromWithoutMetadata(info);
    m_info.AttachObjectsFactory(info.GetObjectsFactory(), false);
    m_value.store(info.GetDefault(), std::memory_order_relaxed);
    m_mapping = mapping;
    m_audioUnit = audioUnit;
    m_scope = scope;
    m_element = element;
    m_parameterID = id;
}

double CAUParamAdapter::ToNormalized(double value) const
{
    if (m_mapping)
        return Orrin::DataModel::Objects::ParamValueToNormalized(m_info, *m_mapping, value);
    const double position = m_info.GetPositionMapper().ValueToPosition(value);
    // The NaN test comes first because clamp would let a NaN through to the host.
    return std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
}

double CAUParamAdapter::FromNormalized(double normalized) const
{
    if (m_mapping)
        return Orrin::DataModel::Objects::NormalizedToParamValue(m_info, *m_mapping, normalized);
    return m_info.GetPositionMapper().PositionToValue(normalized);
}

void CAUParamAdapter::NotifyHost(AudioUnitEventType type) const
{
    AudioUnitEvent event{};
    event.mEventType = type;
    event.mArgument.mParameter = AudioUnitParameter{m_audioUnit, m_parameterID, m_scope, m_element};
    AUEventListenerNotify(nullptr, nullptr, &event);
}

} // namespace OrrinExt::AUPlugin
