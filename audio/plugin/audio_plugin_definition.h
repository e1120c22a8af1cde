// What a format shell hands the plug-in internals to build one instance: the
// filter and GUI (both owned by the internals from then on) and the
// descriptions and options the instance is built with. Read once, by the
// internals' constructor.
#pragma once

#include "audio/dsp/filter.h"
#include "audio/plugin/audio_plugin_model.h"
#include "audio/plugin/audio_plugin_options.h"
#include "datamodel/values/package_info.h"

namespace Orrin::Audio::Plugin {

class ICustomPluginGUI;
class IAudioEngineControl;

struct CAudioPluginDefinition
{
    // Required; owned by the internals once handed over.
    DSP::IFilter* filter = nullptr;
    // May be null; owned by the internals once handed over.
    ICustomPluginGUI* gui = nullptr;
    // Handed unchanged to the GUI connections; null when the shell has none.
    IAudioEngineControl* engineControl = nullptr;
    // Hz; the default of the global output refresh rate.
    double defaultOutputDataRate = 50.0;
    // When set, a copy replaces the filter's product info.
    const DSP::IConstFilterProductInfo* productInfo = nullptr;
    // Also names the data paths.
    const IPackageInfo* packageInfo = nullptr;
    // The module whose data folder holds the package, read while the
    // internals are made; null: the module that holds this code.
    const char* packageModulePath = nullptr;
    CAudioPluginOptions options;
    CAudioPluginModel::ModelHook modelHook = nullptr;
};

} // namespace Orrin::Audio::Plugin
