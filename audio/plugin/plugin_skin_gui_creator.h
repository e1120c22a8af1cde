// The maker of the plug-in's skin GUI. The plug-in GUI library installs it at
// static initialisation; layers below that library (the player) make their
// skin GUI through it, and without it they have none.
#pragma once

namespace Orrin::Audio::Plugin {

class ICustomPluginGUI;

// A new skin GUI, owned by the caller.
using PluginSkinGUICreator = ICustomPluginGUI* (*)();

// Null removes the creator. Not synchronized: install before instances exist.
void SetPluginSkinGUICreator(PluginSkinGUICreator creator);
PluginSkinGUICreator GetPluginSkinGUICreator();

} // namespace Orrin::Audio::Plugin
