/*
 * Drives CAudioPluginSkinGUI from the outside, as a plug-in host would. A test writes skin files
 * into a temporary folder, fills a connection record with fake services, passes it to Connect,
 * opens the view in a window and runs the pending work before it checks anything. Skins carry a
 * counting action, so a reload shows up as a number, while message boxes, file panels and the
 * clock are recorded or driven by the test. The later tests restore saved states, some from a
 * second thread, and check what is applied, when it is applied and whether it costs a reload.
 */
#include "plugin_gui/audio_plugin_skin_gui.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "audio/plugin/midi_controller.h"
#include "core/containers/named_attributes.h"
#include "core/serialization/mem_data_object.h"
#include "core/system/message_box.h"
#include "datamodel/objects/action.h"
#include "datamodel/values/string_info.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "gui/message_box.h"
#include "plugin_gui/hosting_action_factories.h"
#include "plugin_gui/load_preset_action.h"
#include "tests/datamodel/objects/proxy_test_support.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "tests/plugin_gui/plugin_gui_test_support.h"

// The one suppression list of this test binary. Fonts are found through
// fontconfig, which keeps what it reads in a form the leak checker cannot
// follow.
extern "C" const char* __lsan_default_suppressions()
{
    // Each line is one pattern, matched against the frames of a leaked block's allocation stack.
    // The sanitizer runtime looks this hook up by its exact name, which is why it has C linkage.
    return "leak:libfontconfig.so\n";
}

namespace Orrin::Audio::Plugin {
namespace {

using namespace StandIn::Cocoa::Testing;
using DataModel::Objects::IConstAction;

// Counts the actions it makes: one per load of a skin that declares one.
class CCountingFactory : public AppEngine::CBaseCustomActionFactory
{
public:
    // Holds the counter by reference, so the counter must outlive this factory and its clones.
    explicit CCountingFactory(int& made) : m_made(made) {}
    // A clone counts into the same integer, so it does not matter whether the original or a copy
    // serves a skin.
    AppEngine::ICustomActionFactory* Clone() const override { return new CCountingFactory(m_made); }
    AppEngine::ICustomAction* CreateAction(const Containers::IConstNamedAttributes&) override
    {
        // Counts at creation, not at connection or execution, so an action that is made and then
        // dropped still counts.
        ++m_made;
        return new CNoAction;
    }

private:
    // Does nothing but connect successfully: what a test needs from it is the fact that it was
    // made.
    class CNoAction : public AppEngine::CBaseCustomAction
    {
    public:
        void Execute() override {}
        bool Connect(AppEngine::IAppModelConnect&) override { return true; }
        void Disconnect() override {}
    };
    int& m_made;
};

// Used in two ways: directly as the tick command of a record, and as the target of a listener
// relay that turns an event into a number.
class CCountingCommand : public Core::ICommand
{
public:
    void Execute() override { ++runs; }
    int runs = 0;
};

// Holds a window, two good skins, a broken one, and a GUI that is built but not yet connected. A
// test completes the record first and then calls Connect itself, because which services are
// present decides which actions and objects exist.
class AudioPluginSkinGUITest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // Drops boxes recorded before this test, since the tests compare complete lists of them.
        GUI::TakeRecordedMessageBoxes();
        window = MakeWindow(NSMakeRect(0, 0, 300, 200));
        // The main and the default skin have the same content but different paths, so a test can
        // tell by path which of them was loaded.
        mainSkin = folder.WriteFile("main.xml", std::string("<SKIN>") + kEverything + "</SKIN>");
        defaultSkin = folder.WriteFile("default.xml", std::string("<SKIN>") + kEverything + "</SKIN>");
        // The end tag does not match the open element, so this is not well-formed XML and the load
        // has to fail.
        badSkin = folder.WriteFile("bad.xml", "<SKIN><UNCLOSED></SKIN>");
        settings.skin = mainSkin;
        settings.defaultSkin = defaultSkin;
        // The record points at the fixture's settings, so a test can change settings.skin after
        // Connect and the next open uses the new path.
        record.defaultSettings = &settings;
        record.connectNotify = &listener;
        gui = std::make_unique<CAudioPluginSkinGUI>();
        gui->AddCustomActionFactory("Count", new CCountingFactory(made), true);
    }
    void TearDown() override
    {
        // The GUI goes first, while the window that holds its view and the services it is
        // connected to still exist.
        gui.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        GUI::TakeRecordedMessageBoxes();
        AppKitTest::TearDown();
    }

    // Requires every object and counts the loads.
    static constexpr const char* kEverything = "<REQUIRED_OBJECTS object_ids='*'/><ACTION type='Count' id='counted'/>";

    id Parent() { return ContentView(window); }
    // Both passes of a load make the counting action.
    int Loads() const { return made / 2; }
    bool OpenView()
    {
        // The result is that of Open itself. The work it posted runs before this returns, so
        // callers can look at the finished model and view at once.
        const bool opened = gui->Open(Parent());
        StandIn::Cocoa::RunUntilIdle();
        return opened;
    }
    // Asked for anew on each call. Pointers obtained from the model should likewise be looked up
    // again after anything that may have reloaded the skin.
    AppEngine::ISkinModel& Model() { return gui->GetSkinWidget().GetSkinData().GetSkinModel(); }
    template <typename Interface>
    Interface* Find(const char* id)
    {
        return AppEngine::FindTypedObject<Interface>(*Model().GetAllObjects(), id, false);
    }
    // Asks for the base interface, so it answers for actions, parameters and strings alike.
    bool Has(const char* id) { return Find<Runtime::IDynamicObject>(id) != nullptr; }
    std::vector<std::string> BoxTexts()
    {
        // Takes the recorded boxes, so a call returns just those shown since the previous one.
        // Tests with several rounds rely on this to check each round by itself.
        std::vector<std::string> texts;
        for (const GUI::SRecordedMessageBox& box : GUI::TakeRecordedMessageBoxes())
            texts.push_back(box.title + ": " + box.text);
        return texts;
    }

    // Members are destroyed in reverse order, so the folder and its skin files outlast everything
    // declared below it.
    Orrin::Testing::CScopedTempDirectory folder;
    std::string mainSkin;
    std::string defaultSkin;
    std::string badSkin;
    // The services outlive the GUI, as the plug-in core's do.
    Testing::CFakeSettings settings;
    Testing::CEditorListener listener;
    Testing::CFakePresetsManager presets;
    Testing::CFakeHistory history;
    Testing::CFakePaths paths;
    CMIDIController controller{0, 0};
    CGUIConnections record;
    id window = nil;
    // Declared before the GUI because the counting factories held by the GUI refer to it.
    int made = 0;
    std::unique_ptr<CAudioPluginSkinGUI> gui;
};

// Records what the hosting creators are given and the factories they made.
struct SHostingCreators
{
    // Installs one creator for each hosting action type for as long as the object lives. The
    // creators take no user data, so they reach the instance through a static pointer, and just
    // one instance may exist at a time.
    SHostingCreators()
    {
        // Set before the creators are registered, since Create dereferences it.
        Self() = this;
        for (const char* type : kHostingActionTypes)
            SetHostingActionFactoryCreator(type, &Create);
    }
    ~SHostingCreators()
    {
        // The registrations outlive this object unless they are removed. They go before the
        // pointer is cleared, so no creator is left that would follow a null pointer.
        for (const char* type : kHostingActionTypes)
            SetHostingActionFactoryCreator(type, nullptr);
        Self() = nullptr;
    }
    static SHostingCreators*& Self()
    {
        static SHostingCreators* self = nullptr;
        return self;
    }
    static AppEngine::ICustomActionFactory* Create(AppEngine::CGUISkinData* skinData, Core::ICommand* refresh)
    {
        Self()->calls.push_back({skinData, refresh});
        // Counts into this object's own number, which keeps hosting actions out of the fixture's
        // load count.
        return new CCountingFactory(Self()->made);
    }

