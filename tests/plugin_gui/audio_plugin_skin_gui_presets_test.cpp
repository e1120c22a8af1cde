// The preset commands of the skin GUI, through the application kit driver's
// panels and pasteboard and the recorded message boxes.
#include "plugin_gui/audio_plugin_skin_gui.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/dsp/filter_product_info.h"
#include "audio/plugin/midi_controller.h"
#include "core/containers/folder.h"
#include "core/events/value.h"
#include "core/serialization/mem_data_object.h"
#include "gui/macos/clipboard.h"
#include "gui/message_box.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "tests/plugin_gui/plugin_gui_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using namespace StandIn::Cocoa::Testing;
using G = CAudioPluginSkinGUI;

// A plug-in state of one number.
class CFakeState : public Serialization::ISerializable
{
public:
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        // Written under the key "value", the same key DeSerialize reads, so a copy and a paste
        // through the GUI bring the number back.
        return stream.WriteInt32("value", value);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        return stream.ReadInt32("value", value);
    }
    int32_t value = 0;
};

// Each test gets one GUI connected to fakes that the fixture owns. A test sets the fakes' results,
// queues the answers to panels or menus, runs a command and then reads what the fakes and the
// message box recorder kept. The record holds plain addresses of members, so the GUI has to be
// gone before those members are.
class SkinGUIPresetsTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // Taking the records empties the list, so boxes left by an earlier test cannot show up in
        // this one.
        GUI::TakeRecordedMessageBoxes();
        factory = folder.MakeDirectory("factory");
        user = folder.MakeDirectory("user");
        // The trailing slash matters to the tests: the panel's start folder is compared with user
        // + "/".
        paths.factoryPresets = factory + "/";
        paths.userPresets = user + "/";
        record.presetsManager = &presets;
        record.filePaths = &paths;
        record.pluginState = &state;
        gui = std::make_unique<CAudioPluginSkinGUI>();
        gui->Connect(&record);
    }
    void TearDown() override
    {
        // The GUI goes first, while the fakes it is connected to and the application kit's test
        // state still exist.
        gui.reset();
        GUI::TakeRecordedMessageBoxes();
        AppKitTest::TearDown();
    }
    std::vector<std::string> BoxTexts()
    {
        // Taking the boxes also removes them. Each call therefore gives just the boxes shown since
        // the last one, and a later check for an empty list is not upset by an error already
        // checked.
        std::vector<std::string> texts;
        for (const GUI::SRecordedMessageBox& box : GUI::TakeRecordedMessageBoxes())
            texts.push_back(box.title + ": " + box.text);
        return texts;
    }
    // The preset file of the manager, modified as the user would leave it.
    void MakeCurrent(const std::string& path, bool modified)
    {
        presets.path = path;
        // The new path reaches the GUI before the flag is restored, so the flag applies to the
        // preset that is now current.
        gui->UpdatePresetInfo();
        // The modified flag is put in through the GUI's own saved state: a small data object with
        // the keys DeSerialize reads.
        Serialization::CMemDataObject flag;
        flag.WriteInt32("version", 1);
        flag.WriteBool("changedSincePresetLoaded", modified);
        gui->DeSerialize(flag);
        // A second refresh lets the enabled state of Save and Revert follow the restored flag,
        // which the tests read straight afterwards.
        gui->UpdatePresetInfo();
    }

    // Declared first and so destroyed last: the folder outlives the GUI and every fake that holds
    // a path into it.
    Orrin::Testing::CScopedTempDirectory folder;
    std::string factory;
    std::string user;
    Testing::CFakePresetsManager presets;
    Testing::CFakePaths paths;
    CFakeState state;
    CGUIConnections record;
    // A pointer, so that TearDown, or a test with services of its own, can destroy the GUI at a
    // chosen moment.
    std::unique_ptr<CAudioPluginSkinGUI> gui;
};

