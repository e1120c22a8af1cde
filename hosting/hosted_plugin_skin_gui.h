// The generic editor of a hosted plug-in that brings no editor of its own:
// a plug-in skin GUI attached to the hosted instance instead of the plug-in
// core. The skin it shows binds to the instance as a plug-in's own skin binds
// to its DSP: the parameters as "dsp.input0" ..., the strings, the process
// and product information (and the defines made from them), the presets
// manager when the instance has one, and its state for preset copy and
// paste. Hosted parameters change on the plug-in's own threads, so the
// values published to the skin poll them.
//
// Main thread only, like every editor.
#pragma once

#include "audio/plugin/gui_connections.h"
#include "audio/plugin/plugin_editor.h"
#include "plugin_gui/audio_plugin_skin_gui.h"

namespace Orrin::Audio::Plugin {
class IAudioPlugin;
}

namespace Orrin::Audio::PluginHost {

class CHostedPluginSkinGUI : public Plugin::CAudioPluginSkinGUI
{
public:
    // Attached to `plugin` (not owned, may be null) and drawn at `scale`
    // times the skin's size; a scale nothing can be drawn at keeps 1.
    CHostedPluginSkinGUI(Plugin::IAudioPlugin* plugin, double scale);
    // Detaches the plug-in before the base goes.
    ~CHostedPluginSkinGUI() override;

    // Null detaches; the plug-in already attached changes nothing.
    void SetPlugin(Plugin::IAudioPlugin* plugin);
    Plugin::IAudioPlugin* GetPlugin() const { return m_plugin; }
    // The skin file the editor shows: read when the editor opens, or (when
    // already open) on the GUI thread soon after.
    void LoadSkin(const char* path) { SetSkinFilePath(path); }
    // The editor the plug-in editor window opens.
    Plugin::IPluginEditor& GetEditor() { return m_editor; }

    // The record a skin GUI connects to for `plugin`.
    static void FillConnections(Plugin::IAudioPlugin& plugin, Plugin::CGUIConnections& record);

private:
    Plugin::CPluginEditor m_editor{this};
    Plugin::IAudioPlugin* m_plugin = nullptr;
};

} // namespace Orrin::Audio::PluginHost