    // One entry per factory made, in call order: the skin data and the refresh command that were
    // handed over.
    std::vector<std::pair<AppEngine::CGUISkinData*, Core::ICommand*>> calls;
    int made = 0;
};

TEST_F(AudioPluginSkinGUITest, ConnectingTwiceRegistersEveryHostTypeOnceAndNullOnlyUnloadsAndResets)
{
    // A GUI that was never connected must accept a null record. The format name is then an empty
    // string, not a null pointer, which the comparison would reject.
    gui->Connect(nullptr);
    EXPECT_STREQ(gui->GetConnections().GetFormatName(), "");

    SHostingCreators creators;
    record.presetsManager = &presets;
    record.SetFormatName("AU");
    // A reference to the live map, so the counts below follow each Connect without another lookup.
    const AppEngine::CActionFactoryMap& types =
        gui->GetSkinWidget().GetFactory().GetElementsHandler().GetModelFactory().GetCustomActionFactories();
    gui->Connect(&record);
    const int registered = types.GetCount();
    gui->Connect(&record);
    EXPECT_EQ(types.GetCount(), registered);
    EXPECT_EQ(registered, 1 + 7 + 2) << "Count, the seven hosting types, the listing and LoadPresetFile";
    // Two connections with seven hosting types each give 14 calls, although the map still holds
    // the same ten entries after the second one.
    ASSERT_EQ(creators.calls.size(), 14u) << "every connection makes each factory anew";
    for (const auto& [skinData, refresh] : creators.calls)
    {
        EXPECT_EQ(skinData, &gui->GetSkinWidget().GetSkinData());
        EXPECT_NE(refresh, nullptr);
    }
    for (const char* type : {"PluginHost::ListPluginParameters", "LoadPresetFile", "load_plugin_action"})
        EXPECT_NE(types.Find(type), nullptr) << type;
    EXPECT_STREQ(gui->GetConnections().GetFormatName(), "AU");

    gui->Connect(nullptr);
    // The count falls from 10 to 1: the nine types added by the connection go, while Count stays
    // because SetUp added it directly to the GUI.
    EXPECT_EQ(types.GetCount(), 1) << "only the application's own type stays";
    EXPECT_STREQ(gui->GetConnections().GetFormatName(), "");

    // The same record with one service removed. Connect has to drop what the earlier connection
    // offered instead of merely adding to it.
    record.presetsManager = nullptr;
    gui->Connect(&record);
    EXPECT_EQ(types.Find("LoadPresetFile"), nullptr) << "no presets manager, no preset loading";
}

TEST_F(AudioPluginSkinGUITest, TheActionsFollowTheServicesOfTheRecord)
{
    using G = CAudioPluginSkinGUI;
    // At this point the record has settings and a listener but no history manager, so the Undo and
    // Redo getters return null instead of a disabled action.
    gui->Connect(&record);
    EXPECT_EQ(gui->GetUndoAction(), nullptr) << "no history manager, no Undo";
    EXPECT_EQ(gui->GetRedoAction(), nullptr);

    record.historyManager = &history;
    record.options.presetsSavingEnabled = false;
    gui->Connect(&record);
    ASSERT_NE(gui->GetUndoAction(), nullptr);
    EXPECT_FALSE(gui->GetUndoAction()->IsEnabled());
    // The fake changes without any notification, so the action has to ask the history manager each
    // time its state is queried.
    history.canUndo = true;
    EXPECT_TRUE(gui->GetUndoAction()->IsEnabled());
    for (G::EAction action : {G::kSaveAction, G::kSaveAsAction, G::kSaveAsUserDefaultAction})
        EXPECT_FALSE(gui->GetAction(action).IsEnabled()) << action;

    // The file lies in the user folder, so the relative path drops that root: user/mine.preset
    // becomes mine.preset.
    presets.path = folder / "user/mine.preset";
    paths.factoryPresets = folder / "factory";
    paths.userPresets = folder / "user";
    record.presetsManager = &presets;
    record.filePaths = &paths;
    record.options.presetsSavingEnabled = true;
    gui->Connect(&record);
    EXPECT_TRUE(gui->GetAction(G::kSaveAction).IsEnabled()) << "a user preset can be saved";
    EXPECT_STREQ(gui->GetPresetRelativePath(), "mine.preset");
    // Changed behind the GUI's back, with no new connection: UpdatePresetInfo has to read the path
    // again. It is now under the factory folder, so the relative path is taken from there and
    // keeps the subfolder.
    presets.path = folder / "factory/sub/theirs.preset";
    gui->UpdatePresetInfo();
    EXPECT_FALSE(gui->GetAction(G::kSaveAction).IsEnabled()) << "a factory preset cannot";
    // Saving under another name stays possible, since that does not overwrite the factory file.
    EXPECT_TRUE(gui->GetAction(G::kSaveAsAction).IsEnabled());
    EXPECT_STREQ(gui->GetPresetRelativePath(), "sub/theirs.preset");
}

TEST_F(AudioPluginSkinGUITest, ThePresetPathSettersMarkThePresetModifiedWithItsEventAndEnableRevert)
{
    using G = CAudioPluginSkinGUI;
    // Both folders exist on disk, but only the user one contains the preset. A relative path is
    // therefore completed from the folder where the file is found.
    folder.MakeDirectory("factory");
    folder.MakeDirectory("user/bank");
    const std::string userPreset = folder.WriteFile("user/bank/mine.preset", "");
    paths.factoryPresets = folder / "factory";
    paths.userPresets = folder / "user";
    record.presetsManager = &presets;
    record.filePaths = &paths;
    gui->Connect(&record);
    EXPECT_FALSE(gui->GetAction(G::kRevertAction).IsEnabled()) << "no current preset";
    int modifiedEvents = 0;
    CCountingCommand counter;
    // Connects the event to the counter: each notification calls Execute and adds one run.
    Core::TCommandListener<Core::TCommand<CCountingCommand>> relay{&CCountingCommand::Execute, &counter};
    gui->GetPresetModifiedEvent().AddListener(&relay);

    // The "./" in the middle must disappear. The checks below compare with the plain path of the
    // file, and the relative path read back is bank/mine.preset.
    gui->SetPresetRelativePath("bank/./mine.preset");
    EXPECT_STREQ(gui->GetPresetPath(), userPreset.c_str()) << "completed from the user folder";
    EXPECT_EQ(presets.path, userPreset) << "told to the presets manager";
    EXPECT_TRUE(gui->IsPresetModified());
    modifiedEvents = counter.runs;
    EXPECT_EQ(modifiedEvents, 1) << "set with its event";
    EXPECT_TRUE(gui->GetAction(G::kRevertAction).IsEnabled());

    gui->UpdatePresetInfo();
    EXPECT_STREQ(gui->GetPresetRelativePath(), "bank/mine.preset");
    EXPECT_STREQ(gui->GetSaveablePresetPath(), userPreset.c_str());
    EXPECT_TRUE(gui->GetAction(G::kRevertAction).IsEnabled()) << "modified and the file exists";
    // The preset manager moves to a path with no file behind it. Revert has nothing to read back
    // then, so it has to be disabled even for a modified preset.
    presets.path = folder / "user/gone.preset";
    gui->UpdatePresetInfo();
    EXPECT_FALSE(gui->GetAction(G::kRevertAction).IsEnabled()) << "the file does not exist";
    // The relay and the counter are locals, whereas the GUI lives until TearDown, so the listener
    // must be removed before they go.
    gui->GetPresetModifiedEvent().RemoveListener(&relay);
}