// Three runs of one command in a row: cancelled, failed and successful. Only the last may clear
// the modified flag, because only then has the file replaced the user's changes.
TEST_F(SkinGUIPresetsTest, LoadStartsInTheUserFolderAndAFailureKeepsThePresetModified)
{
    MakeCurrent("", true);
    // The answer has to be queued before the command, since the command shows the panel and has
    // finished with it by the time it returns.
    StandIn::Cocoa::QueuePanelCancel();
    gui->LoadPresetFromDialog();
    EXPECT_TRUE(presets.loads.empty()) << "a cancel loads nothing";
    const auto panels = StandIn::Cocoa::GetShownPanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].kind, "open panel");
    EXPECT_EQ(panels[0].title, "Load Preset");
    // With no current preset file there is no folder to start from but the user's.
    EXPECT_EQ(panels[0].directory, user + "/");
    EXPECT_EQ(panels[0].file, "Preset File");
    EXPECT_EQ(panels[0].allowedTypes, std::vector<std::string>{"preset"});

    presets.loadResult = false;
    StandIn::Cocoa::QueuePanelPath(folder / "broken.preset");
    gui->LoadPresetFromDialog();
    EXPECT_EQ(presets.loads, std::vector<std::string>{folder / "broken.preset|<null>"});
    // Loading through the dialog adds "Invalid preset file." to the message; the failed revert in
    // a later test gives the first sentence alone.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Load Preset Error: Could not load preset file. Invalid preset file."});
    EXPECT_TRUE(gui->IsPresetModified()) << "nothing was loaded over the user's changes";

    presets.loadResult = true;
    StandIn::Cocoa::QueuePanelPath(folder / "good.preset");
    gui->LoadPresetFromDialog();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(gui->IsPresetModified());
}

// Whether Save is allowed depends on where the current file lies. A file below the factory folder
// can only be saved under another path, while one in the user folder can be saved in place.
TEST_F(SkinGUIPresetsTest, AFactoryPresetCannotBeSavedButSavedAsAndSaveStartsAtTheSaveablePath)
{
    // The file is really written, below the folder given as the factory path, so the preset counts
    // as a factory one by its location.
    const std::string factoryPreset = folder.WriteFile("factory/warm.preset", "");
    presets.name = "Warm";
    MakeCurrent(factoryPreset, true);
    EXPECT_FALSE(gui->GetAction(G::kSaveAction).IsEnabled());
    EXPECT_TRUE(gui->GetAction(G::kSaveAsAction).IsEnabled());
    // Called directly, past the disabled action: the command itself also refuses, so no save
    // reaches the manager.
    gui->SavePreset();
    EXPECT_TRUE(presets.saves.empty());

    StandIn::Cocoa::QueuePanelPath(user + "/Mine");
    gui->SavePresetAs();
    auto panels = StandIn::Cocoa::GetShownPanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].kind, "save panel");
    EXPECT_EQ(panels[0].title, "Save Preset As");
    EXPECT_EQ(panels[0].directory, user + "/");
    EXPECT_EQ(panels[0].file, "Warm") << "the current preset's name in the user folder";
    // The panel answered "Mine" without an extension, and the manager is asked to save
    // "Mine.preset".
    EXPECT_EQ(presets.saves, std::vector<std::string>{user + "/Mine.preset|<null>"});
    EXPECT_FALSE(gui->IsPresetModified());

    const std::string userPreset = folder.WriteFile("user/mine.preset", "");
    MakeCurrent(userPreset, true);
    EXPECT_TRUE(gui->GetAction(G::kSaveAction).IsEnabled());
    StandIn::Cocoa::QueuePanelCancel();
    gui->SavePresetAs();
    panels = StandIn::Cocoa::GetShownPanels();
    // The list of shown panels grows over the whole test, so the second panel is at index 1.
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[1].directory, user + "/");
    // For a saveable preset the file's own name is offered, although the manager's preset name is
    // still "Warm".
    EXPECT_EQ(panels[1].file, "mine.preset") << "the saveable path";
    EXPECT_TRUE(gui->IsPresetModified()) << "a cancel changes nothing";
}

