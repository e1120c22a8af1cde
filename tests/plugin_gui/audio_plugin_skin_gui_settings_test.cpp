// The MIDI set-up pop-ups and windows of the plug-in skin GUI and its two
// settings windows, driven through the objects a skin reaches.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/dsp/filter_product_info.h"
#include "audio/plugin/midi_controller.h"
#include "core/system/message_box.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "plugin_gui/audio_plugin_skin_gui.h"
#include "plugin_gui/dialogs/plugin_settings_dialog.h"
#include "plugin_gui/dialogs/setup_dialog_base.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/plugin_gui/dialogs/dialog_test_support.h"
#include "tests/plugin_gui/plugin_gui_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using namespace StandIn::Cocoa::Testing;
using DataModel::Objects::CCaptureParam;
using DataModel::Objects::IConstAction;
using CInputs = CoreUtilities::TCollection<CCaptureParam, DataModel::ICaptureParam>;
using COutputs = CoreUtilities::TCollection<CCaptureParam, DataModel::IConstCaptureParam,
                                            Containers::IConstVector<DataModel::IConstCaptureParam>>;
using G = CAudioPluginSkinGUI;

// Both marks can appear on one entry: "Enable Automation * (off)" is checked and cannot be
// changed.
std::vector<std::string> Titles(const std::vector<StandIn::Cocoa::MenuItemRecord>& items)
{
    std::vector<std::string> titles;
    for (const auto& item : items)
        titles.push_back(item.separator ? "-" : item.title + (item.state ? " *" : "") + (item.enabled ? "" : " (off)"));
    return titles;
}