TEST_F(AudioPluginSkinGUITest, UserManualIsEnabledOnlyWhenTheManualFileExists)
{
    const std::string manual = folder.WriteFile("manual.pdf", "%PDF");
    record.filePaths = &paths;
    // Covers no path at all, a path without a file, and an existing file. The record is connected
    // again for each case, so the action's state is worked out from the new path.
    for (const auto& [file, enabled] : std::vector<std::pair<std::string, bool>>{
             {"", false}, {folder / "missing.pdf", false}, {manual, true}})
    {
        paths.manual = file;
        gui->Connect(&record);
        EXPECT_EQ(gui->GetAction(CAudioPluginSkinGUI::kUserManualAction).IsEnabled(), enabled) << file;
    }
}

TEST_F(AudioPluginSkinGUITest, TheRefreshCommandRunsEveryHundredMillisecondsUntilTheNextConnect)
{
    // The skin widget's timers run while its view exists.
    CCountingCommand tick;
    record.tickCommand = &tick;
    gui->Connect(&record);
    ASSERT_TRUE(OpenView());
    // Advances one interval at a time, so three steps give three runs.
    for (int i = 0; i < 3; ++i)
        StandIn::Cocoa::AdvanceTime(0.1);
    EXPECT_EQ(tick.runs, 3);
    // A connection made over a live one must replace the timer registration. The count goes from 3
    // to 4 in one step; a registration left behind would make it 5.
    gui->Connect(&record);
    ASSERT_TRUE(OpenView());
    StandIn::Cocoa::AdvanceTime(0.1);
    EXPECT_EQ(tick.runs, 4) << "registered once again, not twice";
    // After a null record the view is opened again, so its timers do run. The tick count staying
    // at 4 therefore shows that the command was unregistered, not that time stood still.
    gui->Connect(nullptr);
    ASSERT_TRUE(OpenView());
    for (int i = 0; i < 3; ++i)
        StandIn::Cocoa::AdvanceTime(0.1);
    EXPECT_EQ(tick.runs, 4);
}

TEST_F(AudioPluginSkinGUITest, OpenCreatesOneViewPerParentAndTellsTheEditorListener)
{
    gui->Connect(&record);
    // Without a parent Open fails and the listener hears nothing: its list holds a single entry
    // after the successful open below.
    EXPECT_FALSE(gui->Open(nullptr));
    ASSERT_TRUE(OpenView());
    id view = static_cast<id>(gui->GetNativeView());
    ASSERT_NE(view, nil);
    EXPECT_EQ(Loads(), 1);
    EXPECT_EQ(listener.calls, (std::vector<bool>{true}));
    // Opening again with the same parent succeeds but does no work: same view, still one load, and
    // no second notification, as the list after Close shows.
    ASSERT_TRUE(OpenView());
    EXPECT_EQ(gui->GetNativeView(), view) << "the same view";
    EXPECT_EQ(Loads(), 1);
    gui->Close();
    EXPECT_EQ(gui->GetNativeView(), nullptr);
    EXPECT_EQ(listener.calls, (std::vector<bool>{true, false}));
}

TEST_F(AudioPluginSkinGUITest, ASizeChangeDuringAReloadIsReportedOnceAfterIt)
{
    gui->Connect(&record);
    ASSERT_TRUE(OpenView());
    int sizeChanges = 0;
    CCountingCommand counter;
    Core::TCommandListener<Core::TCommand<CCountingCommand>> relay{&CCountingCommand::Execute, &counter};
    gui->GetSizeChangedEventProvider().AddListener(&relay);
    // This skin states both a width and a height, yet the listener has to hear of one change for
    // the whole load, not one for each dimension.
    settings.skin = folder.WriteFile("big.xml", std::string("<SKIN width='250' height='150'>") + kEverything + "</SKIN>");
    // The reload is deferred, so the size event arrives while the pending work runs below.
    gui->SetSkinFilePath(settings.skin.c_str());
    StandIn::Cocoa::RunUntilIdle();
    sizeChanges = counter.runs;
    EXPECT_EQ(Loads(), 2);
    EXPECT_EQ(sizeChanges, 1);
    gui->GetSizeChangedEventProvider().RemoveListener(&relay);
}

TEST_F(AudioPluginSkinGUITest, ASkinGetsOnlyTheObjectsItRequiresAndAllWithoutRequirements)
{
    record.presetsManager = &presets;
    gui->Connect(&record);
    // Asks for a single object by its identifier. None of the other published objects, nor an
    // action's ".enabled" companion, may slip in with it.
    settings.skin = folder.WriteFile("zoom_only.xml", "<SKIN><REQUIRED_OBJECTS object_ids='gui.zoom'/></SKIN>");
    ASSERT_TRUE(OpenView());
    EXPECT_TRUE(Has("gui.zoom"));
    for (const char* id : {"OpenMenu", "gui.skin_file", "current_preset.name", "OpenMenu.enabled"})
        EXPECT_FALSE(Has(id)) << id;

    gui->Close();
    // With no REQUIRED_OBJECTS element at all, a skin is given no published objects.
    settings.skin = folder.WriteFile("nothing.xml", "<SKIN/>");
    gui->Connect(&record);
    ASSERT_TRUE(OpenView());
    EXPECT_FALSE(Has("gui.zoom")) << "a skin that requires nothing gets nothing";

    gui->Close();
    // The main skin requires '*', which brings in whatever the connected services can support.
    settings.skin = mainSkin;
    gui->Connect(&record);
    ASSERT_TRUE(OpenView());
    for (const char* id : {"OpenMenu", "OpenPresetsMenu", "DisplayAbout", "OpenManual", "OpenWebsite",
                           "OpenPresetSettings", "OpenGlobalSettings", "LoadPreset", "SavePreset",
                           "SaveCurrentPreset", "RevertCurrentPreset", "SaveAsDefaultPreset", "NextPreset",
                           "PreviousPreset", "current_preset.name", "current_preset.absolute_path",
                           "current_preset.path", "current_preset.modified", "ResetPresetMIDISettings",
                           "SavePresetMIDISettingsAsGlobal", "gui.zoom", "gui.skin_file", "OpenMenu.enabled"})
        EXPECT_TRUE(Has(id)) << id;
    // Even '*' leaves these out, since the services behind them are not in the record.
    for (const char* id : {"Undo", "Redo", "gui.Reload"})
        EXPECT_FALSE(Has(id)) << id << ": no history manager, no MIDI controller";
}

TEST_F(AudioPluginSkinGUITest, ThePublishedValuesDescribeAndFollowTheGUI)
{
    record.presetsManager = &presets;
    gui->Connect(&record);
    ASSERT_TRUE(OpenView());

    auto* zoom = Find<DataModel::ICaptureParam>("gui.zoom");
    ASSERT_NE(zoom, nullptr);
    const DataModel::Objects::IConstParamInfo& info = zoom->GetInfo();
    EXPECT_STREQ(info.GetName(), "Zoom");
    EXPECT_STREQ(info.GetUnit(), "%");
    EXPECT_EQ(info.GetMin(), 70.0);
    EXPECT_EQ(info.GetMax(), 200.0);
    EXPECT_EQ(info.GetDefault(), 100.0);
    EXPECT_EQ(info.GetType(), static_cast<unsigned>(DataModel::Objects::kParamTypeContinuous));
    char* text = nullptr;
    // The text is allocated by the callee and owned by the caller, hence the delete[] below. 125.4
    // is shown without decimals, and the unit is reported separately.
    info.GetValueToText().ValueToText(text, 125.4);
    EXPECT_STREQ(text, "125");
    delete[] text;
    EXPECT_EQ(zoom->GetValue(), 100.0);

    auto* name = Find<DataModel::IConstCaptureString>("current_preset.name");
    ASSERT_NE(name, nullptr);
    // The text shown while no preset name is known.
    EXPECT_STREQ(name->GetInfo().GetDefaultValue(), "No Name");

    auto* saveEnabled = Find<DataModel::IConstCaptureParam>("SaveCurrentPreset.enabled");
    // Each published action has a companion parameter with ".enabled" added to its identifier: 0
    // reads as "disabled", and 1 means that the action can run.
    ASSERT_NE(saveEnabled, nullptr);
    EXPECT_EQ(saveEnabled->GetValue(), 0.0);
    char* state = saveEnabled->GetValueAsText();
    EXPECT_STREQ(state, "disabled");
    delete[] state;
    presets.path = folder / "mine.preset";
    presets.changed.Notify();
    // The GUI handles the preset change with a delay, so the clock has to move on before the
    // companion parameter shows it.
    StandIn::Cocoa::AdvanceTime(0.06);
    EXPECT_EQ(saveEnabled->GetValue(), 1.0) << "follows its action after the preset change";

    auto* modified = Find<DataModel::IConstCaptureParam>("current_preset.modified");
    ASSERT_NE(modified, nullptr);
    EXPECT_EQ(modified->GetInfo().GetMax(), 1.0);
    // Changing to another preset is not an edit, so the modified flag stays at 0.
    EXPECT_EQ(modified->GetValue(), 0.0);
}

