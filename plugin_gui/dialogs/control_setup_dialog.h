// The window behind a control's "Control Settings...": the MIDI and
// automation mapping of one control (one MIDI CC setting). The input variant
// maps incoming CC messages onto the control, the output variant sends the
// control's changes as MIDI and adds the automation switch. One row of
// controls under one header row: MIDI on, channel, controller number, a
// "Learn" button, the response curve and the control range. Learning copies
// the controller and channel of every new message of the source into the
// setting until "Learn" is pressed again or the window goes.
#pragma once

#include "audio/midi/midi_cc_message.h"
#include "audio/midi/midi_cc_setting.h"
#include "datamodel/values/param_info.h"
#include "plugin_gui/dialogs/setup_dialog_base.h"

namespace Orrin::Audio::Plugin {

class CGUIControlSetupDialog : public CSetupDialogBase
{
public:
    static constexpr int kCurveCount = 13;
    // Item i of the curve list selects curve i in both variants.
    static const char* const kInputCurveNames[kCurveCount];
    static const char* const kOutputCurveNames[kCurveCount];

    // Nothing is owned: the setting, the message source, the control's
    // description (its name titles the window, its range and unit shape the
    // range fields) and the edit-gesture object must outlive the dialog.
    CGUIControlSetupDialog(IMIDICCSetting& setting, const IConstMIDICCMessage& source,
                           const DataModel::Objects::IConstParamInfo& control, Core::ICapture& capture, bool output);
    ~CGUIControlSetupDialog() override;

    bool IsOutput() const { return m_output; }

private:
    void MakeTitle(Core::CCharString& title) override;
    void AddHeaderRow(CBuilder& builder) override;
    void AddControlRow(CBuilder& builder) override;

    const DataModel::Objects::IConstParamInfo& m_control;
    const bool m_output;
};

} // namespace Orrin::Audio::Plugin
