// What a host reads about the instance's parameters outside the audio path:
// the description of each parameter (name, unit, range, default, flags), the
// text of a value and the value of a text (properties 33 and 38), and the
// latency and tail in seconds. Every parameter is described normalized to
// 0-1, as the adapters present it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "shells/au/au_params_adapter.h"

namespace OrrinExt::AUPlugin {

// The name a host shows: the custom name when there is one (not null), else
// the info's name; an output's name follows "OUT:" directly.
std::string MakeParameterDisplayName(const char* infoName, const char* customName, bool output);

// Copies UTF-8 text into a field of `size` bytes with its terminator; a text
// too long is cut before the first character that does not fit whole.
void CopyUTF8Field(char* field, size_t size, const char* text);

// The custom name of input `index` (output: `output` set), or null.
using CustomParameterName = std::function<const char*(bool output, int index)>;

// The description of parameter `id`: the display name in the C field (cut)
// and whole as a CFString the host releases; the boolean unit for a boolean
// parameter, else the custom unit with an empty unit name; range 0-1; as
// default the normalized form of the parameter's value in `snapshot` (its
// info's default when the snapshot lacks it); the base flags, plus the
// element-meta flag when there are output parameters or some input parameter
// is not persistent. Another scope than global, or an id beyond the inputs
// and outputs: kAudioUnitErr_InvalidParameter.
OSStatus DescribeParameter(AudioUnitScope scope, AudioUnitParameterID id, const CAUParamsAdapter& inputs,
                           const CConstAUParamsAdapter& outputs, const CustomParameterName& customName,
                           const std::vector<double>& snapshot, bool nonPersistentInput,
                           AudioUnitParameterInfo& outInfo);

// Property 33: the text of the given normalized value, or of the current
// value when none is given, with one blank and the unit when the info has
// one; no string when the info gives no text. An id at or beyond the total:
// kAudioUnitErr_InvalidElement.
OSStatus GetParameterStringFromValue(const CAUParamsAdapter& inputs, const CConstAUParamsAdapter& outputs,
                                     AudioUnitParameterStringFromValue& request);

// Property 38: the normalized value of the text, parsed by the parameter's
// info. A text that cannot be read: kAudioUnitErr_InvalidPropertyValue; an id
// at or beyond the total: kAudioUnitErr_InvalidElement.
OSStatus GetParameterValueFromString(const CAUParamsAdapter& inputs, const CConstAUParamsAdapter& outputs,
                                     AudioUnitParameterValueFromString& request);

// Sample counts as seconds. The latency is 0 without a positive sample rate;
// a negative tail, or no positive rate, stands for an endless tail: 86401 s.
Float64 GetLatencyInSeconds(int32_t latency, Float64 sampleRate);
Float64 GetTailInSeconds(int32_t tail, Float64 sampleRate);

} // namespace OrrinExt::AUPlugin
