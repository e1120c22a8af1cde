// The window that edits the MIDI trigger of one plug-in action ("Next
// Preset", say): MIDI on, channel (0 for any), controller number and a
// "Learn" button, built like the control set-up window.
#pragma once

#include "audio/midi/midi_action_trigger_setting.h"
#include "audio/midi/midi_cc_message.h"
#include "core/text/char_string.h"
#include "plugin_gui/dialogs/setup_dialog_base.h"

namespace Orrin::Audio::Plugin {

class CGUIActionTriggerSetupDialog : public CSetupDialogBase
{
public:
    // The name is copied (null counts as empty); the setting, the source and
    // the edit-gesture object must outlive the dialog.
    CGUIActionTriggerSetupDialog(IMIDIActionTriggerSetting& setting, const IConstMIDICCMessage& source,
                                 const char* actionName, Core::ICapture& capture);
    ~CGUIActionTriggerSetupDialog() override;

private:
    void MakeTitle(Core::CCharString& title) override;
    void AddHeaderRow(CBuilder& builder) override;
    void AddControlRow(CBuilder& builder) override;

    Core::CCharString m_name;
};

} // namespace Orrin::Audio::Plugin
