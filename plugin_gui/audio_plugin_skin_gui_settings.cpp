// The settings windows of the current preset and of the global settings, and
// the actions that move MIDI CC settings between the two.
#include "plugin_gui/audio_plugin_skin_gui.h"

#include <string>

#include "audio/plugin/audio_plugin_default_settings.h"
#include "audio/plugin/midi_cc_settings_copy.h"
#include "audio/plugin/midi_controller.h"
#include "core/serialization/history_manager.h"
#include "plugin_gui/dialogs/plugin_settings_dialog.h"

namespace Orrin::Audio::Plugin {

namespace {

using CSettingsList = CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting>;

// Collects pointers to the parameter descriptions in parameter order. They are borrowed, so the
// parameters must outlive the list and the dialog using it. Without input parameters the list is
// empty.
CMIDICCSettingsPane::CParams InputParamInfos(const IPluginGUIConnections& connections)
{
    CMIDICCSettingsPane::CParams infos;
    if (IInputParams* params = connections.GetInputParams())
        for (int i = 0; i < params->GetCount(); ++i)
            infos.push_back(&params->GetItem(i).GetInfo());
    return infos;
}

// The counterpart for output parameters, with the same borrowed pointers and order.
CMIDICCSettingsPane::CParams OutputParamInfos(const IPluginGUIConnections& connections)
{
    CMIDICCSettingsPane::CParams infos;
    if (const IOutputParams* params = connections.GetOutputParams())
        for (int i = 0; i < params->GetCount(); ++i)
            infos.push_back(&params->GetItem(i).GetInfo());
    return infos;
}

// "<product> <what>", or the bare words without a product description.
std::string DialogTitle(const IPluginGUIConnections& connections, const char* what)
{
    const DSP::IConstFilterProductInfo* product = connections.GetProductInfo();
    if (!product)
        return what;
    return std::string(product->GetName()) + " " + what;
}

// Shows the window modally where the skin is and answers whether the user
// accepted; its page is remembered in `memory` however it was closed.
bool RunSettingsDialog(CPluginSettingsDialog& dialog, AppEngine::CGUISkinWidget& skinWidget, const std::string& title,
                       Serialization::CMemDataObject& memory, int page)
{
    // Kept hidden until the title, position and page are set, so the user does not see the window
    // change while it is being prepared.
    dialog.SetVisible(false);
    // A window that cannot be created counts as cancelled and leaves the remembered state
    // untouched.
    if (!dialog.Create(&skinWidget))
        return false;
    dialog.SetTitle(title.c_str());
    GUI::CWindow::Center(&dialog);
    dialog.LoadDialogState(memory);
    // Comes after the restored state so that a requested page overrides the remembered one; a
    // negative page keeps the latter.
    if (page >= 0)
        dialog.SelectTab(page);
    dialog.SetVisible(true);
    const bool accepted = dialog.DoModal();
    // Emptied first so that the new state replaces the old instead of being added to it. The state
    // has to be read before Destroy, while the window still exists.
    memory.Clear();
    dialog.SaveDialogState(memory);
    dialog.Destroy();
    return accepted;
}

} // namespace

void CAudioPluginSkinGUI::ReloadAfterDialog()
{
    // The window may have been opened by the skin itself: a load now would
    // delete the widget and the action still running on the stack.
    ScheduleReload();
}

// Lets the user edit copies of the preset's settings and writes them back only after the window is
// accepted, so cancelling leaves the controller, the flags and the skin as they were. A negative
// page opens the page shown last.
void CAudioPluginSkinGUI::OpenPresetSettings(int page)
{
    IMIDIController* controller = m_connections.GetMIDIController();
    if (!controller)
        return;
    IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings();
    Core::TIValue<bool>* inputFlag = m_connections.GetMIDIInputDefault();
    Core::TIValue<bool>* outputFlag = m_connections.GetMIDIOutputDefault();

    // The working lists are sized from the controller's own lists and then filled from them.
    CSettingsList inputs(controller->GetInputCCSettings().GetCount());
    CopyMIDICCSettings(controller->GetInputCCSettings(), inputs);
    CSettingsList outputs(controller->GetOutputCCSettings().GetCount());
    CopyMIDICCSettings(controller->GetOutputCCSettings(), outputs);
    // Without the flags the lists are the preset's own.
    Core::TValue<bool> useGlobalInputs(inputFlag && inputFlag->GetValue());
    Core::TValue<bool> useGlobalOutputs(outputFlag && outputFlag->GetValue());
    Core::TValue<bool> sendMIDI(controller->GetMIDIOutForInputParamsEnabled());
    Core::TValue<bool> useGlobalSkin(m_useGlobalSkin);
    // Starts with the skin in use and is read again after the window closes.
    DataModel::CCaptureText skinFile(GetSkinFile().c_str());
    CConstMIDICCMessageTimerProxy proxy(controller->GetLastCCMessage(), &m_skinWidget.GetTimerProvider());

    CPluginSettingsDialog dialog(proxy, skinFile, InputParamInfos(m_connections), inputs,
                                 OutputParamInfos(m_connections), outputs, nullptr, &useGlobalSkin, &useGlobalInputs,
                                 &useGlobalOutputs, &sendMIDI);
    dialog.SetSkinSelectionEnabled(m_connections.GetOptions().skinOptionsEnabled);
    if (!RunSettingsDialog(dialog, m_skinWidget, DialogTitle(m_connections, "Current Preset Settings"),
                           m_presetSettingsDialogState, page))
        return;

    // A list that follows the global one takes it now, whatever was edited
    // in the window; without global settings it stays as it is.
    if (!useGlobalInputs.GetValue())
    {
        CopyMIDICCSettings(inputs, controller->GetInputCCSettings());
        controller->SetMIDIOutForInputParamsEnabled(sendMIDI.GetValue());
    }
    else if (settings)
    {
        // Whether MIDI is sent for input parameters goes with the input list: both come from the
        // window or both from the global settings.
        settings->GetInputCCSettings(controller->GetInputCCSettings());
        controller->SetMIDIOutForInputParamsEnabled(settings->IsMIDIOutForInputParamsEnabled());
    }
    // Decided apart from the inputs, so a preset can follow the global list for one direction and
    // keep its own for the other.
    if (!useGlobalOutputs.GetValue())
        CopyMIDICCSettings(outputs, controller->GetOutputCCSettings());
    else if (settings)
        settings->GetOutputCCSettings(controller->GetOutputCCSettings());
    // After the copies, whose change events clear the flags.
    if (inputFlag)
        inputFlag->SetValue(useGlobalInputs.GetValue());
    if (outputFlag)
        outputFlag->SetValue(useGlobalOutputs.GetValue());
    m_useGlobalSkin = useGlobalSkin.GetValue();

    // When the global skin is followed, the file chosen in this window is ignored. If the result
    // equals the current file, no reload is needed.
    const std::string wanted = m_useGlobalSkin ? GetGlobalSkinFile() : std::string(skinFile.GetValue());
    if (wanted != GetSkinFile() && m_skinWidget.IsCreated())
    {
        // The file name changes at once, while the widget is rebuilt later.
        SetSkinFile(wanted.c_str());
        ReloadAfterDialog();
    }
    // Every accepted window marks the preset as modified, even if nothing was edited.
    SetPresetModified(true);
    Serialization::IHistoryManager* history = m_connections.GetHistoryManager();
    // While the history is restoring a state, no snapshot is added to it.
    if (history && !history->IsRestoring())
        history->TakeSnapshot();
    // Comes last, so that listeners find the lists, flags and skin choice already in place.
    m_stateChangedEvent.Notify();
}

// Edits copies of the global settings and stores them only on acceptance. Unlike the preset window
// it also works without a MIDI controller. This method writes nothing to the controller's lists; a
// preset takes the global ones through OpenPresetSettings or UseGlobalControlSettings.
void CAudioPluginSkinGUI::OpenGlobalSettings()
{
    IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings();
    if (!settings)
        return;
    const CMIDICCSettingsPane::CParams inputParams = InputParamInfos(m_connections);
    const CMIDICCSettingsPane::CParams outputParams = OutputParamInfos(m_connections);
    // Sized from the parameter count, not from a controller, since there may be none.
    CSettingsList inputs(static_cast<int>(inputParams.size()));
    settings->GetInputCCSettings(inputs);
    CSettingsList outputs(static_cast<int>(outputParams.size()));
    settings->GetOutputCCSettings(outputs);
    Core::TValue<bool> sendMIDI(settings->IsMIDIOutForInputParamsEnabled());
    Core::TValue<double> refreshRate(settings->GetOutputRefreshRate());
    DataModel::CCaptureText skinFile(GetGlobalSkinFile().c_str());
    // Learning needs the plug-in's messages; without a controller nothing
    // ever arrives.
    CMIDICCMessage noMessage;
    IMIDIController* controller = m_connections.GetMIDIController();
    CConstMIDICCMessageTimerProxy proxy(controller ? controller->GetLastCCMessage() : noMessage,
                                        &m_skinWidget.GetTimerProvider());

    // The refresh rate exists only here, while the three use-global choices belong to a preset and
    // are passed as null. The preset window does the reverse.
    CPluginSettingsDialog dialog(proxy, skinFile, inputParams, inputs, outputParams, outputs, &refreshRate, nullptr,
                                 nullptr, nullptr, &sendMIDI);
    dialog.SetSkinSelectionEnabled(m_connections.GetOptions().skinOptionsEnabled);
    if (!RunSettingsDialog(dialog, m_skinWidget, DialogTitle(m_connections, "Global Settings"),
                           m_globalSettingsDialogState, -1))
        return;

    // All values are handed over first and then written with a single Save.
    settings->SetInputCCSettings(inputs);
    settings->SetOutputCCSettings(outputs);
    settings->SetSkinFile(skinFile.GetValue());
    settings->SetOutputRefreshRate(refreshRate.GetValue());
    settings->SetMIDIOutForInputParamsEnabled(sendMIDI.GetValue());
    settings->Save();
    // Only a preset that follows the global skin switches to the new file, and only then is it
    // marked as modified and recorded in the history. A preset with its own skin is left alone.
    if (m_useGlobalSkin && GetSkinFile() != skinFile.GetValue() && m_skinWidget.IsCreated())
    {
        SetSkinFile(skinFile.GetValue());
        ReloadAfterDialog();
        SetPresetModified(true);
        if (Serialization::IHistoryManager* history = m_connections.GetHistoryManager())
            history->TakeSnapshot();
    }
}

void CAudioPluginSkinGUI::UseGlobalControlSettings()
{
    IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings();
    IMIDIController* controller = m_connections.GetMIDIController();
    if (!settings || !controller)
        return;
    // Both lists are copied before either flag is set, because the change events of a copy would
    // clear a flag set earlier.
    settings->GetInputCCSettings(controller->GetInputCCSettings());
    settings->GetOutputCCSettings(controller->GetOutputCCSettings());
    // Without the flags the lists are still taken.
    if (Core::TIValue<bool>* flag = m_connections.GetMIDIInputDefault())
        flag->SetValue(true);
    if (Core::TIValue<bool>* flag = m_connections.GetMIDIOutputDefault())
        flag->SetValue(true);
    ScheduleSnapshot();
}

// Writes the preset's own lists into the global settings, the reverse of UseGlobalControlSettings.
// The preset's flags are not changed, so it goes on using its own lists.
void CAudioPluginSkinGUI::SaveControlSettingsAsGlobal()
{
    IAudioPluginDefaultSettings* settings = m_connections.GetDefaultSettings();
    IMIDIController* controller = m_connections.GetMIDIController();
    if (!settings || !controller)
        return;
    // A list that follows the global one already has nothing of its own.
    const Core::TIValue<bool>* inputFlag = m_connections.GetMIDIInputDefault();
    // A missing flag counts as not following. If the input flag is on and the output flag is off,
    // only the output list is written and the global inputs stay as they are.
    if (!inputFlag || !inputFlag->GetValue())
    {
        settings->SetInputCCSettings(controller->GetInputCCSettings());
        // Belongs to the input list and is therefore skipped together with it.
        settings->SetMIDIOutForInputParamsEnabled(controller->GetMIDIOutForInputParamsEnabled());
    }
    const Core::TIValue<bool>* outputFlag = m_connections.GetMIDIOutputDefault();
    if (!outputFlag || !outputFlag->GetValue())
        settings->SetOutputCCSettings(controller->GetOutputCCSettings());
    settings->Save();
}

} // namespace Orrin::Audio::Plugin
