// The actions that move MIDI CC settings between the current preset and the
// global settings.
#include "plugin_gui/audio_plugin_skin_gui.h"

#include "audio/plugin/audio_plugin_default_settings.h"
#include "audio/plugin/midi_controller.h"

namespace Orrin::Audio::Plugin {

void CAudioPluginSkinGUI::UseGlobalControlSettings()
{
    IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings();
    IMIDIController* controller = m_connections.GetMIDIController();
    if (!settings || !controller)
        return;
    settings->GetInputCCSettings(controller->GetInputCCSettings());
    settings->GetOutputCCSettings(controller->GetOutputCCSettings());
    // Without the flags the lists are still taken.
    if (Core::TIValue<bool>* flag = m_connections.GetMIDIInputDefault())
        flag->SetValue(true);
    if (Core::TIValue<bool>* flag = m_connections.GetMIDIOutputDefault())
        flag->SetValue(true);
    ScheduleSnapshot();
}

void CAudioPluginSkinGUI::SaveAsGlobalControlSettings()
{
    IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings();
    IMIDIController* controller = m_connections.GetMIDIController();
    if (!settings || !controller)
        return;
    // A list that follows the global one already has nothing of its own.
    const Core::TIValue<bool>* inputFlag = m_connections.GetMIDIInputDefault();
    if (!inputFlag || !inputFlag->GetValue())
    {
        settings->SetInputCCSettings(controller->GetInputCCSettings());
        settings->SetMIDIOutForInputParamsEnabled(controller->GetMIDIOutForInputParamsEnabled());
    }
    const Core::TIValue<bool>* outputFlag = m_connections.GetMIDIOutputDefault();
    if (!outputFlag || !outputFlag->GetValue())
        settings->SetOutputCCSettings(controller->GetOutputCCSettings());
    settings->Save();
}

} // namespace Orrin::Audio::Plugin