// The three save commands share one failure rule: a single attempt, a single error box, and the
// modified flag left set so that the changes can still be reverted or saved again.
TEST_F(SkinGUIPresetsTest, AFailedSaveShowsItsErrorAndKeepsThePresetModified)
{
    const std::string userPreset = folder.WriteFile("user/mine.preset", "");
    presets.saveResult = false;
    const struct
    {
        const char* name;
        // A member function pointer lets one loop run all three commands through the same checks.
        void (G::*command)();
        bool dialog;
    } cases[] = {
        {"Save", &G::SavePreset, false},
        {"Save As", &G::SavePresetAs, true},
        {"Save As User Default", &G::SaveAsUserDefault, false},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // The state is set up afresh for each command, so a row does not depend on what the row
        // before it left behind.
        MakeCurrent(userPreset, true);
        presets.saves.clear();
        // Only Save As asks for a path, so only that row gets a queued answer.
        if (entry.dialog)
            StandIn::Cocoa::QueuePanelPath(user + "/other.preset");
        ((*gui).*entry.command)();
        EXPECT_EQ(presets.saves.size(), 1u);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Save Preset Error: Could not save preset file."});
        EXPECT_TRUE(gui->IsPresetModified());
        // A refresh after the failure must not lose the flag either, as Revert's enabled state is
        // worked out from it.
        gui->UpdatePresetInfo();
        EXPECT_TRUE(gui->GetAction(G::kRevertAction).IsEnabled()) << "Revert stays on";
    }
    presets.saveResult = true;
    // Saving as the user default clears the modified flag too, just as a save to a file does.
    gui->SaveAsUserDefault();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(gui->IsPresetModified());
    gui->ClearUserDefault();
    // The fake notes the clearing in the same list as the saves, so the last entry is the one to
    // look at.
    EXPECT_EQ(presets.saves.back(), "clear default");
}

// Revert is offered only while there are changes to throw away. It loads the current file again,
// and only a successful load clears the flag.
TEST_F(SkinGUIPresetsTest, RevertReloadsTheFileAndAFailureKeepsThePresetModified)
{
    const std::string userPreset = folder.WriteFile("user/mine.preset", "");
    EXPECT_TRUE(gui->LoadPresetFile(userPreset.c_str(), nullptr));
    MakeCurrent(userPreset, false);
    EXPECT_FALSE(gui->GetAction(G::kRevertAction).IsEnabled()) << "right after a load";

    MakeCurrent(userPreset, true);
    EXPECT_TRUE(gui->GetAction(G::kRevertAction).IsEnabled());
    presets.loadResult = false;
    // The load made at the start of the test is dropped, so that the list holds the revert's
    // attempt alone.
    presets.loads.clear();
    gui->RevertPreset();
    EXPECT_EQ(presets.loads, std::vector<std::string>{userPreset + "|<null>"});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Load Preset Error: Could not load preset file."});
    EXPECT_TRUE(gui->IsPresetModified());

    presets.loadResult = true;
    gui->RevertPreset();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(gui->IsPresetModified());
    // Checked after a failed and a successful revert: neither leaves a capture open in the skin
    // data.
    EXPECT_FALSE(gui->GetSkinWidget().GetSkinData().IsCapturing());
}

// The type decides which plug-ins can paste each other's presets. The data paths win when both
// sources are there, the product is used without them, and with neither only the bare prefix is
// left.
TEST_F(SkinGUIPresetsTest, TheClipboardTypeNamesThePluginByItsDataPathsElseItsProduct)
{
    DSP::CFilterProductInfo product("Maker", "Long Name");
    const struct
    {
        const IAudioPluginDataPath* paths;
        const DSP::IConstFilterProductInfo* product;
        const char* type;
    } cases[] = {
        {&paths, &product, "Preset_Test"},
        {nullptr, &product, "Preset_Maker_Long Name_"},
        {nullptr, nullptr, "Preset_"},
    };
    for (const auto& entry : cases)
    {
        // The row with two nulls has to stay last: it leaves the record without the address of the
        // local product, which goes at the end of the test, before the GUI does.
        record.filePaths = entry.paths;
        record.productInfo = entry.product;
        gui->Connect(&record);
        Core::CCharString type;
        gui->GetPresetClipboardType(type);
        EXPECT_STREQ(type.GetString(), entry.type);
    }
}

