// Adjusts the processing set-up handed to a hosted processor. A skin may
// supply one in the metadata of the custom property that hosts a plug-in,
// under the name "AudioInitConfig"; the system itself supplies none, and
// without one the host's set-up is applied unchanged.
#pragma once

#include "audio/dsp/process_info.h"
#include "core/runtime/type_info.h"

namespace Orrin::Audio::Plugin {
struct PluginProcessingSetup;
}

namespace Orrin::Audio::DSP {

class IAudioInitConfig
{
public:
    // The set-up to apply to a processor with this process information when
    // the host asks for `requested`.
    virtual Plugin::PluginProcessingSetup AdjustParams(const IProcessInfo& processInfo,
                                                       const Plugin::PluginProcessingSetup& requested) = 0;
    virtual ~IAudioInitConfig() = default;
};

} // namespace Orrin::Audio::DSP

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<Audio::DSP::IAudioInitConfig>
{
    static constexpr const char* kName = "IAudioInitConfig";
    static constexpr const char* kGUID = "{A0BE585B-1E48-4115-926B-735420DD2024}";
};

} // namespace Orrin::Runtime