// The fixture holds a controller, parameters, a transport and settings, but leaves connecting to
// each test, so that a test can change the record first. The skin objects are then reached by id,
// as a skin would reach them, and the windows they open are found by title. The GUI is the last
// member, as it points at the others.
class SkinGUISettingsTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        GUI::TakeRecordedMessageBoxes();
        window = MakeWindow(NSMakeRect(0, 0, 300, 200));
        // The star asks for every object the GUI can publish. A test that narrows the requirement
        // writes a skin of its own.
        settings.skin = folder.WriteFile("main.xml", "<SKIN><REQUIRED_OBJECTS object_ids='*'/></SKIN>");
        settings.defaultSkin = settings.skin;
        // Three inputs and, below, one output, to match the controller made with {3, 1}. The
        // second input, "Pan", gives its name to the window title checked later.
        for (const char* name : {"Gain", "Pan", "Mix"})
        {
            auto* param = new CCaptureParam();
            param->GetWritableInfo().SetName(name);
            param->GetWritableInfo().SetMax(1);
            // The collection is given the raw pointer and the fixture does not delete it.
            inputs.Add(param);
        }
        auto* level = new CCaptureParam();
        level->GetWritableInfo().SetName("Level");
        level->GetWritableInfo().SetMax(1);
        outputs.Add(level);
        engine.transport = &transport;
        record.productInfo = &product;
        record.defaultSettings = &settings;
        record.midiController = &controller;
        record.inputParams = &inputs;
        record.outputParams = &outputs;
        record.midiInputDefault = &inputDefault;
        record.midiOutputDefault = &outputDefault;
        record.historyManager = &history;
        record.engineControl = &engine;
        gui = std::make_unique<CAudioPluginSkinGUI>();
    }
    void TearDown() override
    {
        // The GUI is destroyed before its window is closed and before the services in the record
        // go.
        gui.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        GUI::TakeRecordedMessageBoxes();
        AppKitTest::TearDown();
    }

    // Can be called again within a test after Close, to pick up changes made to the record or the
    // settings. A failed assertion here leaves only this helper, so the test itself would run on.
    void ConnectAndOpen()
    {
        gui->Connect(&record);
        ASSERT_TRUE(gui->Open(ContentView(window)));
        // Lets the pending work of the opening finish, so that the skin's objects can be looked up
        // straight afterwards.
        StandIn::Cocoa::RunUntilIdle();
    }
    // Fetched for each lookup and not kept, because several tests load another skin in between.
    AppEngine::ISkinModel& Model() { return gui->GetSkinWidget().GetSkinData().GetSkinModel(); }
    // Gives null when the skin has no such object; Has relies on that, and PopUp reports it as a
    // failure.
    IConstAction* Action(const char* id)
    {
        return AppEngine::FindTypedObject<IConstAction>(*Model().GetAllObjects(), id, false);
    }
    bool Has(const char* id) { return Action(id) != nullptr; }
    // Runs a published pop-up with the person choosing `choice` (or nothing)
    // and answers what it offered.
    std::vector<std::string> PopUp(const char* id, const std::string& choice = "")
    {
        // The answer is queued before the action runs, because the pop-up waits for it inside
        // Execute.
        if (choice.empty())
            StandIn::Cocoa::QueueMenuDismissal();
        else
            StandIn::Cocoa::QueueMenuChoice({choice});
        IConstAction* action = Action(id);
        EXPECT_NE(action, nullptr) << id;
        // The helper returns a value, so it cannot use a fatal assertion; it leaves with an empty
        // list and does not call through a null pointer.
        if (!action)
            return {};
        action->Execute();
        const auto menus = StandIn::Cocoa::GetTrackedMenus();
        // The titles describe the pop-up that was just shown. To see what a choice changed, the
        // tests open the pop-up again.
        return menus.empty() ? std::vector<std::string>{} : Titles(menus.back());
    }
    // A message from the MIDI input, as the user interface sees it.
    void Send(int channel, int number)
    {
        controller.GetLastCCMessage().Set(MIDICCMessageValues{channel, number, 64}, false);
        // Storing the message is not enough: time has to move on before the GUI side looks at it.
        StandIn::Cocoa::AdvanceTime(0.06);
    }
    // The visible windows' titles.
    static std::vector<std::string> VisibleTitles()
    {
        // Looks at visible windows only, unlike WindowTitled, which searches all of them. The
        // tests use this one to show that a window has gone from the screen.
        std::vector<std::string> titles;
        for (id shown : StandIn::Cocoa::GetVisibleWindows())
            titles.push_back(StandIn::Cocoa::GetWindowTitle(shown));
        return titles;
    }
    static id WindowTitled(const std::string& title)
    {
        // The first match wins, and nil means that no window has the title.
        for (id shown : StandIn::Cocoa::GetWindows())
            if (StandIn::Cocoa::GetWindowTitle(shown) == title)
                return shown;
        return nil;
    }
    static void Click(id in, GUI::CWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        StandIn::Cocoa::Click(in, Testing::CentreOf(widget->GetNativeHandle()));
        // Moves the clock on, so that whatever the click set off is done before the next step and
        // two clicks in a row stay apart.
        StandIn::Cocoa::AdvanceTime(1);
    }
    static void Type(GUI::CWidget* widget, const char* text)
    {
        ASSERT_NE(widget, nullptr);
        StandIn::Cocoa::FocusTextField(widget->GetNativeHandle());
        // Four backspaces clear a text of up to four characters, which is enough for the channels
        // and the refresh rate used here. A longer text would keep its beginning.
        for (int i = 0; i < 4; ++i)
            StandIn::Cocoa::PressKey(StandIn::Cocoa::BackspaceKey());
        StandIn::Cocoa::TypeText(text);
        // Return ends the entry, so the typed number is handed over before the next control is
        // used.
        StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
    }
    // The next settings window: `act` runs on it, then it is closed by its
    // Ok or Cancel button.
    void AnswerSettings(std::function<void(CPluginSettingsDialog&, id)> act, bool ok)
    {
        // Both values are captured by copy, because the responder runs later, when the window
        // opens and this call has long returned. Whatever `act` itself refers to has to live until
        // then.
        StandIn::Cocoa::QueueModalResponder([act, ok](id modal) {
            auto* dialog = dynamic_cast<CPluginSettingsDialog*>(GUI::CWindowBase::FromNativeWindow(modal));
            ASSERT_NE(dialog, nullptr);
            act(*dialog, modal);
            // Clicked last, as the button ends the window that `act` works on.
            Click(modal, ok ? &dialog->GetOkButton() : &dialog->GetCancelButton());
        });
    }
    IMIDICCSetting& Input(int i) { return controller.GetInputCCSettings().GetItem(i); }

    Orrin::Testing::CScopedTempDirectory folder;
    DSP::CFilterProductInfo product{"Maker", "Test Plug", "1.0", "2026 Maker"};
    Testing::CFakeSettings settings;
    Testing::CFakeHistory history;
    Testing::CFakeTransport transport;
    Testing::CFakeEngine engine;
    CInputs inputs;
    COutputs outputs;
    // Three input settings and one output setting, in step with the parameters added in SetUp.
    CMIDIController controller{3, 1};
    Core::TValue<bool> inputDefault{false};
    Core::TValue<bool> outputDefault{false};
    CGUIConnections record;
    id window = nil;
    std::unique_ptr<CAudioPluginSkinGUI> gui;
};

