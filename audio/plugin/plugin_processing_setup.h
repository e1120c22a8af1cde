// The processing context handed to every new custom property value: the
// sample rate, then five counts taken from the processing-side model.
#pragma once

#include <cstdint>

namespace Orrin::Audio::Plugin {

struct PluginProcessingSetup
{
    double sampleRate = 0.0;
    int32_t maxBlockSize = 0;
    int32_t connectedInputs = 0;
    int32_t connectedOutputs = 0;
    int32_t inputBusses = 0;
    int32_t outputBusses = 0;

    // Field by field; a NaN rate never equals, so it counts as a change.
    bool operator==(const PluginProcessingSetup&) const = default;
};

} // namespace Orrin::Audio::Plugin
