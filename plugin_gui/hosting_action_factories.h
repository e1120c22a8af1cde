// The action types of plug-in hosting that the plug-in skin GUI registers in
// every skin it loads, apart from the parameter listing it makes itself:
// their names, in the order it registers them, and the creator of each
// type's factory. The hosting library installs the creators while it is
// initialised; a type without a creator is not registered, so the GUI works
// without that library and tests install fakes.
#pragma once

#include "core/command.h"
#include "datamodel/objects/custom_action_factory.h"

namespace Orrin::AppEngine {
class CGUISkinData;
}

namespace Orrin::Audio::Plugin {

// A new factory, owned by the caller, for a skin with this skin data, whose
// GUI runs `skinRefresh` to redraw and count a change. Neither is owned.
using HostingActionFactoryCreator = AppEngine::ICustomActionFactory* (*)(AppEngine::CGUISkinData* skinData,
                                                                         Core::ICommand* skinRefresh);

inline constexpr int kHostingActionTypeCount = 7;
inline constexpr const char* kHostingActionTypes[kHostingActionTypeCount] = {
    "load_plugin_action",
    "PluginHost::ShowPluginMenu",
    "PluginHost::LoadPluginPreset",
    "PluginHost::PluginParameterPositionToString",
    "PluginHost::PluginParameterStringToPosition",
    "PluginHost::TogglePluginParamLearn",
    "PluginHost::TogglePluginParamsAssign",
};

// Installs the creator of one of the types above (null removes it); false for
// any other name. Meant for static initialisation and tests: not
// synchronized with skin GUIs connecting.
bool SetHostingActionFactoryCreator(const char* typeName, HostingActionFactoryCreator creator);
// Null for a type without creator and for an unknown name.
HostingActionFactoryCreator GetHostingActionFactoryCreator(const char* typeName);

} // namespace Orrin::Audio::Plugin