// The set of published objects depends on three things, taken away one after another: what the
// skin asks for, what the controller and the transport offer, and whether there is a controller at
// all.
TEST_F(SkinGUISettingsTest, SetUpObjectsFollowTheControllerTheTransportAndTheSkinsRequirements)
{
    ConnectAndOpen();
    for (const char* id :
         {"Show_dsp.input0_ControlSetup", "Show_dsp.input1_ControlSetup", "Show_dsp.input2_ControlSetup",
          "Show_dsp.output0_ControlSetup", "Show_AllControls_Setup", "Show_NextPreset_ControlSetup",
          "Show_PreviousPreset_ControlSetup", "Show_TapTempo_ControlSetup", "Show_dsp.transport.Rewind_ControlSetup",
          "Show_dsp.transport.playing_ControlSetup", "Show_dsp.transport.recording_ControlSetup"})
        EXPECT_TRUE(Has(id)) << id;
    // Each set-up action is checked to have a companion parameter, with ".enabled" added to its
    // id.
    EXPECT_NE(AppEngine::FindTypedObject<DataModel::IConstCaptureParam>(*Model().GetAllObjects(),
                                                                         "Show_dsp.input2_ControlSetup.enabled", false),
              nullptr);
    // The ids have to match exactly: 3 and 1 are past the last input and output, and "00" is not
    // accepted as another way to write 0.
    for (const char* id : {"Show_dsp.input3_ControlSetup", "Show_dsp.input00_ControlSetup",
                           "Show_dsp.output1_ControlSetup"})
        EXPECT_FALSE(Has(id)) << id;
    EXPECT_STREQ(Action("Show_AllControls_Setup")->GetInfo().GetName(), "Control Settings Window...");

    // Only what the skin asks for.
    gui->Close();
    // This skin names one object, so its neighbours must not be published although the controller
    // could supply them.
    settings.skin = folder.WriteFile("one.xml", "<SKIN><REQUIRED_OBJECTS object_ids='Show_dsp.input1_ControlSetup'/></SKIN>");
    ConnectAndOpen();
    EXPECT_TRUE(Has("Show_dsp.input1_ControlSetup"));
    EXPECT_FALSE(Has("Show_dsp.input0_ControlSetup"));
    EXPECT_FALSE(Has("Show_NextPreset_ControlSetup"));

    // No input settings, no transport: neither their objects.
    gui->Close();
    settings.skin = settings.defaultSkin;
    // A local, while the GUI lives on until TearDown. The record is therefore pointed away from it
    // and connected again before the test ends.
    CMIDIController outputsOnly(0, 1);
    record.midiController = &outputsOnly;
    engine.transport = nullptr;
    ConnectAndOpen();
    EXPECT_FALSE(Has("Show_dsp.input0_ControlSetup"));
    EXPECT_TRUE(Has("Show_dsp.output0_ControlSetup"));
    // Tap tempo goes together with the transport buttons when there is no transport.
    for (const char* id : {"Show_TapTempo_ControlSetup", "Show_dsp.transport.Rewind_ControlSetup",
                           "Show_dsp.transport.playing_ControlSetup", "Show_dsp.transport.recording_ControlSetup"})
        EXPECT_FALSE(Has(id)) << id;

    // No controller, no set-up object at all.
    gui->Close();
    record.midiController = nullptr;
    ConnectAndOpen();
    for (const char* id : {"Show_dsp.output0_ControlSetup", "Show_AllControls_Setup", "Show_NextPreset_ControlSetup"})
        EXPECT_FALSE(Has(id)) << id;
    gui->Connect(nullptr);
}