// The round trip is followed by two ways it can be refused: a type that does not match, which
// shows an error, and a missing plug-in state, which does nothing at all.
TEST_F(SkinGUIPresetsTest, CopyAndPasteGoThroughThePasteboardUnderThePluginsType)
{
    EXPECT_FALSE(gui->CanPastePreset()) << "an empty pasteboard";
    EXPECT_FALSE(gui->GetAction(G::kPasteAction).IsEnabled());
    state.value = 42;
    gui->CopyPreset();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(gui->CanPastePreset());
    // Reset between copy and paste, so that 42 can only have come from the pasteboard.
    state.value = 0;
    gui->PastePreset();
    EXPECT_EQ(state.value, 42);
    EXPECT_TRUE(BoxTexts().empty());

    // Without the data paths the GUI asks for a different type, while the pasteboard still holds
    // the copy under the old one. The paste must fail visibly and not read foreign data.
    record.filePaths = nullptr;
    gui->Connect(&record);
    EXPECT_FALSE(gui->CanPastePreset()) << "another plug-in's type";
    gui->PastePreset();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Paste Preset Error: Could not paste preset from clipboard."});

    record.pluginState = nullptr;
    gui->Connect(&record);
    EXPECT_FALSE(gui->CanPastePreset()) << "no preset state";
    gui->CopyPreset();
    gui->PastePreset();
    EXPECT_TRUE(BoxTexts().empty()) << "without a preset state nothing happens";
}

// History snapshots are scheduled and not taken at once, so the test opens a real window and runs
// the event loop after each paste before it counts.
TEST_F(SkinGUIPresetsTest, APasteSchedulesOneSnapshotEitherWay)
{
    Testing::CFakeHistory history;
    record.historyManager = &history;
    gui->Connect(&record);
    id window = MakeWindow(NSMakeRect(0, 0, 300, 200));
    const std::string skin = folder.WriteFile("skin.xml", "<SKIN/>");
    Testing::CFakeSettings settings;
    settings.skin = skin;
    settings.defaultSkin = skin;
    record.defaultSettings = &settings;
    gui->Connect(&record);
    ASSERT_TRUE(gui->Open(ContentView(window)));
    StandIn::Cocoa::RunUntilIdle();
    // Opening the skin may already have added to the count, so the test measures from here.
    const int before = history.snapshots;
    // Nothing has been copied yet, so this paste fails; it still gives one snapshot and one error
    // box.
    gui->PastePreset();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(history.snapshots, before + 1) << "a failed paste";
    EXPECT_EQ(BoxTexts().size(), 1u);
    gui->CopyPreset();
    gui->PastePreset();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(history.snapshots, before + 2);
    // The history and the settings are locals and die before TearDown runs, so the GUI must be
    // destroyed here, and before its window is closed.
    gui.reset();
    objc_msgSend<void>(window, Sel("close"));
    objc_release(window);
}

// A preset that reports being loaded by adding its name to a shared list. It keeps a reference to
// that list, so the list's owner has to outlive any call to Load.
class CNamedPreset : public IPreset
{
public:
    CNamedPreset(std::string name, std::vector<std::string>& loads) : m_name(std::move(name)), m_loads(loads) {}
    const char* GetName() const override { return m_name.c_str(); }
    bool Load() override
    {
        m_loads.push_back(m_name);
        return true;
    }
    // The argument is ignored: either way of loading is recorded as the same choice.
    bool Load(const char*) override { return Load(); }

private:
    std::string m_name;
    std::vector<std::string>& m_loads;
};