TEST_F(AudioPluginSkinGUITest, ThePluginDefinesThenTheVariablesReachTheParser)
{
    // A variable named as a plug-in define comes after it and wins.
    gui->SetVariable("PLUGIN_INPUT_SURFACES_COUNT", "gui.skin_file");
    gui->SetVariable("SECOND_ID", "OpenMenu");
    gui->SetVariable("PLUGIN_INPUT_SURFACES_COUNT", "gui.zoom");
    gui->Connect(&record);
    // Names between dollar signs are replaced before the list is split at the semicolon, so the
    // parser sees 'gui.zoom;OpenMenu' and the skin gets exactly those two objects.
    settings.skin = folder.WriteFile(
        "vars.xml", "<SKIN><REQUIRED_OBJECTS object_ids='$PLUGIN_INPUT_SURFACES_COUNT$;$SECOND_ID$'/></SKIN>");
    ASSERT_TRUE(OpenView());
    EXPECT_TRUE(Has("gui.zoom"));
    EXPECT_TRUE(Has("OpenMenu"));
    EXPECT_FALSE(Has("gui.skin_file")) << "a variable set again takes its new value";
    const Containers::IConstNamedAttributes& variables =
        gui->GetSkinWidget().GetFactory().GetElementsHandler().GetModelFactory().GetVariables();
    // An unknown count is left undefined, which gives null here, whereas a known count of none is
    // the text "0". A skin can therefore tell the two apart.
    EXPECT_STREQ(variables.GetValue("PLUGIN_AUDIO_INPUTS_COUNT"), nullptr) << "no process information, no count";
    EXPECT_STREQ(variables.GetValue("PLUGIN_OUTPUT_PARAMS_COUNT"), "0");
}

TEST_F(AudioPluginSkinGUITest, AGuiReloadNeedsAMIDIController)
{
    // The presence of a controller is enough; nothing in it is configured for this test.
    record.midiController = &controller;
    gui->Connect(&record);
    ASSERT_TRUE(OpenView());
    EXPECT_TRUE(Has("gui.Reload"));
    EXPECT_TRUE(Has("gui.Reload.enabled"));
}

TEST_F(AudioPluginSkinGUITest, ASkinThatFailsAsksForAnotherThenFallsBackToTheGlobalAndTheDefaultSkin)
{
    gui->Connect(&record);
    settings.skin = badSkin;
    const std::string chosen = folder.WriteFile("chosen.xml", std::string("<SKIN>") + kEverything + "</SKIN>");
    // Panel answers are queued beforehand because the panel appears while the view is being
    // opened, when the test has no chance to respond.
    StandIn::Cocoa::QueuePanelPath(chosen);
    ASSERT_TRUE(OpenView());
    std::vector<std::string> boxes = BoxTexts();
    ASSERT_FALSE(boxes.empty());
    // The question comes last. A report about the broken file may precede it, so only the final
    // box is compared.
    EXPECT_EQ(boxes.back(), "Error: Could not load skin. Please choose a valid skin file or cancel to load default.");
    std::vector<StandIn::Cocoa::PanelRecord> panels = StandIn::Cocoa::GetShownPanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].title, "Choose global skin");
    EXPECT_STREQ(gui->GetSkinFilePath(), chosen.c_str());
    EXPECT_EQ(settings.skin, chosen) << "the chosen global skin is stored";
    EXPECT_EQ(settings.saves, 1);
    gui->Close();

    // A failing choice shows its box and asks again; cancelling falls back.
    gui->Connect(&record);
    // The first round stored the chosen skin in the settings, so the broken one has to be put
    // back. Two answers are queued: the first fails and makes the GUI ask again, the second
    // cancels.
    settings.skin = badSkin;
    StandIn::Cocoa::QueuePanelPath(badSkin);
    StandIn::Cocoa::QueuePanelCancel();
    ASSERT_TRUE(OpenView());
    boxes = BoxTexts();
    // The repeated question ends in "or cancel." and not "or cancel to load default.", which tells
    // a second request from the first one.
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "Error: Could not load skin. Please choose a valid skin file or cancel."),
              boxes.end());
    EXPECT_STREQ(gui->GetSkinFilePath(), defaultSkin.c_str()) << "the default skin after the global one failed";
    EXPECT_NE(gui->GetNativeView(), nullptr);
    gui->Close();

    // Nothing loads: the skin that failed is reported once, with why, and is
    // not tried again as the global or the default skin.
    settings.skin = badSkin;
    settings.defaultSkin = badSkin;
    gui->Connect(&record);
    StandIn::Cocoa::QueuePanelCancel();
    // Open still returns true when no skin could be loaded. The failure shows in the boxes and in
    // the missing native view.
    EXPECT_TRUE(OpenView());
    boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 3u) << ::testing::PrintToString(boxes);
    // A search limited to position 0 tests the start of the text. The parser's own wording after
    // "- error: " is left open.
    EXPECT_EQ(boxes[0].rfind("OUIML Loading Error: There were errors while loading bad.xml:\n- error: ", 0), 0u)
        << boxes[0];
    EXPECT_EQ(boxes[1], "Error: Could not load skin. Please choose a valid skin file or cancel to load default.");
    EXPECT_EQ(boxes[2], "Error: Could not load the default skin either. The skin loading report above names the file "
                        "and why.");
    EXPECT_EQ(gui->GetNativeView(), nullptr) << "the view stays empty";
}

TEST_F(AudioPluginSkinGUITest, ZoomChangesReloadOnceAtTheProductOfZoomAndScale)
{
    gui->Connect(&record);
    ASSERT_TRUE(OpenView());
    ASSERT_EQ(Loads(), 1);
    auto* zoom = Find<DataModel::ICaptureParam>("gui.zoom");
    ASSERT_NE(zoom, nullptr);
    // Writing the value already in force must not trigger a reload, even though it goes through
    // the published parameter.
    zoom->SetValue(100.0);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(Loads(), 1) << "100 at a factor of 1 changes nothing";

    // One change comes from the skin's parameter and one from the setter, both before any pending
    // work runs. The later value wins, so the single reload uses a factor of 1.5.
    zoom->SetValue(120.0);
    gui->SetZoomPercent(150.0);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(Loads(), 2) << "two changes, one reload";
    EXPECT_TRUE(gui->GetSkinWidget().IsSkinLoaded(mainSkin.c_str(), 1.5));

    // A scheduled reload compares the path and zoom with what is loaded and then does nothing.
    // ForceReload skips that comparison.
    gui->ScheduleReload();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(Loads(), 2) << "the same skin at the same zoom stays";
    gui->ForceReload();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(Loads(), 3) << "unless forced";

    // The scale factor multiplies the zoom instead of replacing it: 150 percent at a scale of 2
    // loads at 3.0.
    EXPECT_TRUE(gui->SetScaleFactor(2.0));
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(Loads(), 4);
    EXPECT_TRUE(gui->GetSkinWidget().IsSkinLoaded(mainSkin.c_str(), 3.0));
}