// The entries depend on the kind of control. Inputs and outputs have an automation entry and a way
// to all controls, the transport switches have a separator instead, and the triggers have neither.
TEST_F(SkinGUISettingsTest, EachKindOfControlOffersItsOwnPopUp)
{
    ConnectAndOpen();
    const struct
    {
        const char* id;
        std::vector<std::string> items;
    } cases[] = {
        {"Show_dsp.input0_ControlSetup",
         {"MIDI Learn", "MIDI Unlearn", "Enable Automation * (off)", "Control Settings...", "All Controls Settings..."}},
        {"Show_dsp.output0_ControlSetup",
         {"MIDI Learn", "MIDI Unlearn", "Enable Automation Output", "Control Output Settings...",
          "All Controls Output Settings..."}},
        {"Show_dsp.transport.playing_ControlSetup", {"MIDI Learn", "MIDI Unlearn", "-", "Control Settings..."}},
        {"Show_dsp.transport.recording_ControlSetup", {"MIDI Learn", "MIDI Unlearn", "-", "Control Settings..."}},
        {"Show_NextPreset_ControlSetup", {"MIDI Learn", "MIDI Unlearn", "Control Settings..."}},
        {"Show_TapTempo_ControlSetup", {"MIDI Learn", "MIDI Unlearn", "Control Settings..."}},
    };
    // No choice is passed, so each pop-up is dismissed and only its entries are compared.
    for (const auto& c : cases)
        EXPECT_EQ(PopUp(c.id), c.items) << c.id;

    // The transport switches are described by process-wide infos.
    PopUp("Show_dsp.transport.recording_ControlSetup", "Control Settings...");
    EXPECT_NE(WindowTitled("\"Recording\" - MIDI & Automation Input Settings"), nil);
    PopUp("Show_dsp.transport.playing_ControlSetup", "Control Settings...");
    EXPECT_NE(WindowTitled("\"Play\" - MIDI & Automation Input Settings"), nil);
    gui->Connect(nullptr);
}

// Learning is a switch and not a one-time step: it goes on taking messages until it is chosen
// again or unlearnt. Learning also turns the control's MIDI on and takes its list off the global
// settings.
TEST_F(SkinGUISettingsTest, LearningFollowsMessagesUntilChosenAgainAndUnlearnSwitchesMIDIOff)
{
    ConnectAndOpen();
    // Both counters are locals and so are gone before TearDown destroys the GUI whose events they
    // listen to.
    Testing::CCounter begins(gui->GetSkinWidget().GetSkinData().GetBeginCaptureEvent());
    Testing::CCounter ends(gui->GetSkinWidget().GetSkinData().GetEndCaptureEvent());
    // Starts with the list following the global settings and with MIDI off, the opposite of what
    // learning must leave behind.
    inputDefault.SetValue(true);
    Input(1).SetMidiEnabled(false);

    PopUp("Show_dsp.input1_ControlSetup", "MIDI Learn");
    EXPECT_EQ(begins.count, 1) << "one skin gesture per pop-up";
    EXPECT_EQ(ends.count, 1);
    EXPECT_FALSE(inputDefault.GetValue()) << "the list no longer follows the global one";
    EXPECT_TRUE(Input(1).IsMidiEnabled());
    Send(5, 33);
    EXPECT_EQ(Input(1).GetNumber(), 33);
    EXPECT_EQ(Input(1).GetChannel(), 5);
    // Still checked after a message has arrived: one message does not end the learning.
    EXPECT_EQ(PopUp("Show_dsp.input1_ControlSetup")[0], "MIDI Learn *");

    PopUp("Show_dsp.input1_ControlSetup", "MIDI Learn");
    Send(6, 44);
    // The message with number 44 is ignored, so the number stays at the 33 learnt before.
    EXPECT_EQ(Input(1).GetNumber(), 33) << "the second choice stopped learning";
    EXPECT_EQ(PopUp("Show_dsp.input1_ControlSetup")[0], "MIDI Learn");

    PopUp("Show_dsp.input1_ControlSetup", "MIDI Learn");
    // Chosen while learning is on, so it has two things to do: stop the learning and switch MIDI
    // off. The number learnt earlier stays.
    PopUp("Show_dsp.input1_ControlSetup", "MIDI Unlearn");
    EXPECT_FALSE(Input(1).IsMidiEnabled());
    Send(7, 55);
    EXPECT_EQ(Input(1).GetNumber(), 33);
    EXPECT_EQ(Input(0).GetNumber(), 0) << "other controls never learnt";

    // Automation of an output control; the transport has no use-global flag.
    outputDefault.SetValue(true);
    PopUp("Show_dsp.output0_ControlSetup", "Enable Automation Output");
    EXPECT_TRUE(controller.GetOutputCCSettings().GetItem(0).IsAutomationEnabled());
    EXPECT_FALSE(outputDefault.GetValue());
    EXPECT_EQ(PopUp("Show_dsp.output0_ControlSetup")[2], "Enable Automation Output *");
    // Both flags are set again, because the steps above cleared them; the transport's learning
    // must leave them alone.
    inputDefault.SetValue(true);
    outputDefault.SetValue(true);
    PopUp("Show_dsp.transport.playing_ControlSetup", "MIDI Learn");
    EXPECT_TRUE(transport.playing.IsMidiEnabled());
    EXPECT_TRUE(inputDefault.GetValue());
    EXPECT_TRUE(outputDefault.GetValue());

    // Triggers learn and unlearn alike.
    PopUp("Show_NextPreset_ControlSetup", "MIDI Learn");
    Send(2, 17);
    EXPECT_TRUE(controller.GetNextPresetSetting().IsMidiEnabled());
    EXPECT_EQ(controller.GetNextPresetSetting().GetNumber(), 17);
    PopUp("Show_NextPreset_ControlSetup", "MIDI Unlearn");
    EXPECT_FALSE(controller.GetNextPresetSetting().IsMidiEnabled());
    Send(2, 18);
    // Unlearning keeps the number 17, and the later message with 18 no longer reaches the trigger.
    EXPECT_EQ(controller.GetNextPresetSetting().GetNumber(), 17);
    // A learner still alive when the skin goes is deleted with its command.
    PopUp("Show_dsp.input2_ControlSetup", "MIDI Learn");
    gui->Connect(nullptr);
    // Sent after the disconnect: the learner started just above must be gone, or it would write 99
    // into the third input.
    Send(1, 99);
    EXPECT_NE(Input(2).GetNumber(), 99);
}

