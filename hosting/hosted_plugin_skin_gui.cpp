/*
 * Keeps a skin GUI connected to one hosted plug-in: each change of plug-in fills a fresh record of
 * its parts and connects the base to it, or connects the base to null.
 */
#include "hosting/hosted_plugin_skin_gui.h"

#include "audio/plugin/audio_plugin.h"

namespace Orrin::Audio::PluginHost {

CHostedPluginSkinGUI::CHostedPluginSkinGUI(Plugin::IAudioPlugin* plugin, double scale)
{
    SetTimerProxyFlag(true);
    SetScaleFactor(scale);
    SetPlugin(plugin);
}

CHostedPluginSkinGUI::~CHostedPluginSkinGUI()
{
    // Done here, while m_editor and the other members still exist.
    Connect(nullptr);
}

void CHostedPluginSkinGUI::SetPlugin(Plugin::IAudioPlugin* plugin)
{
    if (plugin == m_plugin)
        return;
    m_plugin = plugin;
    if (!plugin)
    {
        Connect(nullptr);
        return;
    }
    Plugin::CGUIConnections record;
    FillConnections(*plugin, record);
    Connect(&record);
}

void CHostedPluginSkinGUI::FillConnections(Plugin::IAudioPlugin& plugin, Plugin::CGUIConnections& record)
{
    // Reset first, so that a field not set below carries nothing over from an earlier use of the
    // record.
    record.Reset();
    Plugin::IAudioProcessor& processor = plugin.GetAudioProcessor();
    record.productInfo = &plugin.GetProductInfo();
    record.processInfo = &processor.GetProcessInfo();
    record.inputParams = &processor.GetParams();
    record.inputStrings = processor.GetStrings();
    record.presetsManager = plugin.GetPresetsManager();
    record.pluginState = &plugin;
}

} // namespace Orrin::Audio::PluginHost