TEST_F(AudioPluginSkinGUITest, AScaleOrZoomChangeWhileClosedLoadsNothingUntilTheNextOpen)
{
    for (const bool openedBefore : {true, false})
    {
        // Each pass needs a GUI of its own, because a closed view and one that was never opened
        // are separate cases. The new GUI needs the counting factory added again.
        gui = std::make_unique<CAudioPluginSkinGUI>();
        gui->AddCustomActionFactory("Count", new CCountingFactory(made), true);
        gui->Connect(&record);
        if (openedBefore)
        {
            ASSERT_TRUE(OpenView());
            gui->Close();
        }
        // The count runs on across the passes, so the checks compare with this starting point and
        // not with fixed numbers.
        const int loads = Loads();
        EXPECT_TRUE(gui->SetScaleFactor(2.0));
        gui->SetZoomPercent(120.0);
        StandIn::Cocoa::RunUntilIdle();
        EXPECT_EQ(Loads(), loads) << openedBefore;
        EXPECT_EQ(BoxTexts(), std::vector<std::string>()) << "no failed load, no fall-back; " << openedBefore;
        ASSERT_TRUE(OpenView());
        EXPECT_EQ(Loads(), loads + 1) << openedBefore;
        // Both changes made while closed take effect at the next open, in one load: 2.0 times 1.2
        // gives 2.4.
        EXPECT_TRUE(gui->GetSkinWidget().IsSkinLoaded(mainSkin.c_str(), 2.4)) << openedBefore;
    }
}

TEST_F(AudioPluginSkinGUITest, ZoomValuesFromSkinsAreKeptWithinRangeAndNaNIsIgnored)
{
    const double nan = std::nan("");
    // Finite values are clamped to 70 to 200, so 1e9 becomes 200 and -5 becomes 70. NaN and
    // infinity are ignored and leave the initial 100; infinity is not clamped to 200.
    for (const auto& [written, kept] : std::vector<std::pair<double, double>>{
             {nan, 100.0}, {1e9, 200.0}, {-5.0, 70.0}, {INFINITY, 100.0}, {133.0, 133.0}})
    {
        CAudioPluginSkinGUI fresh;
        fresh.SetZoomPercent(written);
        EXPECT_DOUBLE_EQ(fresh.GetZoomPercent(), kept) << written;
    }
}

TEST_F(AudioPluginSkinGUITest, SuspendingOffTheGUIThreadDisablesTheModelOnIt)
{
    gui->Connect(&record);
    ASSERT_TRUE(OpenView());
    ASSERT_TRUE(Model().IsEnabled());
    // The host thread merely posts the change. Joining it proves that the call returned, not that
    // the model was touched, hence the check on both sides of RunUntilIdle.
    std::thread host([this] { gui->SuspendModel(); });
    host.join();
    EXPECT_TRUE(Model().IsEnabled()) << "posted, not run yet";
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_FALSE(Model().IsEnabled());
    std::thread resume([this] { gui->ResumeModel(); });
    resume.join();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(Model().IsEnabled());

    gui->Close();
    // Resuming does not override a closed view: the model stays disabled until there is a view
    // again.
    gui->ResumeModel();
    EXPECT_FALSE(Model().IsEnabled()) << "enabled exactly while the view exists";
}

TEST_F(AudioPluginSkinGUITest, APresetLoadIsOneGestureAndOnlyChangesInsideAGestureMarkThePresetModified)
{
    record.presetsManager = &presets;
    record.historyManager = &history;
    gui->Connect(&record);
    settings.skin = folder.WriteFile("param.xml", "<SKIN><PARAM id='p' persistent='true' max='1'/></SKIN>");
    ASSERT_TRUE(OpenView());
    auto* p = Find<DataModel::ICaptureParam>("p");
    ASSERT_NE(p, nullptr);
    AppEngine::CGUISkinData& skinData = gui->GetSkinWidget().GetSkinData();

    // Written outside BeginCapture and EndCapture, as a value that moves by itself would be, so it
    // does not count as an edit by the user.
    p->SetValue(0.5);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_FALSE(gui->IsPresetModified()) << "a change outside a gesture";
    skinData.BeginCapture();
    p->SetValue(0.75);
    skinData.EndCapture();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(gui->IsPresetModified()) << "a change inside one";

    bool capturing = false;
    // Called by the fake manager during the load. It notes whether a gesture is open and changes a
    // persistent parameter, which is what would otherwise mark the preset as modified.
    presets.onLoad = [&] {
        capturing = skinData.IsCapturing();
        p->SetValue(0.25);
    };
    EXPECT_TRUE(gui->LoadPresetFile("/x.preset", "Preset"));
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(capturing) << "the load runs inside one gesture";
    EXPECT_FALSE(skinData.IsCapturing());
    // The flag was already set by the gesture above, so this also shows that a load clears it, and
    // that the change to 0.25 made inside the load does not set it again.
    EXPECT_FALSE(gui->IsPresetModified()) << "the load's own changes do not modify it";
    EXPECT_EQ(presets.loads, (std::vector<std::string>{"/x.preset|Preset"}));
}

TEST_F(AudioPluginSkinGUITest, LoadPresetFileFindsARelativePathUnderItsRootsOnTheModelsThread)
{
    record.presetsManager = &presets;
    gui->Connect(&record);
    folder.MakeDirectory("a");
    folder.MakeDirectory("b");
    // The first root exists but lacks x.preset, so the search has to go on to the second one.
    folder.WriteFile("a/other.preset", "");
    const std::string found = folder.WriteFile("b/x.preset", "");
    // The roots form one list separated by semicolons and are tried in order.
    const std::string roots = folder / "a" + ";" + folder / "b";
    settings.skin = folder.WriteFile(
        "preset_skin.xml", "<SKIN><REQUIRED_OBJECTS object_ids='*'/><STRING id='s' default='x.preset'/>"
                           "<ACTION type='LoadPresetFile' id='rooted' file_path='x.preset' root_path='" +
                               roots +
                               "'/><ACTION type='LoadPresetFile' id='from_string' file_path_string_id='s' "
                               "load_context='Mine' root_path='" +
                               roots + "'/></SKIN>");
    ASSERT_TRUE(OpenView());
    ASSERT_TRUE(Has("rooted"));
    // The action only posts its work, even when executed on the GUI thread, so the list of loads
    // stays empty until the run loop turns.
    Find<IConstAction>("rooted")->Execute();
    EXPECT_TRUE(presets.loads.empty()) << "posted to the model's thread";
    StandIn::Cocoa::RunUntilIdle();
    Find<IConstAction>("from_string")->Execute();
    StandIn::Cocoa::RunUntilIdle();
    // Both actions resolve to the file under the second root. The part after the bar is the load
    // context, which is "Preset" unless the skin sets load_context.
    EXPECT_EQ(presets.loads, (std::vector<std::string>{found + "|Preset", found + "|Mine"}));
}

// The model connection of a skin whose invoker the test runs.
class CQueuedModel : public AppEngine::IAppModelConnect
{
public:
    // Offers no objects or timers. The action under test takes its path directly from an
    // attribute, so it needs nothing but the invoker.
    Runtime::IDynamicObject* FindObject(const char*) override { return nullptr; }
    System::IThreadInvoker* GetThreadInvoker() override { return &invoker; }
    System::ITimerProvider* GetTimerProvider() override { return nullptr; }
    // Holds posted calls until RunPending, which lets a test disconnect or delete the action
    // between posting and running.
    Orrin::Testing::CQueuedInvoker invoker;
};

