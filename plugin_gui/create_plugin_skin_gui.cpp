#include <mutex>

#include "audio/plugin/plugin_skin_gui_creator.h"
#include "gui/message_box.h"
#include "plugin_gui/audio_plugin_skin_gui.h"

namespace Orrin::Audio::Plugin {

namespace {

[[maybe_unused]] const bool g_installed = [] {
    SetPluginSkinGUICreator(&CreatePluginSkinGUI);
    return true;
}();

} // namespace

ICustomPluginGUI* CreatePluginSkinGUI()
{
    // A plug-in with a GUI shows its messages as alerts from now on, whatever
    // subsystem reports them.
    static std::once_flag installed;
    std::call_once(installed, [] { GUI::InstallNativeMessageBoxes(); });
    return new CAudioPluginSkinGUI();
}

} // namespace Orrin::Audio::Plugin
