#include "audio/plugin/plugin_skin_gui_creator.h"

namespace Orrin::Audio::Plugin {

namespace {

// Function-local so that a creator installed from another static initialiser
// finds it constructed.
PluginSkinGUICreator& Creator()
{
    static PluginSkinGUICreator creator = nullptr;
    return creator;
}

} // namespace

void SetPluginSkinGUICreator(PluginSkinGUICreator creator)
{
    Creator() = creator;
}

PluginSkinGUICreator GetPluginSkinGUICreator()
{
    return Creator();
}

} // namespace Orrin::Audio::Plugin
