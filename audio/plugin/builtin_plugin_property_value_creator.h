// The maker of the custom property value that hosts a plug-in of this system
// inside a skin ("Builtin" plug-in property values). The hosting subsystem
// installs it at static initialisation; without one, properties marked to
// host this very plug-in keep their value.
#pragma once

#include "datamodel/objects/dynamic_property_value.h"

namespace Orrin::Audio::Plugin {

class IAudioPlugin;

// A new value hosting `plugin`, which it owns from the call on (also when it
// returns null); `extra` is the options' extra text, may be null.
using BuiltInPluginPropertyValueCreator = DataModel::Objects::IDynamicPropertyValue* (*)(IAudioPlugin* plugin,
                                                                                         const char* extra);

// Null removes the creator. Not synchronized: install before instances exist.
void SetBuiltInPluginPropertyValueCreator(BuiltInPluginPropertyValueCreator creator);
BuiltInPluginPropertyValueCreator GetBuiltInPluginPropertyValueCreator();

} // namespace Orrin::Audio::Plugin