// A set-up window can be closed and opened again without a new dialog being made, and an edit in
// it counts as a local change, so the inputs stop following the global settings.
TEST_F(SkinGUISettingsTest, TheSetUpWindowIsKeptAndAnEditInItClearsTheUseGlobalFlag)
{
    ConnectAndOpen();
    const std::string title = "\"Pan\" - MIDI & Automation Input Settings";
    PopUp("Show_dsp.input1_ControlSetup", "Control Settings...");
    id shown = WindowTitled(title);
    ASSERT_NE(shown, nil);
    // Kept for comparing after the window has been closed; it stays usable because the dialog
    // outlives its native window.
    auto* dialog = dynamic_cast<CSetupDialogBase*>(GUI::CWindowBase::FromNativeWindow(shown));
    ASSERT_NE(dialog, nullptr);
    StandIn::Cocoa::CloseWindowAsUser(shown);
    StandIn::Cocoa::RunUntilIdle();
    PopUp("Show_dsp.input1_ControlSetup", "Control Settings...");
    // Looked up again, because the earlier handle belonged to the window that was closed.
    shown = WindowTitled(title);
    ASSERT_NE(shown, nil);
    EXPECT_EQ(GUI::CWindowBase::FromNativeWindow(shown), dialog) << "the same dialog, in a new window";

    inputDefault.SetValue(true);
    Testing::CCounter ends(gui->GetSkinWidget().GetSkinData().GetEndCaptureEvent());
    ASSERT_FALSE(dialog->GetNativeControls().empty());
    // The first control stands for any edit; what matters is that touching it clears the flag and
    // ends a skin gesture.
    Click(shown, dialog->GetNativeControls()[0].get());
    EXPECT_FALSE(inputDefault.GetValue());
    EXPECT_GE(ends.count, 1);

    // The trigger's window as well; the windows go with the skin.
    PopUp("Show_PreviousPreset_ControlSetup", "Control Settings...");
    EXPECT_NE(WindowTitled("\"Previous Preset\" - MIDI Control Settings"), nil);
    // Disconnecting takes the open set-up windows off the screen; the event loop then runs once
    // more before the check.
    gui->Connect(nullptr);
    StandIn::Cocoa::RunUntilIdle();
    const std::vector<std::string> after = VisibleTitles();
    EXPECT_EQ(std::find(after.begin(), after.end(), title), after.end());
}

