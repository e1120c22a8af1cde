// The MIDI set-up commands of the plug-in skin GUI. Skins reach them as the
// "Show_..._ControlSetup" actions: a pop-up menu of one control (learn,
// unlearn, automation, its set-up window, all controls' settings) or of one
// trigger (learn, unlearn, its set-up window); the navigation triggers'
// set-up windows are opened straight from the Presets menu. Each command
// keeps its learner and its set-up window from one use to the next. The
// settings, the message source, the edit-gesture object, the use-global flag
// and the commands they are given must outlive them. Main thread only.
#pragma once

#include <memory>

#include "audio/midi/midi_learner.h"
#include "plugin_gui/audio_plugin_skin_gui.h"
#include "plugin_gui/dialogs/action_trigger_setup_dialog.h"
#include "plugin_gui/dialogs/control_setup_dialog.h"

namespace Orrin::Audio::Plugin {

class CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand : public Core::ICommand
{
public:
    // Menu positions.
    enum EItem : int
    {
        kLearnItem,
        kUnlearnItem,
        kAutomationItem,
        kSettingsItem,
        kAllSettingsItem
    };

    // `useGlobal` (the flag that makes the control's list follow the global
    // one), `change` (told of every change of the setting and of the flag)
    // and `allControls` may be null.
    CMIDIAutomSetupMenuCommand(AppEngine::CGUISkinWidget& skinWidget, IMIDICCSetting& setting,
                               const IConstMIDICCMessage& source, const DataModel::Objects::IConstParamInfo& control,
                               Core::ICapture& capture, Core::TIValue<bool>* useGlobal, bool output,
                               Core::INotify* change, Core::ICommand* allControls, bool showAutomation);
    ~CMIDIAutomSetupMenuCommand() override;
    CMIDIAutomSetupMenuCommand(const CMIDIAutomSetupMenuCommand&) = delete;
    CMIDIAutomSetupMenuCommand& operator=(const CMIDIAutomSetupMenuCommand&) = delete;

    // The pop-up at the mouse, inside one edit gesture of the skin.
    void Execute() override;

    bool IsLearning() const { return m_learner != nullptr; }
    // Null until "Control Settings..." was first chosen.
    CGUIControlSetupDialog* GetDialog() const { return m_dialog.get(); }

private:
    void OnDialogEdited();
    void ShowDialog();

    AppEngine::CGUISkinWidget& m_skinWidget;
    IMIDICCSetting& m_setting;
    const IConstMIDICCMessage& m_source;
    const DataModel::Objects::IConstParamInfo& m_control;
    Core::ICapture& m_capture;
    Core::TIValue<bool>* const m_useGlobal;
    const bool m_output;
    std::unique_ptr<CMIDILearner> m_learner;
    std::unique_ptr<CGUIControlSetupDialog> m_dialog;
    Core::INotify* const m_change;
    Core::ICommand* const m_allControls;
    Core::TCommandListener<Core::TCommand<CMIDIAutomSetupMenuCommand>> m_dialogEdited{
        &CMIDIAutomSetupMenuCommand::OnDialogEdited, this};
    const bool m_showAutomation;
};

class CAudioPluginSkinGUI::CMIDITriggerSetupDialogCommand : public Core::ICommand
{
public:
    // `change` may be null.
    CMIDITriggerSetupDialogCommand(AppEngine::CGUISkinWidget& skinWidget, IMIDIActionTriggerSetting& trigger,
                                   const IConstMIDICCMessage& source, const char* name, Core::ICapture& capture,
                                   Core::INotify* change);
    ~CMIDITriggerSetupDialogCommand() override;
    CMIDITriggerSetupDialogCommand(const CMIDITriggerSetupDialogCommand&) = delete;
    CMIDITriggerSetupDialogCommand& operator=(const CMIDITriggerSetupDialogCommand&) = delete;

    // The trigger's set-up window, centred.
    void Execute() override;

    const IMIDIActionTriggerSetting& GetTrigger() const { return m_trigger; }
    CGUIActionTriggerSetupDialog* GetDialog() const { return m_dialog.get(); }

protected:
    // The set-up window, made on first use, at the mouse or centred.
    void ShowDialog(bool atMouse);

    AppEngine::CGUISkinWidget& m_skinWidget;
    IMIDIActionTriggerSetting& m_trigger;
    const IConstMIDICCMessage& m_source;
    Core::ICapture& m_capture;

private:
    Core::CCharString m_name;
    std::unique_ptr<CGUIActionTriggerSetupDialog> m_dialog;
    Core::INotify* const m_change;
};

// The trigger's pop-up menu: learn, unlearn and its set-up window.
class CAudioPluginSkinGUI::CMIDITriggerSetupMenuCommand : public CMIDITriggerSetupDialogCommand
{
public:
    enum EItem : int
    {
        kLearnItem,
        kUnlearnItem,
        kSettingsItem
    };

    using CMIDITriggerSetupDialogCommand::CMIDITriggerSetupDialogCommand;

    void Execute() override;

    bool IsLearning() const { return m_learner != nullptr; }

private:
    std::unique_ptr<CMIDITriggerLearner> m_learner;
};

} // namespace Orrin::Audio::Plugin
