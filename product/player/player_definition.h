// What the plug-in shell sees of the player: the package read once when the
// binary loads, the gate its entries ask before they make an instance, and
// the callbacks that tell it which filter, skin GUI, product, package and
// options an instance has.
//
// The package and its project are read by a static initialiser, on the
// thread that loads the binary, before the host can call an entry; from then
// on they are only read. The callbacks run on the thread that opens an
// instance.
#pragma once

#include "audio/dsp/filter.h"
#include "audio/dsp/filter_product_info.h"
#include "audio/plugin/audio_plugin_options.h"
#include "audio/plugin/custom_plugin_gui.h"
#include "datamodel/objects/custom_app_model.h"
#include "datamodel/values/package_info.h"
#include "product/player/kvx_player_project.h"

namespace PluginsFilters {

// The static initialiser: a fresh global project, the package read into it
// and the default skin probed. Without an argument, the package of the
// module that holds this code; with one, the package of that module file
// (which the players then read too).
void InitPlayerPackage();
void InitPlayerPackage(const char* modulePath);

// Whether the package loaded at start-up. When it did not, every call shows
// the user an information box saying so first.
bool CheckPlayerPackage();

// The project the static initialiser read.
const CKvxPlayerProject& GetPlayerProject();

// Definition callbacks, in the order the shell asks them.
// A new player of the global project; the caller owns it.
Orrin::Audio::DSP::IFilter* CreatePluginFilter();
// The skin GUI when the package has a default skin, else null; the caller
// owns it.
Orrin::Audio::Plugin::ICustomPluginGUI* CreatePluginGUI();
// The project's "plugin" and "package" objects.
const Orrin::Audio::DSP::IConstFilterProductInfo* GetPluginProductInfo();
const Orrin::Audio::Plugin::IPackageInfo* GetPluginPackageInfo();
// The project's "default_output_data_rate".
double GetDefaultOutputDataRate();
void GetPluginOptions(Orrin::Audio::Plugin::CAudioPluginOptions& options);
// No 1-in 1-out entry beside the filter's own configurations.
bool HasExtraMonoConfiguration();

// The skin GUI of a player plug-in built from `project`, set up by
// SetUpPlayerSkinModel. Null while no skin GUI maker is installed.
Orrin::Audio::Plugin::ICustomPluginGUI* CreatePlayerSkinGUI(const CKvxPlayerProject& project);
// Registers the tool's editing action types as actions that do nothing and
// sets the variables that describe the player: no edit mode, the numbers of
// parameter and string slots (from a player made for the purpose and
// destroyed again) and the default script's data folder.
void SetUpPlayerSkinModel(Orrin::AppEngine::ICustomAppModel& model, const CKvxPlayerProject& project);

} // namespace PluginsFilters