class CPresetList : public Containers::IVector<IPreset>
{
public:
    int GetCount() const override { return static_cast<int>(items.size()); }
    // The index is not checked, so it has to lie between 0 and GetCount() - 1.
    const IPreset& GetItem(int index) const override { return *items[index]; }
    IPreset& GetItem(int index) override { return *items[index]; }
    std::vector<std::unique_ptr<CNamedPreset>> items;
};

// In folder-scan order. Factory presets: folder "Bass" with "Sub" and "Wide",
// then "Init". User presets: folder "Mine" with "A", an empty folder
// "Empty", then "Loose".
class CTreePresets : public Testing::CFakePresetsManager
{
public:
    // Tree items are positions in the matching flat list, not presets. In the factory list Sub is
    // 0, Wide 1 and Init 2; in the user list A is 0 and Loose 1. The presets have to be added in
    // that order for the numbers below to fit.
    CTreePresets()
    {
        for (const char* name : {"Sub", "Wide", "Init"})
            factory.items.push_back(std::make_unique<CNamedPreset>(name, chosen));
        for (const char* name : {"A", "Loose"})
            user.items.push_back(std::make_unique<CNamedPreset>(name, chosen));
        Containers::Folder<int, int>& bass = factoryTree.AddSubFolder("Bass");
        bass.AddItem(0);
        bass.AddItem(1);
        factoryTree.AddItem(2);
        userTree.AddSubFolder("Mine").AddItem(0);
        userTree.AddSubFolder("Empty");
        userTree.AddItem(1);
        userTree.AddItem(7); // past the list: left out
    }
    Containers::IVector<IPreset>& GetFactoryPresets() override { return factory; }
    IPresetsFolder& GetFactoryPresetsFolder() override { return factoryTree; }
    Containers::IVector<IPreset>& GetUserPresets() override { return user; }
    IPresetsFolder& GetUserPresetsFolder() override { return userTree; }
    // One index runs over both lists, factory presets first. With three factory presets, 4 is the
    // user preset at position 1, "Loose".
    int GetCurrentPresetIndex() const override { return current; }

    CPresetList factory;
    CPresetList user;
    Containers::Folder<int, int> factoryTree;
    Containers::Folder<int, int> userTree;
    std::vector<std::string> chosen;
    int current = -1;
};

// Disconnects the GUI before the services of the test go.
struct SDisconnect
{
    // Has to be declared after the local services a test puts in the record. Locals are destroyed
    // in reverse order, so the GUI lets go of them while they still exist.
    ~SDisconnect() { gui.Connect(nullptr); }
    CAudioPluginSkinGUI& gui;
};

// Turns menu records into short strings for comparing: a separator becomes "-", a checked entry
// ends in " *" and a disabled one in " (off)", in that order when both apply.
std::vector<std::string> Titles(const std::vector<StandIn::Cocoa::MenuItemRecord>& items)
{
    std::vector<std::string> titles;
    for (const auto& item : items)
        titles.push_back(item.separator ? "-" : item.title + (item.state ? " *" : "") + (item.enabled ? "" : " (off)"));
    return titles;
}

std::vector<StandIn::Cocoa::MenuItemRecord> ShowMenu(CAudioPluginSkinGUI& gui)
{
    // The dismissal is queued first because the menu waits for an answer inside OpenPresetsMenu.
    // The tracked menus pile up over a test, so the last one is the menu just shown.
    StandIn::Cocoa::QueueMenuDismissal();
    gui.OpenPresetsMenu();
    const auto menus = StandIn::Cocoa::GetTrackedMenus();
    return menus.empty() ? std::vector<StandIn::Cocoa::MenuItemRecord>{} : menus.back();
}

TEST_F(SkinGUIPresetsTest, EmptyListsGiveOneDisabledNoneAndTheCommandsInOrder)
{
    presets.path = folder.WriteFile("user/mine.preset", "");
    gui->UpdatePresetInfo();
    const auto items = ShowMenu(*gui);
    // Both lists are empty, yet one "(None)" stands for them together. Revert is off as nothing
    // was modified, and Paste is off as nothing was copied.
    EXPECT_EQ(Titles(items), (std::vector<std::string>{"(None) (off)", "-", "Reveal In Finder", "Load...", "Revert (off)",
                                                      "Save", "Save As...", "-", "Copy", "Paste (off)", "-",
                                                      "Save As User Default", "Clear User Default"}));
    presets.path.clear();
    gui->UpdatePresetInfo();
    EXPECT_EQ(Titles(ShowMenu(*gui))[2], "Load...") << "no reveal entry without a preset file";
}