TEST_F(AudioPluginSkinGUITest, ARunStillQueuedWhenTheLoadActionGoesNeverReachesIt)
{
    record.presetsManager = &presets;
    gui->Connect(&record);
    CQueuedModel model;
    // The factory is used directly, without a skin, so that the test decides when the action is
    // connected and destroyed.
    CLoadPresetActionFactory factory(gui.get());
    const Containers::CNamedAttributes attributes = [] {
        Containers::CNamedAttributes built;
        built.SetValue("file_path", "/p/x.preset");
        return built;
    }();
    std::unique_ptr<AppEngine::ICustomAction> action(factory.CreateAction(attributes));
    action->Execute();
    EXPECT_EQ(model.invoker.RunPending(), 0) << "not connected: nothing is posted";
    ASSERT_TRUE(action->Connect(model));
    action->Execute();
    model.invoker.RunPending();
    EXPECT_EQ(presets.loads, (std::vector<std::string>{"/p/x.preset|Preset"}));

    // Three ways to lose a run follow: disconnected after posting, executed while disconnected,
    // and, after a new connection, destroyed with a run still queued. The invoker still holds its
    // calls in the first and the last case, so those calls must notice that their action is gone.
    action->Execute();
    action->Disconnect();
    action->Execute();
    model.invoker.RunPending();
    action->Connect(model);
    action->Execute();
    action.reset();
    model.invoker.RunPending();
    EXPECT_EQ(presets.loads.size(), 1u) << "neither after Disconnect nor after the action went";
}

TEST_F(AudioPluginSkinGUITest, LoadPresetFileReportsAStringIdentifierOfTheWrongKind)
{
    record.presetsManager = &presets;
    gui->Connect(&record);
    // The identifier names an existing object, but a parameter where a string is needed. The error
    // has to speak of the wrong type rather than of a missing object.
    settings.skin = folder.WriteFile("wrong.xml", "<SKIN><REQUIRED_OBJECTS object_ids='*'/><PARAM id='x'/>"
                                                  "<ACTION type='LoadPresetFile' id='wrong' file_path_string_id='x'/>"
                                                  "</SKIN>");
    // The default skin is the same faulty file, so the fall-back cannot succeed and hide the
    // failure.
    settings.defaultSkin = settings.skin;
    StandIn::Cocoa::QueuePanelCancel();
    OpenView();
    bool reported = false;
    for (const std::string& box : BoxTexts())
        reported = reported || box.find("x: Unknown object identifier (wrong object type).") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(AudioPluginSkinGUITest, AfterCreatePluginSkinGUIALoadErrorIsAnAlert)
{
    // This GUI comes from the public factory function and not from the fixture, so it is connected
    // and opened by hand; OpenView would act on the fixture's GUI.
    std::unique_ptr<ICustomPluginGUI> created(CreatePluginSkinGUI());
    auto* skinGUI = dynamic_cast<CAudioPluginSkinGUI*>(created.get());
    ASSERT_NE(skinGUI, nullptr);
    skinGUI->Connect(&record);
    settings.skin = badSkin;
    settings.defaultSkin = badSkin;
    StandIn::Cocoa::QueuePanelCancel();
    skinGUI->Open(Parent());
    StandIn::Cocoa::RunUntilIdle();
    created.reset();
    // The way boxes are shown is global to the process, so it is reset here and the tests that
    // follow do not inherit it.
    GUI::SetMessageBoxShower(nullptr);
    std::vector<std::string> titles;
    for (const StandIn::Cocoa::AlertRecord& alert : StandIn::Cocoa::GetShownAlerts())
        titles.push_back(alert.messageText);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "OUIML Loading Error"), titles.end())
        << ::testing::PrintToString(titles);
}

// A memory stream that also records the order of the names written at its
// top level.
class CRecordingStream : public Serialization::CMemDataObject
{
public:
    using CMemDataObject::CMemDataObject;
    // The base class has already written the value when Note receives the result, so the list
    // follows the real order of writing.
    bool WriteBool(const char* name, const bool& value) override { return Note(name, CMemDataObject::WriteBool(name, value)); }
    bool WriteInt32(const char* name, const int32_t& value) override
    {
        return Note(name, CMemDataObject::WriteInt32(name, value));
    }
    bool WriteDouble(const char* name, const double& value) override
    {
        return Note(name, CMemDataObject::WriteDouble(name, value));
    }
    bool WriteString(const char* name, const char* text) override
    {
        return Note(name, CMemDataObject::WriteString(name, text));
    }
    bool WriteObject(const char* name, const Serialization::ISerialize& object) override
    {
        return Note(name, CMemDataObject::WriteObject(name, object));
    }
    // Returns a marker for a missing key, so that a key that was left out differs from one stored
    // as empty text. A null text that was read successfully counts as empty.
    std::string Text(const char* name) const
    {
        char* text = nullptr;
        if (!ReadString(name, text))
            return "<absent>";
        std::string result(text ? text : "");
        delete[] text;
        return result;
    }

    std::vector<std::string> names;

private:
    bool Note(const char* name, bool written)
    {
        // Records the name even if the write failed, and passes the result on unchanged.
        names.emplace_back(name);
        return written;
    }
};

// A state that names its own skin, as a preset with a skin of its own does.
Serialization::CMemDataObject SkinState(const std::string& skinFile, int32_t version = 1)
{
    Serialization::CMemDataObject state;
    state.WriteInt32("version", version);
    // With useDefault off, skinFile is the path that counts. No zoom is written, so a state made
    // here says nothing about it.
    state.WriteBool("useDefault", false);
    state.WriteString("skinFile", skinFile.c_str());
    return state;
}

TEST_F(AudioPluginSkinGUITest, TheStateKeysComeInOrderAndThePresetContextLeavesOutTheZoom)
{
    gui->Connect(&record);
    CRecordingStream global;
    EXPECT_TRUE(gui->Serialize(global));
    EXPECT_EQ(global.names, (std::vector<std::string>{"version", "useDefault", "skinZoom",
                                                       "changedSincePresetLoaded", "skin"}))
        << "no skinFile while the global skin is used";
    int32_t version = 0;
    EXPECT_TRUE(global.ReadInt32("version", version));
    EXPECT_EQ(version, 1);

    // Gives the GUI a skin of its own, so that skinFile joins the stored keys in the second half.
    ASSERT_TRUE(gui->DeSerialize(SkinState(mainSkin)));
    // The context travels in the attributes of the stream, not as an argument. "Preset" makes
    // Serialize leave out skinZoom, since the zoom belongs to the user's view and not to a sound.
    Containers::CNamedAttributes preset;
    preset.SetValue("ApplicativeContext", "Preset");
    CRecordingStream own(&preset);
    EXPECT_TRUE(gui->Serialize(own));
    EXPECT_EQ(own.names,
              (std::vector<std::string>{"version", "useDefault", "skinFile", "changedSincePresetLoaded", "skin"}));
    EXPECT_EQ(own.Text("skinFile"), mainSkin);
}

