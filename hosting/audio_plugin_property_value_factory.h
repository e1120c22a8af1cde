// One plug-in of a plug-in file (a VST 2 shell's sub-plug-in, a VST 3
// bundle's audio class) that can become a hosted plug-in value.
#pragma once

#include "audio/plugin/audio_plugin_property_value.h"

namespace Orrin::Audio::PluginHost {

class IAudioPluginPropertyValueFactory
{
public:
    // Shown to the user choosing among the plug-ins of one file.
    virtual const char* GetName() const = 0;
    // A new value with the plug-in loaded, owned by the caller, or null.
    virtual IAudioPluginPropertyValue* CreateValue() const = 0;
    // A new factory with the same plug-in, owned by the caller.
    virtual IAudioPluginPropertyValueFactory* Clone() const = 0;
    virtual ~IAudioPluginPropertyValueFactory() = default;
};

} // namespace Orrin::Audio::PluginHost
