/*
 * Shows the pop-up menus and set-up windows through which a user binds MIDI to a control or a
 * trigger. Execute opens a menu inside one edit gesture, and the chosen position starts or stops a
 * learner, changes the setting or opens the window. Learner and window are members, so a learn
 * goes on after the menu has closed and a window is used again. The trigger's menu command builds
 * on the dialog command and shares its window, which the one opens at the mouse and the other
 * centred.
 */
#include "plugin_gui/midi_setup_commands.h"

#include "gui/input_state.h"
#include "gui/macos/popup_menu.h"

namespace Orrin::Audio::Plugin {

namespace {

// One edit gesture of the skin around a pop-up and what it runs.
class CGesture
{
public:
    // The end sits in the destructor, so each way out of the scope, an early return or an
    // exception included, closes the gesture.
    explicit CGesture(Core::ICapture& capture) : m_capture(capture) { m_capture.BeginCapture(); }
    ~CGesture() { m_capture.EndCapture(); }
    CGesture(const CGesture&) = delete;
    CGesture& operator=(const CGesture&) = delete;

private:
    Core::ICapture& m_capture;
};

// A non-modal set-up window: made once, its native window made again after
// the user closed it, then brought up.
void ShowSetupWindow(GUI::CWindow& dialog, AppEngine::CGUISkinWidget& skinWidget, bool atMouse)
{
    if (!dialog.GetNativeHandle())
    {
        // Hidden before the native window is made, so that it does not appear at its first
        // position and then jump to the centre; the last line shows it.
        if (!atMouse)
            dialog.SetVisible(false);
        // After a failure the handle is still null, so the next use tries again.
        if (!dialog.Create(&skinWidget))
            return;
    }
    if (atMouse)
    {
        dialog.ShowOnTop();
        dialog.SetPosition(GUI::GetMousePosition());
    }
    else
    {
        GUI::CWindow::Center(&dialog);
        dialog.ShowOnTop();
    }
    dialog.SetVisible(true);
}

} // namespace

CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand::CMIDIAutomSetupMenuCommand(
    AppEngine::CGUISkinWidget& skinWidget, IMIDICCSetting& setting, const IConstMIDICCMessage& source,
    const DataModel::Objects::IConstParamInfo& control, Core::ICapture& capture, Core::TIValue<bool>* useGlobal,
    bool output, Core::INotify* change, Core::ICommand* allControls, bool showAutomation)
    : m_skinWidget(skinWidget), m_setting(setting), m_source(source), m_control(control), m_capture(capture),
      m_useGlobal(useGlobal), m_output(output), m_change(change), m_allControls(allControls),
      m_showAutomation(showAutomation)
{
    // The same listener goes on both events; the destructor has to take it off both under the same
    // conditions.
    if (m_change)
    {
        m_setting.GetChangedEvent().AddListener(m_change);
        if (m_useGlobal)
            m_useGlobal->GetValueChangedEvent().AddListener(m_change);
    }
}

CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand::~CMIDIAutomSetupMenuCommand()
{
    if (m_change)
    {
        m_setting.GetChangedEvent().RemoveListener(m_change);
        if (m_useGlobal)
            m_useGlobal->GetValueChangedEvent().RemoveListener(m_change);
    }
    // Members are destroyed in reverse order, which would take m_dialogEdited before m_dialog.
    // Removing the listener and deleting the window here keeps the window from holding a dead
    // listener.
    if (m_dialog)
        m_dialog->GetChangedEvent().RemoveListener(&m_dialogEdited);
    m_learner.reset();
    m_dialog.reset();
}

void CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand::Execute()
{
    // Spans the menu and the chosen action, so the changes made below belong to one gesture.
    CGesture gesture(m_capture);
    GUI::CPopupMenu menu;
    menu.AddItem("MIDI Learn", nullptr);
    menu.AddItem("MIDI Unlearn", nullptr);
    // An item or a separator takes position 2 in either case, so the settings item stays at
    // position 3 and matches kSettingsItem.
    if (m_showAutomation)
        menu.AddItem(m_output ? "Enable Automation Output" : "Enable Automation", nullptr);
    else
        menu.AddSeparator();
    menu.AddItem(m_output ? "Control Output Settings..." : "Control Settings...", nullptr);
    if (m_allControls)
        menu.AddItem(m_output ? "All Controls Output Settings..." : "All Controls Settings...", nullptr);
    menu.SetItemChecked(kLearnItem, m_learner != nullptr);
    if (m_showAutomation)
    {
        menu.SetItemChecked(kAutomationItem, m_setting.IsAutomationEnabled());
        // Inputs are always automatable: the item only tells so.
        menu.SetItemEnabled(kAutomationItem, m_output);
    }

    switch (menu.ShowForWidget(m_skinWidget, GUI::GetMousePosition()))
    {
    case kLearnItem:
        // Choosing the checked item again cancels the learn and leaves the setting as it is.
        if (m_learner)
        {
            m_learner.reset();
            break;
        }
        m_learner = std::make_unique<CMIDILearner>(m_source, m_setting, true);
        // While the flag is set the control follows the global list, so it is cleared for the
        // control's own setting to count.
        if (m_useGlobal)
            m_useGlobal->SetValue(false);
        m_setting.SetMidiEnabled(true);
        break;
    case kUnlearnItem:
        // Unlearning also ends a learn still in progress.
        m_learner.reset();
        m_setting.SetMidiEnabled(false);
        break;
    case kAutomationItem:
        // Position 2 is only a separator then.
        if (!m_showAutomation)
            break;
        if (m_useGlobal)
            m_useGlobal->SetValue(false);
        m_setting.SetAutomationEnabled(!m_setting.IsAutomationEnabled());
        break;
    case kSettingsItem:
        ShowDialog();
        break;
    case kAllSettingsItem:
        if (m_allControls)
            m_allControls->Execute();
        break;
    default:
        break;
    }
}

void CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand::ShowDialog()
{
    if (!m_dialog)
    {
        m_dialog = std::make_unique<CGUIControlSetupDialog>(m_setting, m_source, m_control, m_capture, m_output);
        // Added together with the creation, so a window shown many times still has the listener
        // once.
        m_dialog->GetChangedEvent().AddListener(&m_dialogEdited);
    }
    ShowSetupWindow(*m_dialog, m_skinWidget, true);
}

void CAudioPluginSkinGUI::CMIDIAutomSetupMenuCommand::OnDialogEdited()
{
    if (!m_useGlobal)
        return;
    // The window is not modal: edits arrive after Execute has returned and its gesture has ended,
    // so this change needs one of its own.
    CGesture gesture(m_capture);
    m_useGlobal->SetValue(false);
}

void CAudioPluginSkinGUI::CMIDITriggerSetupMenuCommand::Execute()
{
    CGesture gesture(m_capture);
    GUI::CPopupMenu menu;
    menu.AddItem("MIDI Learn", nullptr);
    menu.AddItem("MIDI Unlearn", nullptr);
    menu.AddItem("Control Settings...", nullptr);
    menu.SetItemChecked(kLearnItem, m_learner != nullptr);
    // The items were added in the order of EItem, so the returned position is the enumerator; any
    // other result changes nothing.
    switch (menu.ShowForWidget(m_skinWidget, GUI::GetMousePosition()))
    {
    case kLearnItem:
        if (m_learner)
        {
            m_learner.reset();
            break;
        }
        m_learner = std::make_unique<CMIDITriggerLearner>(m_source, m_trigger, true);
        m_trigger.SetMidiEnabled(true);
        break;
    case kUnlearnItem:
        m_learner.reset();
        m_trigger.SetMidiEnabled(false);
        break;
    case kSettingsItem:
        ShowDialog(true);
        break;
    default:
        break;
    }
}

CAudioPluginSkinGUI::CMIDITriggerSetupDialogCommand::CMIDITriggerSetupDialogCommand(
    AppEngine::CGUISkinWidget& skinWidget, IMIDIActionTriggerSetting& trigger, const IConstMIDICCMessage& source,
    const char* name, Core::ICapture& capture, Core::INotify* change)
    : m_skinWidget(skinWidget), m_trigger(trigger), m_source(source), m_capture(capture), m_name(name),
      m_change(change)
{
    if (m_change)
        m_trigger.GetChangedEvent().AddListener(m_change);
}

CAudioPluginSkinGUI::CMIDITriggerSetupDialogCommand::~CMIDITriggerSetupDialogCommand()
{
    if (m_change)
        m_trigger.GetChangedEvent().RemoveListener(m_change);
    m_dialog.reset();
}

void CAudioPluginSkinGUI::CMIDITriggerSetupDialogCommand::Execute()
{
    ShowDialog(false);
}

void CAudioPluginSkinGUI::CMIDITriggerSetupDialogCommand::ShowDialog(bool atMouse)
{
    // Made on first use and kept; ShowSetupWindow only renews the native window.
    if (!m_dialog)
        m_dialog =
            std::make_unique<CGUIActionTriggerSetupDialog>(m_trigger, m_source, m_name.GetString(), m_capture);
    ShowSetupWindow(*m_dialog, m_skinWidget, atMouse);
}

} // namespace Orrin::Audio::Plugin