// Pages are counted from 0, with the inputs at 1 and the outputs at 2. The window is answered with
// Cancel each time, so the rows do not influence each other.
TEST_F(SkinGUISettingsTest, AllControlsEntriesOpenThePresetSettingsAtTheirPage)
{
    ConnectAndOpen();
    const struct
    {
        const char* id;
        const char* choice;
        int position;
    } cases[] = {
        {"Show_dsp.input0_ControlSetup", "All Controls Settings...", 1},
        {"Show_dsp.output0_ControlSetup", "All Controls Output Settings...", 2},
        {"Show_AllControls_Setup", "", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::string title;
        // Starts at a value that is no page, so a window that never opened fails the check and
        // does not pass by chance.
        int position = -1;
        AnswerSettings(
            [&](CPluginSettingsDialog& dialog, id modal) {
                title = StandIn::Cocoa::GetWindowTitle(modal);
                position = dialog.GetTabWidget().GetSelectedTab();
            },
            false);
        // An empty choice marks the action that opens the window directly, without a pop-up in
        // between.
        if (*c.choice)
            PopUp(c.id, c.choice);
        else
            Action(c.id)->Execute();
        EXPECT_EQ(title, "Test Plug Current Preset Settings");
        EXPECT_EQ(position, c.position);
    }
    gui->Connect(nullptr);
}

TEST_F(SkinGUISettingsTest, NavigationTriggersHaveTheirWindowsInThePresetsMenu)
{
    // Connected but not opened: the navigation actions exist without a skin or a window.
    gui->Connect(&record);
    const char* names[] = {"Next Preset MIDI Settings...", "Previous Preset MIDI Settings...",
                           "Next Bank MIDI Settings...", "Previous Bank MIDI Settings..."};
    // The names are in the order of the enumeration, and the table needs an entry for each value
    // below kNavigationActionCount.
    for (int i = 0; i < G::kNavigationActionCount; ++i)
    {
        ASSERT_NE(gui->GetNavigationAction(G::ENavigationAction(i)), nullptr);
        EXPECT_STREQ(gui->GetNavigationAction(G::ENavigationAction(i))->GetInfo().GetName(), names[i]);
    }
    Testing::CFakePresetsManager presets;
    record.presetsManager = &presets;
    ConnectAndOpen();
    controller.GetNextBankSetting().SetMidiEnabled(true);
    StandIn::Cocoa::QueueMenuChoice({"Next/Previous Navigation", "Previous Bank MIDI Settings..."});
    gui->OpenPresetsMenu();
    const auto menus = StandIn::Cocoa::GetTrackedMenus();
    ASSERT_FALSE(menus.empty());
    std::vector<std::string> navigation;
    // Found by title, since the place of the submenu depends on which other entries the menu has.
    for (const auto& item : menus.back())
        if (item.title == "Next/Previous Navigation")
            navigation = Titles(item.submenu);
    // Only Next Bank is checked, as only its MIDI was switched on. The record has no setting for
    // cycling in a bank, so that entry and its separator are absent.
    EXPECT_EQ(navigation, (std::vector<std::string>{"Next Preset MIDI Settings...", "Previous Preset MIDI Settings...",
                                                    "Next Bank MIDI Settings... *",
                                                    "Previous Bank MIDI Settings..."}));
    EXPECT_NE(WindowTitled("\"Previous Bank\" - MIDI Control Settings"), nil);
    gui->GetNavigationAction(G::kNextPresetMIDIAction)->Execute();
    const std::vector<std::string> titles = VisibleTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "\"Next Preset\" - MIDI Control Settings"), titles.end());

    record.midiController = nullptr;
    gui->Connect(&record);
    // Without a controller the actions are removed, and an open window goes with its action.
    EXPECT_EQ(gui->GetNavigationAction(G::kNextPresetMIDIAction), nullptr);
    const std::vector<std::string> after = VisibleTitles();
    EXPECT_EQ(std::find(after.begin(), after.end(), "\"Next Preset\" - MIDI Control Settings"), after.end())
        << "gone with its action";
    // The presets manager is a local, so the GUI has to let go of it before the test ends.
    gui->Connect(nullptr);
}

