/*
 * Exercises the MIDI set-up windows for a control, in input and output variants, and for an action
 * trigger, by sending simulated Cocoa clicks, keys, menu choices and clock steps to a shown
 * dialog. Results are read back from the setting object, the dialog's model, the on-screen text
 * and the capture events that bracket an edit. A MIDI message travels from the message object
 * through a timed proxy to the dialog's learner and on to the setting, so the simulated clock has
 * to move before its effect can be seen. The helpers at the top find model fields by id, light
 * widgets by class and native controls by position, and the last two come back empty once a dialog
 * is closed.
 */
#include "plugin_gui/dialogs/control_setup_dialog.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/midi/midi_cc_message_timer_proxy.h"
#include "core/system/osx_timer_provider.h"
#include "datamodel/objects/capture.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "graphics/font_description.h"
#include "gui/text_light_widget.h"
#include "plugin_gui/dialogs/action_trigger_setup_dialog.h"
#include "tests/plugin_gui/dialogs/dialog_test_support.h"
#include "widgets/gui_param_text_control.h"
#include "widgets/gui_sys_edit_boxes.h"
#include "widgets/gui_sys_param_controls.h"

namespace Orrin::Audio::Plugin {
namespace {

using namespace Testing;
using DataModel::GUIWidgets::CGUIParamTextControl;
using DataModel::GUIWidgets::CGUISysParamCheckBox;
using DataModel::GUIWidgets::CGUISysParamDropDownList;
using DataModel::GUIWidgets::CGUISysParamTextEditBox;

// Searches the dialog's model by id. A null result is meaningful to callers: the variant test uses
// it to prove that "automationEnabled" exists for outputs and not for inputs.
DataModel::ICaptureParam* Field(CSetupDialogBase& dialog, const char* id)
{
    return AppEngine::FindTypedObject<DataModel::ICaptureParam>(*dialog.GetModel().GetAllObjects(), id, false);
}

// The range fields, in the order they were made.
std::vector<CGUIParamTextControl*> RangeFields(CSetupDialogBase& dialog)
{
    std::vector<CGUIParamTextControl*> fields;
    // The iterator is held in a unique_ptr because the caller has to delete it. It covers the
    // direct children of the root widget, so a range field nested deeper would not be found.
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(
        dialog.GetLightWidgetHost().GetRootLightWidget()->CreateChildrenIterator());
    // The cast filters out labels and other widgets, leaving the minimum field at index 0 and the
    // maximum field at index 1. After Close() nothing matches and the result is empty.
    for (children->First(); !children->IsEnd(); children->Next())
        if (auto* field = dynamic_cast<CGUIParamTextControl*>(&children->GetItem()))
            fields.push_back(field);
    return fields;
}

// The labels' texts with "*" after the bold ones, in the order they were made.
std::vector<std::string> Labels(CSetupDialogBase& dialog)
{
    std::vector<std::string> labels;
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(
        dialog.GetLightWidgetHost().GetRootLightWidget()->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        if (auto* label = dynamic_cast<GUI::LightWidgets::CTextLightWidget*>(&children->GetItem()))
        {
            // A label without a font counts as not bold instead of being dereferenced.
            const Graphics::IFont* font = label->drawer.GetFont();
            const bool bold = font && font->GetDescription().GetWeight() == Graphics::kFontWeightBoldValue;
            // The star folds text and weight into one string, so a single vector comparison covers
            // wording, order and boldness: a bold "Channel" becomes "Channel*", a plain "(0-16)"
            // stays as it is.
            labels.push_back(std::string(label->text.GetValue()) + (bold ? "*" : ""));
        }
    return labels;
}

// Fetches a native control by position, and T must be the class found there. The input variant has
// MIDI switch 0, channel 1, number 2, learn 3 and curve 4; the output variant puts the automation
// switch at 0 and moves the rest up by one. The trigger dialog has its channel at 1 and learn at 3
// as well.
template <typename T>
T& Control(CSetupDialogBase& dialog, size_t index)
{
    auto* control = dynamic_cast<T*>(dialog.GetNativeControls().at(index).get());
    EXPECT_NE(control, nullptr) << index;
    return *control;
}

// Supplies one control, one setting and one chain of MIDI message, timers and proxy to the tests.
// GoogleTest builds a new fixture for each test, so edits do not leak between tests, but loops
// inside a test share these objects and must reset what they change.
class ControlSetupDialogTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        control.SetName("Gain");
        control.SetUnit("dB");
        control.SetMin(-60.0);
        control.SetMax(6.0);
        control.SetDefault(0.0);
        // These values differ from the dialog's field defaults (channel 0 or 1, number 65, range
        // -60 to 6, curve 6), so a field that shows its default instead of the setting is noticed.
        setting.SetChannel(2);
        setting.SetNumber(7);
        setting.SetMin(-20.0);
        setting.SetMax(3.0);
        setting.SetCurve(4);
    }
    // The index of a native control: the output variant has the automation
    // switch first.
    static size_t Index(bool output, size_t inputIndex) { return inputIndex + (output ? 1 : 0); }