// The same tree is shown with program change off and then on. Numbers appear only in the second
// case, and the mark of the current preset also appears on the folder that holds it.
TEST_F(SkinGUIPresetsTest, EntriesAreNumberedByBankAndProgramOnlyWhileProgramChangeIsOn)
{
    CTreePresets tree;
    record.presetsManager = &tree;
    // Without a plug-in state the expected menus have no load, save or copy entries, which keeps
    // the lists short.
    record.pluginState = nullptr;
    Core::TValue<int> channel;
    channel.SetValue(-1);
    record.programChangeChannel = &channel;
    SDisconnect disconnect{*gui};
    gui->Connect(&record);
    tree.current = 4; // "Loose"
    auto items = ShowMenu(*gui);
    EXPECT_EQ(Titles(items), (std::vector<std::string>{"Bass", "Init", "Mine", "Empty", "Loose *", "-",
                                                      "MIDI Program Change", "-"}));
    ASSERT_EQ(items[3].submenu.size(), 1u);
    EXPECT_EQ(Titles(items[3].submenu), std::vector<std::string>{"(None) (off)"});

    channel.SetValue(0);
    tree.current = 1; // "Wide"
    items = ShowMenu(*gui);
    // The factory tree counts through bank 000: Sub is program 0, Wide 1 and Init 2. Each user
    // folder takes a bank, even the empty one, and the loose user presets come in the bank after
    // them: Mine 001, Empty 002, Loose 003.
    EXPECT_EQ(Titles(items), (std::vector<std::string>{"000 - Bass *", "000/002 - Init", "001 - Mine", "002 - Empty",
                                                      "003/000 - Loose", "-", "MIDI Program Change", "-"}));
    EXPECT_EQ(Titles(items[0].submenu), (std::vector<std::string>{"000/000 - Sub", "000/001 - Wide *"}));
    EXPECT_EQ(Titles(items[2].submenu), std::vector<std::string>{"001/000 - A"});

    // The path has to use the titles as shown, numbers included, because program change is on at
    // this point.
    StandIn::Cocoa::QueueMenuChoice({"001 - Mine", "001/000 - A"});
    gui->OpenPresetsMenu();
    EXPECT_EQ(tree.chosen, std::vector<std::string>{"A"});
}

TEST_F(SkinGUIPresetsTest, FactoryLayoutZeroPutsTheFactoryTreeInOneSubmenu)
{
    CTreePresets tree;
    record.presetsManager = &tree;
    record.pluginState = nullptr;
    CAudioPluginOptions options;
    options.factoryPresetsSubfolderMode = 0;
    record.options = options;
    SDisconnect disconnect{*gui};
    gui->Connect(&record);
    tree.current = 2; // "Init"
    const auto items = ShowMenu(*gui);
    ASSERT_GE(items.size(), 1u);
    // The submenu is marked because the current preset, "Init", is inside it; "Bass" within it
    // stays unmarked.
    EXPECT_EQ(Titles(items)[0], " *");
    EXPECT_EQ(Titles(items[0].submenu), (std::vector<std::string>{"Bass", "Init *"}));
}