// Inputs and outputs are decided separately when Ok is pressed. The inputs take the global values
// because their box is ticked, and the outputs keep what was typed.
TEST_F(SkinGUISettingsTest, PresetOkWithTheGlobalInputsTakesThemWhateverWasEditedLocally)
{
    ConnectAndOpen();
    // Three different channels make the source visible: 7 is global, 3 is the preset's own and 9
    // is typed in the window. Only 7 may come out.
    settings.inputs.GetItem(0).SetChannel(7);
    settings.sendMIDI = true;
    Input(0).SetChannel(3);
    controller.GetOutputCCSettings().GetItem(0).SetChannel(4);
    const int snapshots = history.snapshots;
    Testing::CCounter stateChanges(gui->GetStateChangedEvent());
    std::string title;
    AnswerSettings(
        [&](CPluginSettingsDialog& dialog, id modal) {
            title = StandIn::Cocoa::GetWindowTitle(modal);
            dialog.SelectTab(1);
            // Typed before the box is ticked, so that there is a local edit for the global setting
            // to override.
            Type(dialog.GetInputPane().GetControl(0, "channel"), "9");
            Click(modal, dialog.GetInputPane().GetUseGlobalBox());
            dialog.SelectTab(2);
            Type(dialog.GetOutputPane().GetControl(0, "channel"), "11");
        },
        true);
    gui->OpenPresetSettings(-1);
    EXPECT_EQ(title, "Test Plug Current Preset Settings");
    EXPECT_EQ(Input(0).GetChannel(), 7) << "the global setting, not the local edit";
    EXPECT_TRUE(controller.GetMIDIOutForInputParamsEnabled()) << "with the global send-MIDI flag";
    EXPECT_TRUE(inputDefault.GetValue());
    EXPECT_EQ(controller.GetOutputCCSettings().GetItem(0).GetChannel(), 11) << "the outputs' own edit";
    EXPECT_FALSE(outputDefault.GetValue());
    EXPECT_TRUE(gui->IsPresetModified());
    // All the changes of one Ok make a single step in the history.
    EXPECT_EQ(history.snapshots, snapshots + 1);
    EXPECT_GE(stateChanges.count, 1);
    gui->Connect(nullptr);
}

TEST_F(SkinGUISettingsTest, ASkinChosenInTheWindowOpenedByTheSkinLoadsAfterIt)
{
    ConnectAndOpen();
    const std::string other = folder.WriteFile("other.xml", "<SKIN><REQUIRED_OBJECTS object_ids='*'/></SKIN>");
    AnswerSettings(
        [&](CPluginSettingsDialog& dialog, id modal) {
            dialog.SelectTab(0);
            // The GUI follows the global skin at first, so this click clears the box before a skin
            // is chosen for the preset alone.
            Click(modal, dialog.GetGeneralPane().GetUseGlobalSkinBox());
            // Queued before the click on Browse, because the click opens the file panel.
            StandIn::Cocoa::QueuePanelPath(other);
            Click(modal, &dialog.GetGeneralPane().GetBrowseButton());
        },
        true);
    // The skin's own action: a load while it runs would delete it.
    Action("Show_AllControls_Setup")->Execute();
    // The new path is in force as soon as the action returns, while the skin itself is loaded only
    // when the event loop runs below.
    EXPECT_STREQ(gui->GetSkinFilePath(), other.c_str());
    EXPECT_FALSE(gui->IsUsingGlobalSkin());
    EXPECT_TRUE(gui->IsPresetModified());
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(gui->GetSkinWidget().IsSkinLoaded(other.c_str(), 1.0));
    EXPECT_TRUE(Has("Show_AllControls_Setup")) << "published again by the new skin";
    gui->Connect(nullptr);
}

