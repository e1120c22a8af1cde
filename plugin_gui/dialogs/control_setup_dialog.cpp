/*
 * Builds the fields and the single row of the set-up window for one control, in an input and an
 * output variant. The constructor ties value wrappers to text keys, and AddControlRow places
 * controls by those keys. The output flag steers both steps as well as the title and the captions,
 * so the tests on it must agree.
 */
#include "plugin_gui/dialogs/control_setup_dialog.h"

#include "audio/midi/midi_learner.h"
#include "plugin_gui/dialogs/settings_value_wrappers.h"

namespace Orrin::Audio::Plugin {

// "Linear" sits at index 6, the middle of the 13 names, in both tables. Index 0 reads "Fast 5"
// here and "Slow 5" in the output table, yet stands for the same curve number.
const char* const CGUIControlSetupDialog::kInputCurveNames[kCurveCount] = {
    "Fast 5", "Fast 4", "Fast 3", "Fast 2", "Fast 1", "Fast", "Linear",
    "Slow",   "Slow 1", "Slow 2", "Slow 3", "Slow 4", "Slow 5"};
// An output setting applies the inverse curve, so the names run the other way.
const char* const CGUIControlSetupDialog::kOutputCurveNames[kCurveCount] = {
    "Slow 5", "Slow 4", "Slow 3", "Slow 2", "Slow 1", "Slow", "Linear",
    "Fast",   "Fast 1", "Fast 2", "Fast 3", "Fast 4", "Fast 5"};

CGUIControlSetupDialog::CGUIControlSetupDialog(IMIDICCSetting& setting, const IConstMIDICCMessage& source,
                                               const DataModel::Objects::IConstParamInfo& control,
                                               Core::ICapture& capture, bool output)
    : CSetupDialogBase(capture, new CMIDILearner(source, setting, false)), m_control(control), m_output(output)
{
    // AddControlRow asks for this key under the same condition, so the input variant neither has
    // the field nor places it.
    if (output)
        AddField("automationEnabled", NewMIDICCSwitch(&setting, &IMIDICCSetting::IsAutomationEnabled,
                                                      &IMIDICCSetting::SetAutomationEnabled));
    AddField("midiEnabled",
             NewMIDICCSwitch(&setting, &IMIDICCSetting::IsMidiEnabled, &IMIDICCSetting::SetMidiEnabled));
    // Channel 0 (any channel) only makes sense for incoming messages.
    const double firstChannel = output ? 1.0 : 0.0;
    // The default is the lowest channel allowed: 1 for output and 0 for input.
    AddField("channel", NewMIDICCInteger(&setting, &IMIDICCSetting::GetChannel, &IMIDICCSetting::SetChannel,
                                         firstChannel, 16.0, firstChannel));
    AddField("number",
             NewMIDICCInteger(&setting, &IMIDICCSetting::GetNumber, &IMIDICCSetting::SetNumber, 0.0, 127.0, 65.0));
    AddField("curve", NewMIDICCCurve(&setting));
    // Both ends of the range are built from the control's description; the last argument picks the
    // minimum (false) or the maximum (true).
    AddField("min", NewMIDICCRangeEnd(&setting, control, false));
    AddField("max", NewMIDICCRangeEnd(&setting, control, true));
    AddField("learn", NewLearnSwitch(GetLearner()));
}

CGUIControlSetupDialog::~CGUIControlSetupDialog() = default;

void CGUIControlSetupDialog::MakeTitle(Core::CCharString& title)
{
    title.Set("\"");
    title.Append(m_control.GetName());
    title.Append(m_output ? "\" - MIDI & Automation Output Settings" : "\" - MIDI & Automation Input Settings");
}

// Cells are matched to the control row by position alone, so both methods must add the same
// number: ten for output, nine for input.
void CGUIControlSetupDialog::AddHeaderRow(CBuilder& builder)
{
    if (m_output)
        builder.AddHeader("Enable", "Autom.", true, true);
    builder.AddHeader("Enable", "MIDI", true, true);
    builder.AddHeader("Channel", m_output ? "(1-16)" : "(0-16)", false, false);
    builder.AddHeader("CC", "(0-127)", false, true);
    // These stand above the "Learn" button and the two empty cells that follow it.
    for (int i = 0; i < 3; ++i)
        builder.AddEmptyCell();
    builder.AddHeader("Control", "Response", true, true);
    builder.AddHeader("Control", "Min", true, true);
    builder.AddHeader("Control", "Max", true, true);
}

void CGUIControlSetupDialog::AddControlRow(CBuilder& builder)
{
    if (m_output)
        builder.AddCheckBox("automationEnabled", nullptr, false, 0, 0);
    builder.AddCheckBox("midiEnabled", nullptr, false, 0, 0);
    builder.AddEditBox("channel", 30, 20);
    builder.AddEditBox("number", 30, 20);
    builder.AddCheckBox("learn", "Learn", true, 60, 25);
    builder.AddEmptyCell();
    builder.AddEmptyCell();
    // The table goes with the variant, while the position chosen is the curve number in both.
    builder.AddDropDownList("curve", m_output ? kOutputCurveNames : kInputCurveNames, kCurveCount, 72, 22);
    const char* unit = m_control.GetUnit();
    builder.AddRangeField("min", unit, 70, 14);
    builder.AddRangeField("max", unit, 70, 10);
}

} // namespace Orrin::Audio::Plugin