TEST_F(SkinGUIPresetsTest, ProgramsPastTheMIDIRangeHaveNoNumber)
{
    CTreePresets tree;
    for (int i = 0; i < 130; ++i)
    {
        tree.factory.items.push_back(std::make_unique<CNamedPreset>("P" + std::to_string(i), tree.chosen));
        // The first three positions are taken, so preset Pi sits at 3 + i in the list and gets
        // that program number.
        tree.factoryTree.AddItem(3 + i);
    }
    record.presetsManager = &tree;
    record.pluginState = nullptr;
    Core::TValue<int> channel;
    channel.SetValue(0);
    record.programChangeChannel = &channel;
    SDisconnect disconnect{*gui};
    gui->Connect(&record);
    const auto titles = Titles(ShowMenu(*gui));
    // "Bass" holds programs 0 and 1, "Init" is 2, P0 is 3.
    EXPECT_NE(std::find(titles.begin(), titles.end(), "000/127 - P124"), titles.end());
    // P124 is program 3 + 124 = 127, the last one MIDI can address. P125 would be 128, so it is
    // still listed but without a number.
    EXPECT_NE(std::find(titles.begin(), titles.end(), "P125"), titles.end());
}

// The channel setting runs from -1 for disabled through 0 for all channels to 16. A choice changes
// the value at once; the settings are saved only when the format name is "App".
TEST_F(SkinGUIPresetsTest, TheProgramChangeMenuSetsTheChannelAndTheApplicationKeepsIt)
{
    Core::TValue<int> channel;
    channel.SetValue(3);
    Core::TValue<bool> cycle;
    CMIDIController controller{0, 0};
    Testing::CFakeSettings settings;
    record.programChangeChannel = &channel;
    record.cyclePresetsInBank = &cycle;
    record.midiController = &controller;
    record.defaultSettings = &settings;
    SDisconnect disconnect{*gui};
    gui->Connect(&record);
    auto items = ShowMenu(*gui);
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[2].title, "MIDI Program Change");
    // Refers into items, so it must not be used once items is assigned again below.
    const auto& program = items[2].submenu;
    ASSERT_EQ(program.size(), 21u);
    EXPECT_EQ(program[0].title, "Disabled");
    EXPECT_EQ(program[1].title, "All Channels");
    EXPECT_EQ(program[2].title, "Channel 1");
    EXPECT_EQ(program[17].title, "Channel 16");
    // The entry for a channel is at the channel number plus one, as "Disabled" and "All Channels"
    // come first: channel 3 is entry 4.
    EXPECT_EQ(program[4].state, 1) << "channel 3";
    EXPECT_TRUE(program[19].enabled);
    EXPECT_EQ(items[3].title, "Next/Previous Navigation");
    controller.GetPreviousBankSetting().SetMidiEnabled(true);
    items = ShowMenu(*gui);
    EXPECT_EQ(Titles(items[3].submenu),
              (std::vector<std::string>{"Next/Prev Preset Cycle In Current Bank", "-", "Next Preset MIDI Settings...",
                                        "Previous Preset MIDI Settings...", "Next Bank MIDI Settings...",
                                        "Previous Bank MIDI Settings... *"}))
        << "each trigger's window, checked while its MIDI is on";

    StandIn::Cocoa::QueueMenuChoice({"MIDI Program Change", "Disabled"});
    gui->OpenPresetsMenu();
    EXPECT_EQ(channel.GetValue(), -1);
    // The format name has not been set yet, so the choice changes the channel without a save.
    EXPECT_EQ(settings.saves, 0) << "only the application keeps it";
    items = ShowMenu(*gui);
    EXPECT_FALSE(items[2].submenu[19].enabled) << "Send Bank Select Events while program change is off";
    EXPECT_FALSE(items[2].submenu[20].enabled);

    StandIn::Cocoa::QueueMenuChoice({"Next/Previous Navigation", "Next/Prev Preset Cycle In Current Bank"});
    gui->OpenPresetsMenu();
    EXPECT_TRUE(cycle.GetValue());

    record.SetFormatName("App");
    // Connected again after the format name changed, so that the GUI works with the new record.
    gui->Connect(&record);
    StandIn::Cocoa::QueueMenuChoice({"MIDI Program Change", "Channel 16"});
    gui->OpenPresetsMenu();
    EXPECT_EQ(channel.GetValue(), 16);
    EXPECT_EQ(settings.saves, 1);
}

} // namespace
} // namespace Orrin::Audio::Plugin
