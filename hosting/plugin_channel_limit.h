// The most audio channels a hosted plug-in may have on each side. A plug-in
// that asks for more is refused rather than given buffers for them, and
// every block would otherwise walk them all.
#pragma once

namespace Orrin::Audio::PluginHost {

inline constexpr int kMaxPluginChannels = 64;

} // namespace Orrin::Audio::PluginHost