// A cancel throws the edits away, but the page that was showing is remembered for the next opening
// without a page.
TEST_F(SkinGUISettingsTest, CancelAppliesNothingButTheNextOpeningShowsItsPage)
{
    ConnectAndOpen();
    Input(0).SetChannel(3);
    const int snapshots = history.snapshots;
    // The field is filled without a change of tab, so the window still shows the page it was
    // opened with, 2, when it is cancelled.
    AnswerSettings([&](CPluginSettingsDialog& dialog, id) { Type(dialog.GetInputPane().GetControl(0, "channel"), "9"); },
                   false);
    gui->OpenPresetSettings(2);
    EXPECT_EQ(Input(0).GetChannel(), 3);
    EXPECT_FALSE(gui->IsPresetModified());
    EXPECT_EQ(history.snapshots, snapshots);

    int position = -1;
    AnswerSettings([&](CPluginSettingsDialog& dialog, id) { position = dialog.GetTabWidget().GetSelectedTab(); },
                   false);
    // This action names no page, so the window opens at the remembered one.
    gui->GetAction(G::kPresetSettingsAction).Execute();
    EXPECT_EQ(position, 2) << "the page of last time";

    // Without a controller the window does not open.
    record.midiController = nullptr;
    gui->Connect(&record);
    // No answer is queued for the next call; an unchanged number of windows shows that it returned
    // without opening one.
    const size_t windows = StandIn::Cocoa::GetWindows().size();
    gui->OpenPresetSettings(1);
    EXPECT_EQ(StandIn::Cocoa::GetWindows().size(), windows);
    gui->Connect(nullptr);
}

// The global window writes to the shared settings and not to the preset's own. However many pages
// were edited, Ok leads to one save and one history step.
TEST_F(SkinGUISettingsTest, GlobalOkStoresEverythingAndSavesOnce)
{
    ConnectAndOpen();
    settings.inputs.GetItem(0).SetChannel(2);
    settings.sendMIDI = false;
    settings.refreshRate = 25.0;
    const int saves = settings.saves;
    const int snapshots = history.snapshots;
    const std::string other = folder.WriteFile("other.xml", "<SKIN><REQUIRED_OBJECTS object_ids='*'/></SKIN>");
    std::string title;
    AnswerSettings(
        [&](CPluginSettingsDialog& dialog, id modal) {
            title = StandIn::Cocoa::GetWindowTitle(modal);
            EXPECT_EQ(dialog.GetPageLabels()[0], std::string("General"));
            dialog.SelectTab(0);
            Type(dialog.GetGeneralPane().GetRefreshRateBox(), "40");
            StandIn::Cocoa::QueuePanelPath(other);
            Click(modal, &dialog.GetGeneralPane().GetBrowseButton());
            dialog.SelectTab(1);
            // The field shows the global channel 2, so the window was filled from the settings and
            // not from the controller.
            EXPECT_EQ(Testing::FieldText(dialog.GetInputPane().GetControl(0, "channel")->GetNativeHandle()), "2");
            Type(dialog.GetInputPane().GetControl(1, "channel"), "6");
            // One click turns the flag over: it was set to false above and has to be true after
            // Ok.
            Click(modal, dialog.GetInputPane().GetSendMIDIBox());
        },
        true);
    gui->OpenGlobalSettings();
    EXPECT_EQ(title, "Test Plug Global Settings");
    EXPECT_EQ(settings.saves, saves + 1);
    // A control that was not edited keeps its value when the whole page is stored.
    EXPECT_EQ(settings.inputs.GetItem(0).GetChannel(), 2);
    EXPECT_EQ(settings.inputs.GetItem(1).GetChannel(), 6);
    EXPECT_TRUE(settings.sendMIDI);
    EXPECT_EQ(settings.refreshRate, 40.0);
    EXPECT_EQ(settings.skin, other);
    EXPECT_EQ(Input(1).GetChannel(), 0) << "the preset's own settings are not touched";
    // The preset follows the global skin: it changes with it.
    EXPECT_TRUE(gui->IsPresetModified());
    EXPECT_EQ(history.snapshots, snapshots + 1);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(gui->GetSkinWidget().IsSkinLoaded(other.c_str(), 1.0));
    // Checked again after the event loop ran, since loading the new skin must not cause a second
    // save.
    EXPECT_EQ(settings.saves, saves + 1) << "the new global skin is saved once";

    // Cancel stores nothing.
    AnswerSettings([](CPluginSettingsDialog&, id) {}, false);
    gui->OpenGlobalSettings();
    EXPECT_EQ(settings.saves, saves + 1);
    gui->Connect(nullptr);
}

} // namespace
} // namespace Orrin::Audio::Plugin
