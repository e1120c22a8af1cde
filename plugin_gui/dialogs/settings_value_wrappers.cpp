/*
 * Presents MIDI settings, plain values and existing parameters as capture parameters. Each factory
 * binds an object's getter, setter and changed event in a wrapper, then fills in the wrapper's
 * info with a range, a default and a type, in most cases through DescribeSetting. The factories
 * that take a pointer accept null and then pass no event, so a wrapper can be made without an
 * object behind it. What a factory returns was made with new, and the caller has to give it an
 * owner.
 */
#include "plugin_gui/dialogs/settings_value_wrappers.h"

#include "datamodel/values/param_rounding.h"

namespace Orrin::Audio::Plugin {

using DataModel::Objects::CParamInfo;
using DataModel::Objects::kParamTypeBoolean;
using DataModel::Objects::kParamTypeContinuous;
using DataModel::Objects::kParamTypeInteger;

// Reads and writes go through to param, and its changed event serves as the mirror's own. The info
// is different: it is copied once, here.
CParamMirrorWrapper::CParamMirrorWrapper(DataModel::Objects::CCaptureParam& param)
    : TCaptureValueWrapper(&param, &DataModel::Objects::CCaptureParam::GetValue,
                           &DataModel::Objects::CCaptureParam::SetValue, &param.GetValueChangedEvent(), &param)
{
    GetWritableInfo().CopyFrom(param.GetInfo());
}

// The range and default are entered while the type is continuous, and the final type comes last.
// Keep that order, so that the limit setters do not run under an integer or boolean type. Only the
// description is written, not the wrapped value.
void DescribeSetting(CParamInfo& info, double min, double max, double defaultValue, unsigned type)
{
    info.SetType(kParamTypeContinuous);
    info.SetMin(min);
    info.SetMax(max);
    info.SetDefault(defaultValue);
    info.SetType(type);
}

// The getter and setter pick the flag, so one function serves any on/off field of a setting.
// Wrappers made for the same setting are all given its one changed event, which therefore does not
// tell them which field changed.
CMIDICCSettingBoolWrapper* NewMIDICCSwitch(IMIDICCSetting* setting, bool (IMIDICCSetting::*getter)() const,
                                           void (IMIDICCSetting::*setter)(bool))
{
    // The event is asked for only when there is a setting, since calling through a null pointer
    // would be undefined.
    auto* wrapper = new CMIDICCSettingBoolWrapper(setting, getter, setter,
                                                  setting ? &setting->GetChangedEvent() : nullptr);
    DescribeSetting(wrapper->GetWritableInfo(), 0.0, 1.0, 0.0, kParamTypeBoolean);
    return wrapper;
}

// The limits are doubles because the info takes them that way, although the accessors work with
// int.
CMIDICCSettingIntWrapper* NewMIDICCInteger(IMIDICCSetting* setting, int (IMIDICCSetting::*getter)() const,
                                           void (IMIDICCSetting::*setter)(int), double min, double max,
                                           double defaultValue)
{
    auto* wrapper = new CMIDICCSettingIntWrapper(setting, getter, setter,
                                                 setting ? &setting->GetChangedEvent() : nullptr);
    DescribeSetting(wrapper->GetWritableInfo(), min, max, defaultValue, kParamTypeInteger);
    return wrapper;
}

// The upper limit is the last index of the curves counted by CMIDICCSettingsPane::kCurveCount: 13
// curves give 0 to 12. The two have to change together.
CMIDICCSettingCurveWrapper* NewMIDICCCurve(IMIDICCSetting* setting)
{
    return NewMIDICCInteger(setting, &IMIDICCSetting::GetCurve, &IMIDICCSetting::SetCurve, 0.0, 12.0,
                            CMIDICCSetting::kDefaultCurve);
}

// A range end lies on the scale of the control it limits, so the control's info is copied instead
// of using fixed limits. The defaults leave the full range open: for a control from 0 to 10, the
// lower end defaults to 0 and the upper end to 10.
CMIDICCSettingDoubleWrapper* NewMIDICCRangeEnd(IMIDICCSetting* setting,
                                               const DataModel::Objects::IConstParamInfo& control, bool maximum)
{
    auto* wrapper = maximum ? new CMIDICCSettingDoubleWrapper(setting, &IMIDICCSetting::GetMax,
                                                              &IMIDICCSetting::SetMax,
                                                              setting ? &setting->GetChangedEvent() : nullptr)
                            : new CMIDICCSettingDoubleWrapper(setting, &IMIDICCSetting::GetMin,
                                                              &IMIDICCSetting::SetMin,
                                                              setting ? &setting->GetChangedEvent() : nullptr);
    CParamInfo& info = wrapper->GetWritableInfo();
    info.CopyFrom(control);
    // Has to follow CopyFrom, which would otherwise bring back the control's own default.
    info.SetDefault(maximum ? control.GetMax() : control.GetMin());
    return wrapper;
}

// The counterpart of NewMIDICCSwitch for an action trigger, with the accessors fixed to its MIDI
// enable flag.
CMIDITriggerBoolWrapper* NewMIDITriggerSwitch(IMIDIActionTriggerSetting* setting)
{
    auto* wrapper = new CMIDITriggerBoolWrapper(setting, &IMIDIActionTriggerSetting::IsMidiEnabled,
                                                &IMIDIActionTriggerSetting::SetMidiEnabled,
                                                setting ? &setting->GetChangedEvent() : nullptr);
    DescribeSetting(wrapper->GetWritableInfo(), 0.0, 1.0, 0.0, kParamTypeBoolean);
    return wrapper;
}

CMIDITriggerIntWrapper* NewMIDITriggerInteger(IMIDIActionTriggerSetting* setting,
                                              int (IMIDIActionTriggerSetting::*getter)() const,
                                              void (IMIDIActionTriggerSetting::*setter)(int), double min, double max,
                                              double defaultValue)
{
    auto* wrapper = new CMIDITriggerIntWrapper(setting, getter, setter,
                                               setting ? &setting->GetChangedEvent() : nullptr);
    DescribeSetting(wrapper->GetWritableInfo(), min, max, defaultValue, kParamTypeInteger);
    return wrapper;
}

// Takes a reference, so unlike the other factories it has no null case. The switch runs from 0 to
// 1 and its default is off.
DataModel::CEnabledParamWrapper* NewLearnSwitch(Core::IEnable& learner)
{
    auto* wrapper = new DataModel::CEnabledParamWrapper(learner);
    DescribeSetting(wrapper->GetWritableInfo(), 0.0, 1.0, 0.0, kParamTypeBoolean);
    return wrapper;
}

// The default is the caller's choice here, whereas the MIDI and Learn switches are described as
// off by default.
CBoolValueParamWrapper* NewBoolValueParam(Core::TValue<bool>* value, double defaultValue)
{
    auto* wrapper = new CBoolValueParamWrapper(value, &Core::TValue<bool>::GetValue, &Core::TValue<bool>::SetValue,
                                               value ? &value->GetValueChangedEvent() : nullptr);
    DescribeSetting(wrapper->GetWritableInfo(), 0.0, 1.0, defaultValue, kParamTypeBoolean);
    return wrapper;
}

// The type describes how the number is to be treated; the value behind it stays a double even when
// the caller passes an integer type.
CDoubleValueParamWrapper* NewDoubleValueParam(Core::TValue<double>* value, double min, double max,
                                              double defaultValue, unsigned type)
{
    auto* wrapper = new CDoubleValueParamWrapper(value, &Core::TValue<double>::GetValue,
                                                 &Core::TValue<double>::SetValue,
                                                 value ? &value->GetValueChangedEvent() : nullptr);
    DescribeSetting(wrapper->GetWritableInfo(), min, max, defaultValue, type);
    return wrapper;
}

} // namespace Orrin::Audio::Plugin
