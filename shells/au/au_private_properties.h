// The plug-in's own Audio Unit properties, of the global scope, for hosts
// that know them (the render host and the shell's own view factory).
#pragma once

#include "platform/audiounit/audio_unit_properties.h"

namespace OrrinExt::AUPlugin {

// An output text of the plug-in, found by its name ("Status", "Log File",
// ...): the caller fills `inName`, the unit answers a new `outText` the
// caller releases. kAudioUnitErr_InvalidPropertyValue when the plug-in has no
// output text of that name.
constexpr AudioUnitPropertyID kOutputTextProperty = 64001;

struct AUOutputText
{
    CFStringRef inName;
    CFStringRef outText;
};

} // namespace OrrinExt::AUPlugin