TEST_F(AudioPluginSkinGUITest, SkinsInTheSkinFoldersAreStoredByPlaceholderAndFoundAfterAMove)
{
    record.filePaths = &paths;
    // Each case names a folder, its placeholder and the member of the fake paths to redirect, so
    // one loop body covers both kinds of folder.
    const struct
    {
        const char* folder;
        const char* placeholder;
        std::string Testing::CFakePaths::*field;
    } cases[] = {
        {"factory", "%FACTORY_SKINS_PATH%/", &Testing::CFakePaths::factorySkins},
        {"user", "%USER_SKINS_PATH%/", &Testing::CFakePaths::userSkins},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.folder);
        // Both folders first point elsewhere and then only the one under test is moved to the
        // skin, so the placeholder found cannot come from the other folder.
        paths.factorySkins = folder / "elsewhere/";
        paths.userSkins = folder / "elsewhere/";
        paths.*entry.field = folder / (std::string(entry.folder) + "/skins/");
        const std::string skin = folder.WriteFile(std::string(entry.folder) + "/skins/dark/s.xml", "<SKIN/>");
        CAudioPluginSkinGUI stateGUI;
        stateGUI.Connect(&record);
        ASSERT_TRUE(stateGUI.DeSerialize(SkinState(skin)));
        CRecordingStream written;
        stateGUI.Serialize(written);
        EXPECT_EQ(written.Text("skinFile"), std::string(entry.placeholder) + "dark/s.xml");

        // For the first case, factory/skins/dark/s.xml is stored as
        // %FACTORY_SKINS_PATH%/dark/s.xml and read back as factory/moved/dark/s.xml. No file
        // exists at the new place: the placeholder is replaced whether or not the skin is there.
        paths.*entry.field = folder / (std::string(entry.folder) + "/moved/");
        CAudioPluginSkinGUI restored;
        restored.Connect(&record);
        restored.DeSerialize(written);
        EXPECT_EQ(std::string(restored.GetSkinFilePath()), folder / (std::string(entry.folder) + "/moved/dark/s.xml"));
        stateGUI.Connect(nullptr);
        restored.Connect(nullptr);
    }
    const std::string outside = folder / "other/s.xml";
    gui->Connect(&record);
    ASSERT_TRUE(gui->DeSerialize(SkinState(outside)));
    CRecordingStream written;
    gui->Serialize(written);
    EXPECT_EQ(written.Text("skinFile"), outside) << "a skin under neither folder is stored as it is";
}

TEST_F(AudioPluginSkinGUITest, ARestoredZoomIsKeptWithinRangeAndPresetsKeepTheCurrentZoom)
{
    const double nan = std::nan("");
    // The state stores a factor, while the setter and getter use percent. Starting from 125, NaN
    // and infinity keep 1.25, whereas finite values are clamped to 0.7 to 2.0, so a stored 0 gives
    // 70 percent.
    for (const auto& [stored, kept] : std::vector<std::pair<double, double>>{
             {nan, 1.25}, {INFINITY, 1.25}, {0.0, 0.7}, {-3.0, 0.7}, {1e9, 2.0}, {1.5, 1.5}})
    {
        CAudioPluginSkinGUI stateGUI;
        stateGUI.SetZoomPercent(125.0);
        Serialization::CMemDataObject state;
        state.WriteInt32("version", 1);
        state.WriteDouble("skinZoom", stored);
        stateGUI.DeSerialize(state);
        EXPECT_DOUBLE_EQ(stateGUI.GetZoomPercent(), kept * 100.0) << stored;
    }
    Containers::CNamedAttributes preset;
    preset.SetValue("ApplicativeContext", "Preset");
    Serialization::CMemDataObject state(&preset);
    // The value is valid, so it is the "Preset" context alone that keeps it from being applied.
    state.WriteDouble("skinZoom", 1.5);
    gui->DeSerialize(state);
    EXPECT_DOUBLE_EQ(gui->GetZoomPercent(), 100.0);
}

TEST_F(AudioPluginSkinGUITest, OnlyAVersionOneOrPartialStateSetsTheModifiedFlag)
{
    CCountingCommand counter;
    Core::TCommandListener<Core::TCommand<CCountingCommand>> relay{&CCountingCommand::Execute, &counter};
    gui->GetPresetModifiedEvent().AddListener(&relay);
    const struct
    {
        int32_t version;
        bool partial;
        // A stored flag is ignored for a complete state of version 0 but respected for a partial
        // one, and for versions 1 and 2.
        bool modified;
    } cases[] = {{0, false, false}, {0, true, true}, {1, false, true}, {2, false, true}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(::testing::Message() << entry.version << " partial " << entry.partial);
        // A new GUI for each case starts with the flag off, so nothing carries over from the case
        // before.
        CAudioPluginSkinGUI stateGUI;
        CCountingCommand events;
        Core::TCommandListener<Core::TCommand<CCountingCommand>> eventRelay{&CCountingCommand::Execute, &events};
        stateGUI.GetPresetModifiedEvent().AddListener(&eventRelay);
        Serialization::CMemDataObject state;
        state.SetPartialData(entry.partial);
        state.WriteInt32("version", entry.version);
        state.WriteBool("changedSincePresetLoaded", true);
        stateGUI.DeSerialize(state);
        EXPECT_EQ(stateGUI.IsPresetModified(), entry.modified);
        // Setting the flag sends the event once, and an ignored flag sends none.
        EXPECT_EQ(events.runs, entry.modified ? 1 : 0);
        stateGUI.GetPresetModifiedEvent().RemoveListener(&eventRelay);
    }
    gui->GetPresetModifiedEvent().RemoveListener(&relay);
}

TEST_F(AudioPluginSkinGUITest, ARestoreOffTheGUIThreadAppliesOnceThereAndReloadsOnlyForANewSkinOrZoom)
{
    gui->Connect(&record);
    settings.skin = folder.WriteFile("param.xml", "<SKIN><PARAM id='p' persistent='true' max='1'/></SKIN>");
    // Kept apart from the settings so that the checks below compare with the path that was loaded
    // first.
    const std::string paramSkin = settings.skin;
    ASSERT_TRUE(OpenView());
    auto* p = Find<DataModel::ICaptureParam>("p");
    ASSERT_NE(p, nullptr);
    // The state is saved with 0.25 and the parameter then moved to 0.75, so the value shows
    // whether the restore has been applied.
    p->SetValue(0.25);
    Serialization::CMemDataObject saved;
    gui->Serialize(saved);
    p->SetValue(0.75);

    std::thread host([&] { gui->DeSerialize(saved); });
    host.join();
    EXPECT_DOUBLE_EQ(p->GetValue(), 0.75) << "posted, not applied yet";
    StandIn::Cocoa::RunUntilIdle();
    // Looked up again, because applying the state may have rebuilt the objects.
    p = Find<DataModel::ICaptureParam>("p");
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->GetValue(), 0.25);
    EXPECT_TRUE(gui->GetSkinWidget().IsSkinLoaded(paramSkin.c_str(), 1.0));
    // If the same state were still pending, the next run of the loop would put 0.25 back over this
    // value.
    p->SetValue(0.5);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_DOUBLE_EQ(p->GetValue(), 0.5) << "applied once";

    // Carries a new zoom but names no skin, so the current skin is loaded again at 1.5.
    Serialization::CMemDataObject zoomed;
    zoomed.WriteInt32("version", 1);
    zoomed.WriteDouble("skinZoom", 1.5);
    std::thread zoomHost([&] { gui->DeSerialize(zoomed); });
    zoomHost.join();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_TRUE(gui->GetSkinWidget().IsSkinLoaded(paramSkin.c_str(), 1.5)) << "a new zoom reloads";
}

TEST_F(AudioPluginSkinGUITest, TheSameSkinAndZoomRestoredReloadNothing)
{
    gui->Connect(&record);
    ASSERT_TRUE(OpenView());
    ASSERT_EQ(Loads(), 1);
    Serialization::CMemDataObject saved;
    gui->Serialize(saved);
    std::thread host([&] { gui->DeSerialize(saved); });
    host.join();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(Loads(), 1);
    // On the GUI thread the state is applied within the call, so the counts here are checked
    // without running the loop first.
    gui->DeSerialize(saved);
    EXPECT_EQ(Loads(), 1) << "on the GUI thread too";
    // The default skin has the same content as the main one, so it is the different path that
    // causes this reload.
    gui->DeSerialize(SkinState(defaultSkin));
    EXPECT_EQ(Loads(), 2) << "another skin reloads";
}

