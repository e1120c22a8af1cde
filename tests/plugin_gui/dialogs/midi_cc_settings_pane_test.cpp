/*
 * Exercises the pane that maps MIDI controller messages to parameters, using simulated clicks,
 * typing, menu choices and clock steps. Rows are addressed by index, with -1 for the row that
 * edits all of them, and columns by name. Edits go from the native controls into the settings
 * collection, where the tests read them back. Messages travel from the message object through a
 * timer-driven proxy to the learning row, so a test sets a message and then advances the clock
 * before it looks at the result.
 */
#include "plugin_gui/dialogs/midi_cc_settings_pane.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/midi/midi_cc_message.h"
#include "core/system/osx_timer_provider.h"
#include "core/containers/vector_adapters.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/plugin_gui/dialogs/dialog_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using Testing::CentreOf;
using Testing::FieldText;
using Testing::PopUpItems;

using CSettings = CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting>;

// The match is exact and by content, so the trailing space in "All Parameters " counts.
bool Contains(const std::vector<std::string>& labels, const char* text)
{
    return std::find(labels.begin(), labels.end(), text) != labels.end();
}

class MIDICCSettingsPaneTest : public GUI::Testing::NativeWidgetTest
{
protected:
    void SetUp() override
    {
        NativeWidgetTest::SetUp();
        // Makes the window large enough for the 890 by 480 parent created next, so that clicks on
        // the outer columns still hit it.
        objc_msgSend<void, NSRect, BOOL>(window, GUI::Testing::Sel("setFrame:display:"),
                                         NSMakeRect(20, 20, 900, 700), NO);
        ASSERT_TRUE(Create(parent, content, 0, 0, 890, 480));
        for (int i = 0; i < 3; ++i)
        {
            infos[i].SetName(names[i]);
            infos[i].SetMin(-20.0);
            infos[i].SetMax(20.0);
        }
        infos[0].SetUnit("dB");
        // Row 0 gets controller number 7 and row 1 gets 8, while channel 3 and curve 4 are shared.
        // Different numbers let a test tell which row an edit reached.
        for (int i = 0; i < settings.GetCount(); ++i)
        {
            IMIDICCSetting& s = settings.GetItem(i);
            s.SetChannel(3);
            s.SetNumber(7 + i);
            s.SetCurve(4);
        }
    }
    bool Build(CMIDICCSettingsPane& pane)
    {
        pane.SetSize(Core::C2DSize(890, 480));
        return pane.Create(&parent);
    }
    // The result points into infos, so count may be 3 at most and the fixture has to outlive the
    // pane.
    CMIDICCSettingsPane::CParams Params(int count)
    {
        CMIDICCSettingsPane::CParams params;
        for (int i = 0; i < count; ++i)
            params.push_back(&infos[i]);
        return params;
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on
    // after a missing control.
    void Click(GUI::CWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        StandIn::Cocoa::Click(window, CentreOf(widget->GetNativeHandle()));
        // Apart enough not to make a double click.
        StandIn::Cocoa::AdvanceTime(1);
    }
    void Type(GUI::CWidget* widget, const char* text)
    {
        ASSERT_NE(widget, nullptr);
        StandIn::Cocoa::FocusTextField(widget->GetNativeHandle());
        // Clears the old text first; the channel and controller numbers in these tests are shorter
        // than four characters.
        for (int i = 0; i < 4; ++i)
            StandIn::Cocoa::PressKey(StandIn::Cocoa::BackspaceKey());
        StandIn::Cocoa::TypeText(text);
        StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
    }
    static bool Pressed(GUI::CWidget* box)
    {
        // Any state other than off counts as pressed.
        return objc_msgSend<NSInteger>(box->GetNativeHandle(), GUI::Testing::Sel("state")) != 0;
    }

    GUI::Testing::CPlainWidget parent;
    const char* names[3] = {"Gain", "Pan", "Mix"};
    DataModel::Objects::CParamInfo infos[3];
    CSettings settings{2};
    CMIDICCMessage message;
    GUI::COSXTimerProvider timers{CFRunLoopGetMain()};
    // Declared after message and timers, both of which it uses, so that it is destroyed before
    // them.
    CConstMIDICCMessageTimerProxy proxy{message, &timers};
    Core::TValue<bool> useGlobal{false};
    Core::TValue<bool> sendMIDI{false};
};

TEST_F(MIDICCSettingsPaneTest, VariantsDifferInColumnsChannelRangeCurveOrderAndSendMIDI)
{
    struct Case
    {
        bool output;
        const char* channelHint;
        // The channel shown in the row for all parameters right after opening.
        const char* allChannel;
        const char* firstCurve;
    };
    // Input channels start at 0 and output channels at 1, and the two curve lists begin at
    // opposite ends.
    for (const Case& c : {Case{false, "(0-16)", "0", "Fast 5"}, Case{true, "(1-16)", "1", "Slow 5"}})
    {
        SCOPED_TRACE(c.output ? "output" : "input");
        // The null last argument means that there is no global setting to follow, so neither its
        // label nor any disabled control may appear.
        CMIDICCSettingsPane pane(proxy, Params(3), settings, nullptr);
        pane.SetOutput(c.output);
        pane.SetSendMIDI(&sendMIDI);
        ASSERT_TRUE(Build(pane));
        // Three parameters, two settings: two rows.
        EXPECT_EQ(pane.GetRowCount(), 2);
        EXPECT_NE(pane.GetControl(1, "midi"), nullptr);
        // A row past the last one yields null instead of a control.
        EXPECT_EQ(pane.GetControl(2, "midi"), nullptr);
        const std::vector<std::string> labels = pane.GetShownLabels();
        EXPECT_TRUE(Contains(labels, c.channelHint));
        EXPECT_TRUE(Contains(labels, "All Parameters "));
        EXPECT_TRUE(Contains(labels, "Pan"));
        EXPECT_FALSE(Contains(labels, "Mix"));
        EXPECT_EQ(Contains(labels, "Autom."), c.output);
        EXPECT_EQ(pane.GetControl(-1, "automation") != nullptr, c.output);
        EXPECT_EQ(pane.GetControl(0, "automation") != nullptr, c.output);
        // Both variants are given the flag, but only the input one builds a box for it.
        EXPECT_EQ(pane.GetSendMIDIBox() != nullptr, !c.output);
        EXPECT_FALSE(Contains(labels, "Use global setting"));
        // The row for all parameters opens at the lowest channel of its variant, not at the 3 that
        // both rows hold.
        EXPECT_EQ(FieldText(pane.GetControl(-1, "channel")->GetNativeHandle()), c.allChannel);
        EXPECT_EQ(FieldText(pane.GetControl(0, "channel")->GetNativeHandle()), "3");
        EXPECT_EQ(FieldText(pane.GetControl(1, "number")->GetNativeHandle()), "8");
        const std::vector<std::string> items = PopUpItems(pane.GetControl(0, "curve")->GetNativeHandle());
        // An ASSERT, because the next line indexes the list.
        ASSERT_EQ(items.size(), 13u);
        EXPECT_EQ(items[0], c.firstCurve);
        for (const auto& control : pane.GetNativeControls())
            EXPECT_TRUE(control->IsEnabled());
        // Opening writes nothing into the working settings.
        EXPECT_EQ(settings.GetItem(0).GetChannel(), 3);
        EXPECT_EQ(settings.GetItem(1).GetCurve(), 4);
        EXPECT_FALSE(settings.GetItem(0).IsMidiEnabled());
        // Takes the native views down before the next variant is built under the same parent.
        pane.Destroy();
    }
}

TEST_F(MIDICCSettingsPaneTest, TheAllParametersRowWritesItsColumnIntoEveryRow)
{
    CMIDICCSettingsPane pane(proxy, Params(2), settings, nullptr);
    pane.SetOutput(true);
    ASSERT_TRUE(Build(pane));
    // One click in row -1 has to switch the flag on in both settings, though neither row is
    // clicked itself.
    Click(pane.GetControl(-1, "midi"));
    Click(pane.GetControl(-1, "automation"));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(settings.GetItem(i).IsMidiEnabled());
        EXPECT_TRUE(settings.GetItem(i).IsAutomationEnabled());
    }
    Type(pane.GetControl(-1, "channel"), "12");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(settings.GetItem(i).GetChannel(), 12);
    // The row's own box must follow as well, not just the stored setting.
    EXPECT_EQ(FieldText(pane.GetControl(1, "channel")->GetNativeHandle()), "12");
    // The output list starts with "Slow 5", which is curve 0.
    StandIn::Cocoa::QueueMenuChoiceAt({0});
    // The choice was queued beforehand because this click opens the menu. Both curves go from 4 to
    // 0.
    Click(pane.GetControl(-1, "curve"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(settings.GetItem(i).GetCurve(), 0);
    // A row's own edit stays in that row.
    Type(pane.GetControl(0, "number"), "99");
    EXPECT_EQ(settings.GetItem(0).GetNumber(), 99);
    // Still the 7 + 1 from SetUp.
    EXPECT_EQ(settings.GetItem(1).GetNumber(), 8);
}

TEST_F(MIDICCSettingsPaneTest, LearnIsExclusiveAndOnlyTheLearningRowFollowsMessages)
{
    // These settings are not filled by SetUp. Their numbers start at 0, so a 30 or 44 found later
    // can only come from a message.
    CSettings four(4);
    CMIDICCSettingsPane pane(proxy, Params(3), four, nullptr);
    ASSERT_TRUE(Build(pane));
    // The first two values are the channel and the controller number, as the checks below read
    // them back.
    message.Set(MIDICCMessageValues{4, 30, 64}, false);
    // The proxy passes messages on by timer; without this step the check would run before anything
    // could arrive.
    StandIn::Cocoa::AdvanceTime(0.06);
    EXPECT_EQ(four.GetItem(0).GetNumber(), 0); // nobody learns yet

    Click(pane.GetControl(0, "learn"));
    EXPECT_TRUE(Pressed(pane.GetControl(0, "learn")));
    // The last message is copied at once.
    EXPECT_EQ(four.GetItem(0).GetChannel(), 4);
    EXPECT_EQ(four.GetItem(0).GetNumber(), 30);

    // Learning moves from row 0 to row 2, and row 2 at once takes the 30 of the last message while
    // row 0 keeps its own.
    Click(pane.GetControl(2, "learn"));
    EXPECT_FALSE(Pressed(pane.GetControl(0, "learn")));
    EXPECT_TRUE(Pressed(pane.GetControl(2, "learn")));
    EXPECT_EQ(four.GetItem(2).GetNumber(), 30);
    // Only row 2 learns now, so 9 and 44 go there; row 0 stays at 30 and row 1, which never
    // learned, at 0.
    message.Set(MIDICCMessageValues{9, 44, 64}, false);
    StandIn::Cocoa::AdvanceTime(0.06);
    EXPECT_EQ(four.GetItem(2).GetChannel(), 9);
    EXPECT_EQ(four.GetItem(2).GetNumber(), 44);
    EXPECT_EQ(four.GetItem(0).GetNumber(), 30);
    EXPECT_EQ(four.GetItem(1).GetNumber(), 0);
    EXPECT_EQ(FieldText(pane.GetControl(2, "number")->GetNativeHandle()), "44");

    // Learn off: later messages change nothing.
    Click(pane.GetControl(2, "learn"));
    EXPECT_FALSE(Pressed(pane.GetControl(2, "learn")));
    message.Set(MIDICCMessageValues{2, 50, 64}, false);
    StandIn::Cocoa::AdvanceTime(0.06);
    EXPECT_EQ(four.GetItem(2).GetNumber(), 44);
}

TEST_F(MIDICCSettingsPaneTest, UseGlobalSettingTickedAtOpeningDisablesEverythingBelowIt)
{
    // Set before the pane exists, so the disabled state has to come from building the pane and not
    // from a change of the value.
    useGlobal.SetValue(true);
    CMIDICCSettingsPane pane(proxy, Params(2), settings, &useGlobal);
    pane.SetSendMIDI(&sendMIDI);
    ASSERT_TRUE(Build(pane));
    EXPECT_TRUE(Contains(pane.GetShownLabels(), "Use global setting"));
    ASSERT_NE(pane.GetUseGlobalBox(), nullptr);
    ASSERT_NE(pane.GetSendMIDIBox(), nullptr);
    // The box itself must stay enabled, or the user could not turn the global setting off again.
    for (const auto& control : pane.GetNativeControls())
        EXPECT_EQ(control->IsEnabled(), control.get() == pane.GetUseGlobalBox());
    Click(pane.GetUseGlobalBox());
    EXPECT_FALSE(useGlobal.GetValue());
    for (const auto& control : pane.GetNativeControls())
        EXPECT_TRUE(control->IsEnabled());
    // This box was disabled until the click above, so its click can only count now.
    Click(pane.GetSendMIDIBox());
    EXPECT_TRUE(sendMIDI.GetValue());
}

TEST_F(MIDICCSettingsPaneTest, BuildsAgainAfterTeardownAndDiesCleanlyWithItsViewUp)
{
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        CMIDICCSettingsPane pane(proxy, Params(2), settings, &useGlobal);
        ASSERT_TRUE(Build(pane));
        // Learning is left on, so that the pane goes away while a row is still following messages.
        Click(pane.GetControl(1, "learn"));
        // Cycles 0 and 2 tear the views down explicitly; cycle 1 leaves that to the destructor.
        if (cycle % 2 == 0)
            pane.Destroy();
    }
    // The pane's wrappers no longer listen to the message or the settings.
    message.Set(MIDICCMessageValues{1, 2, 3}, false);
    // Gives the timer a chance to deliver the message. Nothing is compared here: the point is that
    // these changes no longer call into a destroyed pane.
    StandIn::Cocoa::AdvanceTime(0.06);
    settings.GetItem(0).SetChannel(5);
    useGlobal.SetValue(true);
}

} // namespace
} // namespace Orrin::Audio::Plugin
