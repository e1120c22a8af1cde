// The values behind the controls of the set-up dialogs and the settings
// panes, published as parameters: plain working values (a TValue of bool or
// double), a parameter seen through a second object, an object's enabled
// state (CEnabledParamWrapper) and the fields of a MIDI CC or trigger
// setting. Bools read 0 or 1 and any value but 0 writes true; whole numbers
// are truncated toward zero. A wrapper without a target reads its info's
// default. Main thread only, like the controls that drive them.
#pragma once

#include "audio/midi/midi_action_trigger_setting.h"
#include "audio/midi/midi_cc_setting.h"
#include "core/events/value.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/common_property_wrappers.h"

namespace Orrin::Audio::Plugin {

template <typename Target, typename T>
using TSettingParamWrapper =
    DataModel::TCaptureValueWrapper<Target, DataModel::Objects::IConstParamInfo, DataModel::Objects::CParamInfo, T, T,
                                    DataModel::DefaultGetValueConverter<T, double, T>>;

// Working values of the settings dialog. The value's own event is the
// parameter's, so the control follows changes made elsewhere.
using CBoolValueParamWrapper = TSettingParamWrapper<Core::TValue<bool>, bool>;
using CDoubleValueParamWrapper = TSettingParamWrapper<Core::TValue<double>, double>;

// A second face of a parameter: its own setter, change event and gestures.
class CParamMirrorWrapper : public TSettingParamWrapper<DataModel::Objects::CCaptureParam, double>
{
public:
    explicit CParamMirrorWrapper(DataModel::Objects::CCaptureParam& param);
};

// The fields of a MIDI CC setting: two switches, channel and number, the
// response curve (an index of the curve table) and the range.
using CMIDICCSettingBoolWrapper = TSettingParamWrapper<IMIDICCSetting, bool>;
using CMIDICCSettingIntWrapper = TSettingParamWrapper<IMIDICCSetting, int>;
using CMIDICCSettingDoubleWrapper = TSettingParamWrapper<IMIDICCSetting, double>;
using CMIDICCSettingCurveWrapper = CMIDICCSettingIntWrapper;
using CMIDITriggerBoolWrapper = TSettingParamWrapper<IMIDIActionTriggerSetting, bool>;
using CMIDITriggerIntWrapper = TSettingParamWrapper<IMIDIActionTriggerSetting, int>;

// The description every field gets: continuous first, then range, default
// and type, in that order.
void DescribeSetting(DataModel::Objects::CParamInfo& info, double min, double max, double defaultValue,
                     unsigned type);

// The wrappers with their descriptions; the caller owns each. The setting's
// changed event is theirs. A null target reads the default.
CMIDICCSettingBoolWrapper* NewMIDICCSwitch(IMIDICCSetting* setting, bool (IMIDICCSetting::*getter)() const,
                                           void (IMIDICCSetting::*setter)(bool));
CMIDICCSettingIntWrapper* NewMIDICCInteger(IMIDICCSetting* setting, int (IMIDICCSetting::*getter)() const,
                                           void (IMIDICCSetting::*setter)(int), double min, double max,
                                           double defaultValue);
// 0 to 12, default 6 (linear).
CMIDICCSettingCurveWrapper* NewMIDICCCurve(IMIDICCSetting* setting);
// The control's description copied whole, then its default set to the
// control's minimum (for "min") or maximum (for "max").
CMIDICCSettingDoubleWrapper* NewMIDICCRangeEnd(IMIDICCSetting* setting, const DataModel::Objects::IConstParamInfo& control,
                                               bool maximum);
CMIDITriggerBoolWrapper* NewMIDITriggerSwitch(IMIDIActionTriggerSetting* setting);
CMIDITriggerIntWrapper* NewMIDITriggerInteger(IMIDIActionTriggerSetting* setting,
                                              int (IMIDIActionTriggerSetting::*getter)() const,
                                              void (IMIDIActionTriggerSetting::*setter)(int), double min, double max,
                                              double defaultValue);
// A learner's switch, boolean 0 to 1, default 0; its enabled event is the
// parameter's.
DataModel::CEnabledParamWrapper* NewLearnSwitch(Core::IEnable& learner);
CBoolValueParamWrapper* NewBoolValueParam(Core::TValue<bool>* value, double defaultValue);
CDoubleValueParamWrapper* NewDoubleValueParam(Core::TValue<double>* value, double min, double max,
                                              double defaultValue, unsigned type);

} // namespace Orrin::Audio::Plugin