TEST_F(AudioPluginSkinGUITest, ARestorePendingWhenTheGUIGoesNeitherLeaksNorTouchesIt)
{
    gui->Connect(&record);
    ASSERT_TRUE(OpenView());
    Serialization::CMemDataObject saved;
    gui->Serialize(saved);
    std::thread host([&] { gui->DeSerialize(saved); });
    host.join();
    // The GUI goes with the apply still pending: the sanitizers see a state
    // left behind or an apply that reaches the GUI after it.
    gui.reset();
    StandIn::Cocoa::RunUntilIdle();
    SUCCEED();
}

// The path a restore writes on a host thread is the one the GUI thread's
// reloads read: a load must see one whole path, never a spliced or freed one
// (which would fail, ask for a skin and fall back to the global one).
TEST_F(AudioPluginSkinGUITest, RestoresOnAHostThreadAgainstReloadsLoadOnlyTheRestoredSkins)
{
    // The names differ in length and in their letter, so a path mixed from both, or cut to the
    // wrong length, would name no existing file.
    const std::string skins[] = {folder.WriteFile(std::string(40, 'a') + ".xml", "<SKIN/>"),
                                 folder.WriteFile(std::string(90, 'b') + ".xml", "<SKIN/>")};
    const Serialization::CMemDataObject states[] = {SkinState(skins[0]), SkinState(skins[1])};
    gui->Connect(&record);
    // Restored before the view opens, so the first load already shows one of the two skins and not
    // the global one.
    gui->DeSerialize(states[0]);
    ASSERT_TRUE(OpenView());
    constexpr int kRestores = 5000;
    std::atomic<bool> done{false};
    std::thread host([&] {
        // The index alternates, so each restore changes the path. The last pass, i = 5000,
        // restores the first state.
        for (int i = 1; i <= kRestores; ++i)
            gui->DeSerialize(states[i % 2]);
        done = true;
    });
    AppEngine::CGUISkinWidget& widget = gui->GetSkinWidget();
    const auto showsARestoredSkin = [&] {
        return widget.IsSkinLoaded(skins[0].c_str(), 1.0) || widget.IsSkinLoaded(skins[1].c_str(), 1.0);
    };
    // Counted in the loop and checked after the join: a fatal assertion would leave the test with
    // the thread still joinable, which ends the process.
    int otherLoads = 0;
    for (int turn = 0; !done; ++turn)
    {
        // Reloads of the GUI thread's own: scheduled, forced and by the setter.
        if (turn % 16 == 0)
            gui->ForceReload();
        else if (turn % 16 == 8)
            gui->SetSkinFilePath(skins[turn % 32 == 8 ? 0 : 1].c_str());
        // Handles at most one source without waiting, so the loop keeps mixing its own requests
        // with those of the host thread.
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
        otherLoads += showsARestoredSkin() ? 0 : 1;
    }
    host.join();
    // The setter may have come after the host's last restore: one more
    // restore, alone, decides the skin.
    std::thread last([&] { gui->DeSerialize(states[0]); });
    last.join();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(otherLoads, 0);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(widget.IsSkinLoaded(skins[0].c_str(), 1.0)) << "the last restore wins";
}

TEST_F(AudioPluginSkinGUITest, ASkinPathThatIsNotARegularFileFallsBackToTheGlobalSkin)
{
    const std::string fifo = folder / "pipe.xml";
    // Opening a pipe for reading blocks until something writes to it, so the kind of file has to
    // be checked before it is opened. Otherwise this case would hang instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = folder.MakeDirectory("dir.xml");
    for (const std::string& path : {fifo, directory, folder / "missing.xml"})
    {
        SCOPED_TRACE(path);
        CAudioPluginSkinGUI stateGUI;
        stateGUI.AddCustomActionFactory("Count", new CCountingFactory(made), true);
        stateGUI.Connect(&record);
        // Restored before the first open, so the unusable path is what the first load meets. The
        // expected skin is the global one from the settings, and no panel answer is queued.
        stateGUI.DeSerialize(SkinState(path));
        ASSERT_TRUE(stateGUI.Open(Parent()));
        StandIn::Cocoa::RunUntilIdle();
        EXPECT_TRUE(stateGUI.GetSkinWidget().IsSkinLoaded(mainSkin.c_str(), 1.0));
        stateGUI.Connect(nullptr);
    }
}

TEST_F(AudioPluginSkinGUITest, ControlSettingsMoveBetweenThePresetAndTheGlobalSettings)
{
    // Local to the test, with two entries in each list, so that the items at index 1 used below
    // exist.
    CMIDIController twoByTwo(2, 2);
    Core::TValue<bool> inputDefault{false};
    Core::TValue<bool> outputDefault{false};
    record.historyManager = &history;
    record.midiController = &twoByTwo;
    record.midiInputDefault = &inputDefault;
    record.midiOutputDefault = &outputDefault;
    gui->Connect(&record);
    ASSERT_TRUE(OpenView());
    // Taken before the loop, so the single snapshot expected at the end also shows that saving as
    // global takes none.
    const int snapshotsBefore = history.snapshots;

    // Save as global: only lists that do not follow the global ones.
    struct Case
    {
        bool inputFollows;
        bool outputFollows;
        int storedInput;
        int storedOutput;
        bool storedSendMIDI;
    };
    // A list that follows the global one is not written back, so its stored number stays 0. The
    // send flag goes with the input list: it is stored in the first and third case and left off in
    // the second.
    for (const Case& c : {Case{false, false, 11, 21, true}, Case{true, false, 0, 21, false},
                          Case{false, true, 11, 0, true}})
    {
        // Replaces what the previous pass stored with fresh entries, so a 0 afterwards means that
        // nothing was written in this pass.
        settings.SetInputCCSettings(CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting>(2));
        settings.SetOutputCCSettings(CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting>(2));
        settings.sendMIDI = false;
        twoByTwo.GetInputCCSettings().GetItem(1).SetNumber(11);
        twoByTwo.GetOutputCCSettings().GetItem(1).SetNumber(21);
        twoByTwo.SetMIDIOutForInputParamsEnabled(true);
        inputDefault.SetValue(c.inputFollows);
        outputDefault.SetValue(c.outputFollows);
        const int saves = settings.saves;
        gui->SaveControlSettingsAsGlobal();
        EXPECT_EQ(settings.inputs.GetItem(1).GetNumber(), c.storedInput);
        EXPECT_EQ(settings.outputs.GetItem(1).GetNumber(), c.storedOutput);
        EXPECT_EQ(settings.sendMIDI, c.storedSendMIDI);
        // One save per call, however many of the lists were stored.
        EXPECT_EQ(settings.saves, saves + 1);
    }

    // Use global: both lists replaced, both flags set, one snapshot.
    settings.inputs.GetItem(0).SetChannel(7);
    settings.outputs.GetItem(1).SetChannel(9);
    inputDefault.SetValue(false);
    outputDefault.SetValue(false);
    gui->UseGlobalControlSettings();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(twoByTwo.GetInputCCSettings().GetItem(0).GetChannel(), 7);
    EXPECT_EQ(twoByTwo.GetOutputCCSettings().GetItem(1).GetChannel(), 9);
    EXPECT_TRUE(inputDefault.GetValue());
    EXPECT_TRUE(outputDefault.GetValue());
    // Replacing both lists and setting both flags forms a single step for the user to undo.
    EXPECT_EQ(history.snapshots, snapshotsBefore + 1);

    // Without a controller or global settings both do nothing.
    record.midiController = nullptr;
    // The record is read when connecting, so removing the controller takes effect only through
    // another Connect.
    gui->Connect(&record);
    const int saves = settings.saves;
    gui->SaveControlSettingsAsGlobal();
    gui->UseGlobalControlSettings();
    EXPECT_EQ(settings.saves, saves);
    // The record still points at the two default values declared in this test, so the GUI is
    // closed while they exist.
    gui->Close();
}

} // namespace
} // namespace Orrin::Audio::Plugin