    DataModel::Objects::CParamInfo control;
    CMIDICCSetting setting;
    CMIDICCMessage message;
    // Must stay declared after the message and before the proxy: the proxy is built from both, and
    // members are destroyed in reverse order, so it goes first.
    GUI::COSXTimerProvider timers{CFRunLoopGetMain()};
    CConstMIDICCMessageTimerProxy proxy{message, &timers};
    Core::CCapture capture;
};

TEST_F(ControlSetupDialogTest, TheTwoVariantsDifferInTitleColumnsAndChannelRange)
{
    struct Case
    {
        bool output;
        const char* title;
        int columns;
        // Serves as both the lower limit and the default of the channel field: 0 for inputs, 1 for
        // outputs.
        double firstChannel;
    };
    for (const Case& c : {Case{false, "\"Gain\" - MIDI & Automation Input Settings", 9, 0.0},
                          Case{true, "\"Gain\" - MIDI & Automation Output Settings", 10, 1.0}})
    {
        SCOPED_TRACE(c.title);
        // Counting starts before the dialog is built, so a write to the setting during
        // construction or display would show up in the zero check at the end.
        CCounter changes(setting.GetChangedEvent());
        CGUIControlSetupDialog dialog(setting, proxy, control, capture, c.output);
        ASSERT_TRUE(Show(dialog));
        id panel = dialog.GetNativeHandle();
        ASSERT_NE(panel, nil);
        // 19 is 1 + 2 + 16 in AppKit's style bits: titled, closable and utility window. The bits
        // for miniaturizing (4) and resizing (8) are absent.
        EXPECT_EQ(objc_msgSend<NSUInteger>(panel, Sel("styleMask")), 19u);
        EXPECT_EQ(std::string(dialog.GetTitle()), c.title);
        for (const char* button : {"standardWindowButton:"})
        {
            id miniaturize = objc_msgSend<id>(panel, Sel(button), NSUInteger(1));
            id zoom = objc_msgSend<id>(panel, Sel(button), NSUInteger(2));
            // AppKit may return nil for a button the window does not have, so a missing button
            // passes just like a hidden one.
            EXPECT_TRUE(!miniaturize || objc_msgSend<BOOL>(miniaturize, Sel("isHidden")));
            EXPECT_TRUE(!zoom || objc_msgSend<BOOL>(zoom, Sel("isHidden")));
        }
        EXPECT_EQ(dialog.GetHeaderCellCount(), c.columns);
        EXPECT_EQ(dialog.GetControlCellCount(), c.columns);
        EXPECT_EQ(Field(dialog, "automationEnabled") != nullptr, c.output);
        // Headings are bold and the range hints are not. The output variant keeps this sequence
        // and puts two more labels in front, giving 14 instead of 12.
        std::vector<std::string> labels{"Enable*", "MIDI*", "Channel*", c.output ? "(1-16)" : "(0-16)", "CC*",
                                        "(0-127)", "Control*", "Response*", "Control*", "Min*", "Control*", "Max*"};
        if (c.output)
            labels.insert(labels.begin(), {"Enable*", "Autom.*"});
        EXPECT_EQ(Labels(dialog), labels);

        // The field descriptions; their defaults are never written.
        struct FieldCase
        {
            const char* id;
            double min, max, defaultValue;
            unsigned type;
            double value;
        };
        // The limits of "min" and "max" come from the control (-60 to 6), with their defaults at
        // the two ends, while the last column comes from the setting. For instance, "min" has
        // default -60 but must read -20.
        for (const FieldCase& f : {FieldCase{"midiEnabled", 0, 1, 0, 0, 0}, FieldCase{"channel", c.firstChannel, 16,
                                                                                     c.firstChannel, 1, 2},
                                   FieldCase{"number", 0, 127, 65, 1, 7}, FieldCase{"curve", 0, 12, 6, 1, 4},
                                   FieldCase{"min", -60, 6, -60, 2, -20}, FieldCase{"max", -60, 6, 6, 2, 3},
                                   FieldCase{"learn", 0, 1, 0, 0, 0}})
        {
            SCOPED_TRACE(f.id);
            DataModel::ICaptureParam* field = Field(dialog, f.id);
            ASSERT_NE(field, nullptr);
            EXPECT_DOUBLE_EQ(field->GetInfo().GetMin(), f.min);
            EXPECT_DOUBLE_EQ(field->GetInfo().GetMax(), f.max);
            EXPECT_DOUBLE_EQ(field->GetInfo().GetDefault(), f.defaultValue);
            EXPECT_EQ(field->GetInfo().GetType(), f.type);
            EXPECT_DOUBLE_EQ(field->GetValue(), f.value);
        }
        EXPECT_STREQ(Field(dialog, "min")->GetInfo().GetUnit(), "dB");
        // The text boxes are checked apart from the model, since a correct field value does not
        // prove that the native box displays it.
        EXPECT_EQ(FieldText(Control<CGUISysParamTextEditBox>(dialog, Index(c.output, 1)).GetNativeHandle()), "2");
        EXPECT_EQ(FieldText(Control<CGUISysParamTextEditBox>(dialog, Index(c.output, 2)).GetNativeHandle()), "7");
        EXPECT_EQ(changes.count, 0);
        EXPECT_EQ(setting.GetChannel(), 2);
        EXPECT_EQ(setting.GetNumber(), 7);
        EXPECT_EQ(setting.GetCurve(), 4);
    }
}

TEST_F(ControlSetupDialogTest, TheCurveListRunsTheOtherWayForOutputsAndItemZeroIsCurveZero)
{
    for (const bool output : {false, true})
    {
        SCOPED_TRACE(output);
        // The previous pass ends with curve 7 in the shared setting, so it has to be put back
        // before the selection check below.
        setting.SetCurve(4);
        CGUIControlSetupDialog dialog(setting, proxy, control, capture, output);
        ASSERT_TRUE(Show(dialog));
        auto& list = Control<CGUISysParamDropDownList>(dialog, Index(output, 4));
        const std::vector<std::string> items = PopUpItems(list.GetNativeHandle());
        // One item for each curve from 0 to 12, with the linear one in the middle at 6.
        ASSERT_EQ(items.size(), 13u);
        EXPECT_EQ(items[0], output ? "Slow 5" : "Fast 5");
        EXPECT_EQ(items[6], "Linear");
        EXPECT_EQ(items[12], output ? "Fast 5" : "Slow 5");
        // The names are mirrored between variants but the numbers are not: curve 4 selects item 4
        // in both.
        EXPECT_EQ(list.GetSelectedItem(), 4);
        // Covers both ends and one inner item. Each value differs from the one before it (4, 0,
        // 12, 7), so each choice has to be written for its check to pass.
        for (const int item : {0, 12, 7})
        {
            // Queued before the click because the click opens the menu, and the choice has to be
            // waiting by then.
            StandIn::Cocoa::QueueMenuChoiceAt({item});
            StandIn::Cocoa::Click(dialog.GetNativeHandle(), CentreOf(list.GetNativeHandle()));
            StandIn::Cocoa::AdvanceTime(1);
            EXPECT_EQ(setting.GetCurve(), item);
        }
    }
}

TEST_F(ControlSetupDialogTest, RangeFieldsShowTheUnitOnlyForAControlThatHasOne)
{
    for (const char* unit : {"dB", ""})
    {
        SCOPED_TRACE(unit);
        // Set before the dialog is built, so that the range fields are created with this unit.
        control.SetUnit(unit);
        CGUIControlSetupDialog dialog(setting, proxy, control, capture, false);
        ASSERT_TRUE(Show(dialog));
        const std::vector<CGUIParamTextControl*> fields = RangeFields(dialog);
        ASSERT_EQ(fields.size(), 2u);
        for (CGUIParamTextControl* field : fields)
        {
            // Without a unit the template drops the space as well as the placeholder, so no
            // trailing blank is left behind.
            EXPECT_STREQ(field->GetViewer().GetDataToText().GetTemplate(),
                         *unit ? "{text_value} {unit}" : "{text_value}");
            const std::string text = field->GetViewer().GetValue();
            EXPECT_EQ(text.empty(), false);
            // The length test comes first because size() is unsigned: for a two-character text,
            // size() - 3 would wrap to a huge position. Short texts simply count as having no "
            // dB" ending.
            EXPECT_EQ(text.size() >= 3 && text.compare(text.size() - 3, 3, " dB") == 0, *unit != '\0') << text;
        }
        EXPECT_EQ(fields[0]->GetSize(), Core::C2DSize(70, 14));
        EXPECT_EQ(fields[1]->GetSize(), Core::C2DSize(70, 10));
    }
}

TEST_F(ControlSetupDialogTest, EveryControlsEditIsOneGestureAndOneChangeEvent)
{
    CGUIControlSetupDialog dialog(setting, proxy, control, capture, true);
    ASSERT_TRUE(Show(dialog));
    id window = dialog.GetNativeHandle();
    // The counters are created after Show(), so they register the edits alone.
    CCounter begins(capture.GetBeginCaptureEvent());
    CCounter ends(capture.GetEndCaptureEvent());
    CCounter changes(dialog.GetChangedEvent());
    int expected = 0;
    // Call exactly once after each finished edit, because it raises the expected total before
    // comparing. After the second switch, for example, begins, ends and changes must all be 2.
    // Equal begins and ends with no capture running means the gesture was closed.
    auto check = [&](const char* what) {
        ++expected;
        EXPECT_EQ(begins.count, expected) << what;
        EXPECT_EQ(ends.count, expected) << what;
        EXPECT_EQ(changes.count, expected) << what;
        EXPECT_FALSE(capture.IsCapturing()) << what;
        StandIn::Cocoa::AdvanceTime(1);
    };

    StandIn::Cocoa::Click(window, CentreOf(Control<CGUISysParamCheckBox>(dialog, 0).GetNativeHandle()));
    EXPECT_TRUE(setting.IsAutomationEnabled());
    check("automation");
    StandIn::Cocoa::Click(window, CentreOf(Control<CGUISysParamCheckBox>(dialog, 1).GetNativeHandle()));
    EXPECT_TRUE(setting.IsMidiEnabled());
    check("midi");

    id channel = Control<CGUISysParamTextEditBox>(dialog, 2).GetNativeHandle();
    StandIn::Cocoa::FocusTextField(channel);
    // Removes the "2" from the fixture, so that the box holds just "9" when Return is pressed.
    StandIn::Cocoa::PressKey(StandIn::Cocoa::BackspaceKey());
    StandIn::Cocoa::TypeText("9");
    // Typing already opens the gesture, and Return ends it. The total is expected + 1, here 3,
    // because check() has not yet counted this edit.
    EXPECT_EQ(begins.count, expected + 1);
    EXPECT_TRUE(capture.IsCapturing());
    StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
    EXPECT_EQ(setting.GetChannel(), 9);
    check("channel");

    CGUIParamTextControl* min = RangeFields(dialog).at(0);
    const NSPoint from = CentreOf(dialog.GetLightWidgetHost(), *min);
    StandIn::Cocoa::DragMouse(window, from, NSMakePoint(from.x + 20, from.y - 20), 2);
    // Only the rise from -20 is required, not an exact value. The whole drag must still count as
    // one gesture and one change, the fourth of this test.
    EXPECT_GT(setting.GetMin(), -20.0);
    check("min");
}

TEST_F(ControlSetupDialogTest, LearningFollowsMessagesUntilEitherCloseAndReopeningShowsCurrentValues)
{
    for (const bool escape : {true, false})
    {
        SCOPED_TRACE(escape ? "Escape" : "close button");
        CGUIControlSetupDialog dialog(setting, proxy, control, capture, false);
        ASSERT_TRUE(Show(dialog));
        id window = dialog.GetNativeHandle();
        StandIn::Cocoa::Click(window, CentreOf(Control<CGUISysParamCheckBox>(dialog, 3).GetNativeHandle()));
        ASSERT_TRUE(dialog.GetLearner().IsEnabled());
        EXPECT_DOUBLE_EQ(Field(dialog, "learn")->GetValue(), 1.0);
        // Starts from the note type so that the later CC type can only come from learning.
        setting.SetType(kMIDICCSettingTypeNote);
        message.Set(MIDICCMessageValues{5, 21, 64}, false);
        EXPECT_EQ(setting.GetNumber(), 7); // not before the proxy's tick
        StandIn::Cocoa::AdvanceTime(0.06);
        EXPECT_EQ(setting.GetType(), kMIDICCSettingTypeCC);
        EXPECT_EQ(setting.GetNumber(), 21);
        EXPECT_EQ(setting.GetChannel(), 5);
        // Learning writes to the setting from outside the text boxes, so this shows that an open
        // dialog follows such changes.
        EXPECT_EQ(FieldText(Control<CGUISysParamTextEditBox>(dialog, 1).GetNativeHandle()), "5");
        EXPECT_EQ(FieldText(Control<CGUISysParamTextEditBox>(dialog, 2).GetNativeHandle()), "21");

        if (escape)
            StandIn::Cocoa::PressKey(StandIn::Cocoa::EscapeKey());
        else
            StandIn::Cocoa::CloseWindowAsUser(window);
        EXPECT_EQ(dialog.GetNativeHandle(), nil);
        EXPECT_FALSE(dialog.GetLearner().IsEnabled());
        EXPECT_TRUE(dialog.GetNativeControls().empty());
        // Sent after closing with a different number: if the learner were still attached, 30 would
        // replace 21.
        message.Set(MIDICCMessageValues{6, 30, 64}, false);
        StandIn::Cocoa::AdvanceTime(0.06);
        EXPECT_EQ(setting.GetNumber(), 21);

        // Changed while the window is closed, so 33 can appear only if reopening reads the setting
        // again rather than reusing old text.
        setting.SetNumber(33);
        ASSERT_TRUE(Show(dialog));
        EXPECT_EQ(FieldText(Control<CGUISysParamTextEditBox>(dialog, 1).GetNativeHandle()), "5");
        EXPECT_EQ(FieldText(Control<CGUISysParamTextEditBox>(dialog, 2).GetNativeHandle()), "33");
        EXPECT_EQ(RangeFields(dialog).size(), 2u);
        // Restores the starting values for the second pass, which expects number 7 until the proxy
        // ticks.
        setting.SetChannel(2);
        setting.SetNumber(7);
    }
}

TEST_F(ControlSetupDialogTest, ThreeOpenCloseCyclesLeaveNothingBehind)
{
    CCounter begins(capture.GetBeginCaptureEvent());
    {
        CGUIControlSetupDialog dialog(setting, proxy, control, capture, true);
        for (int cycle = 0; cycle < 3; ++cycle)
        {
            ASSERT_TRUE(Show(dialog));
            // The automation switch plus the five controls that the input variant has too.
            EXPECT_EQ(dialog.GetNativeControls().size(), 6u);
            EXPECT_EQ(RangeFields(dialog).size(), 2u);
            dialog.Close();
            EXPECT_TRUE(dialog.GetNativeControls().empty());
            // The root widget can still be walked after Close(), but its range fields must be
            // gone; otherwise each reopening would add two more.
            EXPECT_TRUE(RangeFields(dialog).empty());
            StandIn::Cocoa::RunUntilIdle();
        }
        // Deleted while its window is up.
        ASSERT_TRUE(Show(dialog));
    }
    // The setting, message and proxy outlive the dialog, so these steps would call into a
    // destroyed object if it had stayed registered with one of them.
    setting.SetChannel(4); // nothing listens any more
    message.Set(MIDICCMessageValues{6, 30, 64}, false);
    StandIn::Cocoa::AdvanceTime(0.06);
    // Opening, closing and deleting a dialog without an edit must not begin a gesture.
    EXPECT_EQ(begins.count, 0);
}

TEST_F(ControlSetupDialogTest, TheTriggerDialogHasFourHeaderCellsSixControlsAndAnyChannel)
{
    CMIDIActionTriggerSetting trigger;
    // A null name must give the same title as an empty one: a pair of quotes with nothing between
    // them, then the fixed text.
    for (const char* name : {"Next Preset", "", static_cast<const char*>(nullptr)})
    {
        CGUIActionTriggerSetupDialog dialog(trigger, proxy, name, capture);
        ASSERT_TRUE(Show(dialog));
        EXPECT_EQ(std::string(dialog.GetTitle()),
                  std::string("\"") + (name ? name : "") + "\" - MIDI Control Settings");
        EXPECT_EQ(objc_msgSend<NSUInteger>(dialog.GetNativeHandle(), Sel("styleMask")), 19u);
        EXPECT_EQ(dialog.GetHeaderCellCount(), 4);
        EXPECT_EQ(Labels(dialog),
                  (std::vector<std::string>{"Enable*", "MIDI*", "Channel*", "(0-16)", "CC*", "(0-127)"}));
        EXPECT_EQ(dialog.GetControlCellCount(), 6);
        DataModel::ICaptureParam* channel = Field(dialog, "channel");
        ASSERT_NE(channel, nullptr);
        EXPECT_DOUBLE_EQ(channel->GetInfo().GetMin(), 0.0);
        EXPECT_DOUBLE_EQ(channel->GetInfo().GetMax(), 16.0);
        EXPECT_DOUBLE_EQ(Field(dialog, "number")->GetInfo().GetDefault(), 65.0);
    }

    CGUIActionTriggerSetupDialog dialog(trigger, proxy, "Next Preset", capture);
    ASSERT_TRUE(Show(dialog));
    id window = dialog.GetNativeHandle();
    CCounter begins(capture.GetBeginCaptureEvent());
    CCounter changes(dialog.GetChangedEvent());
    id channel = Control<CGUISysParamTextEditBox>(dialog, 1).GetNativeHandle();
    StandIn::Cocoa::FocusTextField(channel);
    StandIn::Cocoa::PressKey(StandIn::Cocoa::BackspaceKey());
    // Zero is a legal entry, being the lower limit checked above. The several key presses must
    // still add up to one gesture and one change.
    StandIn::Cocoa::TypeText("0");
    StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
    EXPECT_EQ(trigger.GetChannel(), 0);
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(changes.count, 1);

    StandIn::Cocoa::Click(window, CentreOf(Control<CGUISysParamCheckBox>(dialog, 3).GetNativeHandle()));
    // As in the control dialog's learning test, a different type is set first, so that the return
    // to CC proves learning replaced type, number and channel together.
    trigger.SetType(kMIDIActionTriggerTypeNoteOn);
    message.Set(MIDICCMessageValues{11, 99, 1}, false);
    StandIn::Cocoa::AdvanceTime(0.06);
    EXPECT_EQ(trigger.GetType(), kMIDIActionTriggerTypeCC);
    EXPECT_EQ(trigger.GetNumber(), 99);
    EXPECT_EQ(trigger.GetChannel(), 11);
    StandIn::Cocoa::PressKey(StandIn::Cocoa::EscapeKey());
    EXPECT_FALSE(dialog.GetLearner().IsEnabled());
}

} // namespace
} // namespace Orrin::Audio::Plugin
