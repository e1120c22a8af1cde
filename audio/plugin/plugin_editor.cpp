/*
 * Attaches the skin GUI to the given parent view, then shows it whatever attaching returned.
 */
#include "audio/plugin/plugin_editor.h"

namespace Orrin::Audio::Plugin {

bool CPluginEditor::Open(void* nativeParentView)
{
    const bool opened = m_gui->Open(nativeParentView);
    m_gui->SetVisible(true);
    return opened;
}

} // namespace Orrin::Audio::Plugin
