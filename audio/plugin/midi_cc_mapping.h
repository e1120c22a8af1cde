// Conversions between a parameter's value and a normalised controller value
// in [0, 1] through a MIDI CC setting: the setting's min and max (parameter
// units, taken through the parameter's position mapper) and its response
// curve. Min above max reverses the direction. Pure functions: any thread,
// the audio thread included, may call them.
#pragma once

#include "audio/midi/midi_cc_setting.h"
#include "datamodel/values/param_info.h"

namespace Orrin::DataModel::Objects {

// Parameter to MIDI: the inverse curve of the value's position within the
// setting's range, clamped to [0, 1] (a NaN clamps to 1). With min and max at
// the same position the offset from min is clamped instead, never divided.
double ParamValueToNormalized(const IConstParamInfo& info, const Audio::Plugin::IMIDICCSetting& setting,
                              double value);

// MIDI to parameter: the value at min's position plus the curve of `x` times
// the range of positions. Neither `x` nor the curve's result is clamped: x
// outside [0, 1] is extrapolated through the curve.
double NormalizedToParamValue(const IConstParamInfo& info, const Audio::Plugin::IMIDICCSetting& setting,
                              double x);

// Makes the shared curve functions of every response curve, which are
// otherwise made on their first use: call before the audio thread maps.
void PrepareMappingCurves();

// A value arriving from outside the instance (a state, a preset, MIDI, the
// host) held to the info's range: raised to the minimum, then lowered to the
// maximum, as the data model's parameters do. A NaN stays NaN for the caller
// to drop. States saved before a range shrank are the ordinary source.
double HoldInRange(const IConstParamInfo& info, double value);

} // namespace Orrin::DataModel::Objects
