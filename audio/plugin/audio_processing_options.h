// The audio options kept with a hosted plug-in that its host applies around
// the plug-in's processor: an endless tail (never suspended on silence) and a
// latency setting (-1 when none is set). Both are only stored and saved here.
#pragma once

#include "core/runtime/type_info.h"

namespace Orrin::Audio::Plugin {

class IAudioProcessingOptions
{
public:
    virtual void SetInfiniteTail(bool infinite) = 0;
    virtual bool GetInfiniteTail() const = 0;
    virtual void SetLatency(int latency) = 0;
    virtual int GetLatency() const = 0;
    virtual ~IAudioProcessingOptions() = default;
};

} // namespace Orrin::Audio::Plugin

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<Audio::Plugin::IAudioProcessingOptions>
{
    static constexpr const char* kName = "IAudioProcessingOptions";
    static constexpr const char* kGUID = "{CCD5643C-6A94-401C-97AB-8FDC61E96F56}";
};

} // namespace Orrin::Runtime
