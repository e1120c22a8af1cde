// I/O configurations for the shell's tests: plain ones, without buses, and
// ones with named buses of given channel counts.
#pragma once

#include <vector>

#include "audio/dsp/process_info.h"

namespace OrrinExt::AUPlugin::Testing {

using Orrin::Audio::DSP::CBusInfo;
using Orrin::Audio::DSP::CIOConfiguration;
using Orrin::Audio::DSP::CProcessInfo;

// Both bus collections are emptied after construction, so the channel counts survive only as the
// plain numbers given to the constructor. The rules' tests rely on this to reach the case of a
// configuration that declares no buses.
inline CIOConfiguration WithoutBuses(int32_t inputs, int32_t outputs)
{
    CIOConfiguration configuration(inputs, outputs, "plain");
    configuration.GetInputBusses().Resize(0);
    configuration.GetOutputBusses().Resize(0);
    return configuration;
}

// Input buses of the given channel counts; outputs likewise.
inline CIOConfiguration WithBuses(std::vector<int32_t> inputs, std::vector<int32_t> outputs)
{
    // The plain channel counts are the sums over the buses: WithBuses({2, 1}, {2}) makes a
    // configuration of 3 inputs and 2 outputs.
    int32_t in = 0;
    int32_t out = 0;
    for (int32_t channels : inputs)
        in += channels;
    for (int32_t channels : outputs)
        out += channels;
    CIOConfiguration configuration(in, out, "buses");
    configuration.GetInputBusses().Resize(static_cast<int>(inputs.size()));
    for (size_t i = 0; i < inputs.size(); ++i)
        configuration.GetInputBusses().GetVector()[static_cast<int>(i)] =
            CBusInfo(i == 0 ? "Main In" : "Side", 0, inputs[i]);
    configuration.GetOutputBusses().Resize(static_cast<int>(outputs.size()));
    for (size_t i = 0; i < outputs.size(); ++i)
        configuration.GetOutputBusses().GetVector()[static_cast<int>(i)] =
            CBusInfo(i == 0 ? "Main Out" : "Aux", 0, outputs[i]);
    // The layout call comes last, once every bus stands in its place with its channel count.
    CIOConfiguration::LayOutBusses(configuration.GetInputBusses());
    CIOConfiguration::LayOutBusses(configuration.GetOutputBusses());
    return configuration;
}

// Count and array come from the same vector and so agree; a test that names no default passes -1.
inline CProcessInfo Info(std::vector<CIOConfiguration> configurations, int32_t defaultIndex = -1)
{
    return CProcessInfo(static_cast<int32_t>(configurations.size()), configurations.data(), defaultIndex);
}

} // namespace OrrinExt::AUPlugin::Testing
