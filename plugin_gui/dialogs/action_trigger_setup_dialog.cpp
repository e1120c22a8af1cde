/*
 * Fills the base dialog with one row of controls for an action's MIDI trigger. The constructor
 * registers a value wrapper under a text key, and AddControlRow asks for a control by the same
 * key, so a key must be changed in both places. Edits and learned messages both go to the one
 * setting passed in.
 */
#include "plugin_gui/dialogs/action_trigger_setup_dialog.h"

#include "audio/midi/midi_learner.h"
#include "plugin_gui/dialogs/settings_value_wrappers.h"

namespace Orrin::Audio::Plugin {

// The base receives the learner first, which is why the body can already call GetLearner for the
// "learn" switch. The numbers are lowest, highest and default value, so the controller runs from 0
// to 127 and defaults to 65.
CGUIActionTriggerSetupDialog::CGUIActionTriggerSetupDialog(IMIDIActionTriggerSetting& setting,
                                                           const IConstMIDICCMessage& source,
                                                           const char* actionName, Core::ICapture& capture)
    : CSetupDialogBase(capture, new CMIDITriggerLearner(source, setting, false)), m_name(actionName ? actionName : "")
{
    AddField("midiEnabled", NewMIDITriggerSwitch(&setting));
    AddField("channel", NewMIDITriggerInteger(&setting, &IMIDIActionTriggerSetting::GetChannel,
                                              &IMIDIActionTriggerSetting::SetChannel, 0.0, 16.0, 0.0));
    AddField("number", NewMIDITriggerInteger(&setting, &IMIDIActionTriggerSetting::GetNumber,
                                             &IMIDIActionTriggerSetting::SetNumber, 0.0, 127.0, 65.0));
    AddField("learn", NewLearnSwitch(GetLearner()));
}

CGUIActionTriggerSetupDialog::~CGUIActionTriggerSetupDialog() = default;

void CGUIActionTriggerSetupDialog::MakeTitle(Core::CCharString& title)
{
    title.Set("\"");
    title.Append(m_name);
    title.Append("\" - MIDI Control Settings");
}

void CGUIActionTriggerSetupDialog::AddHeaderRow(CBuilder& builder)
{
    // The ranges in these captions are plain text and must be kept in step with the limits given
    // in the constructor.
    builder.AddHeader("Enable", "MIDI", true, true);
    builder.AddHeader("Channel", "(0-16)", false, false);
    builder.AddHeader("CC", "(0-127)", false, true);
    builder.AddEmptyCell();
}

void CGUIActionTriggerSetupDialog::AddControlRow(CBuilder& builder)
{
    builder.AddCheckBox("midiEnabled", nullptr, false, 0, 0);
    builder.AddEditBox("channel", 30, 20);
    builder.AddEditBox("number", 30, 20);
    builder.AddCheckBox("learn", "Learn", true, 60, 25);
    builder.AddEmptyCell();
    builder.AddEmptyCell();
}

} // namespace Orrin::Audio::Plugin
