// The most audio channels a hosted plug-in may have on each side. A plug-in
// that asks for more is refused rather than given buffers for them, and
// every block would otherwise walk them all.
#pragma once

#include <cstdint>
#include <string>

namespace Orrin::Audio::PluginHost {

inline constexpr int kMaxPluginChannels = 64;

inline bool FitsPluginChannelLimit(int64_t inputs, int64_t outputs)
{
    return inputs <= kMaxPluginChannels && outputs <= kMaxPluginChannels;
}

// Why a plug-in with these counts is refused, for the user.
inline std::string PluginChannelLimitReason(int64_t inputs, int64_t outputs)
{
    return "The plug-in has " + std::to_string(inputs) + " inputs and " + std::to_string(outputs) +
           " outputs; at most " + std::to_string(kMaxPluginChannels) + " of each are supported.";
}

} // namespace Orrin::Audio::PluginHost
