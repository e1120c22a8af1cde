// The preset commands of the skin GUI, through the application kit driver's
// panels and pasteboard and the recorded message boxes.
#include "plugin_gui/audio_plugin_skin_gui.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/dsp/filter_product_info.h"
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
        return stream.WriteInt32("value", value);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        return stream.ReadInt32("value", value);
    }
    int32_t value = 0;
};

class SkinGUIPresetsTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        GUI::TakeRecordedMessageBoxes();
        factory = folder.MakeDirectory("factory");
        user = folder.MakeDirectory("user");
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
        gui.reset();
        GUI::TakeRecordedMessageBoxes();
        AppKitTest::TearDown();
    }
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const GUI::SRecordedMessageBox& box : GUI::TakeRecordedMessageBoxes())
            texts.push_back(box.title + ": " + box.text);
        return texts;
    }
    // The preset file of the manager, modified as the user would leave it.
    void MakeCurrent(const std::string& path, bool modified)
    {
        presets.path = path;
        gui->UpdatePresetInfo();
        Serialization::CMemDataObject flag;
        flag.WriteInt32("version", 1);
        flag.WriteBool("changedSincePresetLoaded", modified);
        gui->DeSerialize(flag);
        gui->UpdatePresetInfo();
    }

    Orrin::Testing::CScopedTempDirectory folder;
    std::string factory;
    std::string user;
    Testing::CFakePresetsManager presets;
    Testing::CFakePaths paths;
    CFakeState state;
    CGUIConnections record;
    std::unique_ptr<CAudioPluginSkinGUI> gui;
};

TEST_F(SkinGUIPresetsTest, LoadStartsInTheUserFolderAndAFailureKeepsThePresetModified)
{
    MakeCurrent("", true);
    StandIn::Cocoa::QueuePanelCancel();
    gui->LoadPresetFromDialog();
    EXPECT_TRUE(presets.loads.empty()) << "a cancel loads nothing";
    const auto panels = StandIn::Cocoa::GetShownPanels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].kind, "open panel");
    EXPECT_EQ(panels[0].title, "Load Preset");
    EXPECT_EQ(panels[0].directory, user + "/");
    EXPECT_EQ(panels[0].file, "Preset File");
    EXPECT_EQ(panels[0].allowedTypes, std::vector<std::string>{"preset"});

    presets.loadResult = false;
    StandIn::Cocoa::QueuePanelPath(folder / "broken.preset");
    gui->LoadPresetFromDialog();
    EXPECT_EQ(presets.loads, std::vector<std::string>{folder / "broken.preset|<null>"});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Load Preset Error: Could not load preset file. Invalid preset file."});
    EXPECT_TRUE(gui->IsPresetModified()) << "nothing was loaded over the user's changes";

    presets.loadResult = true;
    StandIn::Cocoa::QueuePanelPath(folder / "good.preset");
    gui->LoadPresetFromDialog();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(gui->IsPresetModified());
}

TEST_F(SkinGUIPresetsTest, AFactoryPresetCannotBeSavedButSavedAsAndSaveStartsAtTheSaveablePath)
{
    const std::string factoryPreset = folder.WriteFile("factory/warm.preset", "");
    presets.name = "Warm";
    MakeCurrent(factoryPreset, true);
    EXPECT_FALSE(gui->GetAction(G::kSaveAction).IsEnabled());
    EXPECT_TRUE(gui->GetAction(G::kSaveAsAction).IsEnabled());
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
    EXPECT_EQ(presets.saves, std::vector<std::string>{user + "/Mine.preset|<null>"});
    EXPECT_FALSE(gui->IsPresetModified());

    const std::string userPreset = folder.WriteFile("user/mine.preset", "");
    MakeCurrent(userPreset, true);
    EXPECT_TRUE(gui->GetAction(G::kSaveAction).IsEnabled());
    StandIn::Cocoa::QueuePanelCancel();
    gui->SavePresetAs();
    panels = StandIn::Cocoa::GetShownPanels();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[1].directory, user + "/");
    EXPECT_EQ(panels[1].file, "mine.preset") << "the saveable path";
    EXPECT_TRUE(gui->IsPresetModified()) << "a cancel changes nothing";
}

TEST_F(SkinGUIPresetsTest, AFailedSaveShowsItsErrorAndKeepsThePresetModified)
{
    const std::string userPreset = folder.WriteFile("user/mine.preset", "");
    presets.saveResult = false;
    const struct
    {
        const char* name;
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
        MakeCurrent(userPreset, true);
        presets.saves.clear();
        if (entry.dialog)
            StandIn::Cocoa::QueuePanelPath(user + "/other.preset");
        ((*gui).*entry.command)();
        EXPECT_EQ(presets.saves.size(), 1u);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Save Preset Error: Could not save preset file."});
        EXPECT_TRUE(gui->IsPresetModified());
        gui->UpdatePresetInfo();
        EXPECT_TRUE(gui->GetAction(G::kRevertAction).IsEnabled()) << "Revert stays on";
    }
    presets.saveResult = true;
    gui->SaveAsUserDefault();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(gui->IsPresetModified());
    gui->ClearUserDefault();
    EXPECT_EQ(presets.saves.back(), "clear default");
}

TEST_F(SkinGUIPresetsTest, RevertReloadsTheFileAndAFailureKeepsThePresetModified)
{
    const std::string userPreset = folder.WriteFile("user/mine.preset", "");
    EXPECT_TRUE(gui->LoadPresetFile(userPreset.c_str(), nullptr));
    MakeCurrent(userPreset, false);
    EXPECT_FALSE(gui->GetAction(G::kRevertAction).IsEnabled()) << "right after a load";

    MakeCurrent(userPreset, true);
    EXPECT_TRUE(gui->GetAction(G::kRevertAction).IsEnabled());
    presets.loadResult = false;
    presets.loads.clear();
    gui->RevertPreset();
    EXPECT_EQ(presets.loads, std::vector<std::string>{userPreset + "|<null>"});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Load Preset Error: Could not load preset file."});
    EXPECT_TRUE(gui->IsPresetModified());

    presets.loadResult = true;
    gui->RevertPreset();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(gui->IsPresetModified());
    EXPECT_FALSE(gui->GetSkinWidget().GetSkinData().IsCapturing());
}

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
        record.filePaths = entry.paths;
        record.productInfo = entry.product;
        gui->Connect(&record);
        Core::CCharString type;
        gui->GetPresetClipboardType(type);
        EXPECT_STREQ(type.GetString(), entry.type);
    }
}

TEST_F(SkinGUIPresetsTest, CopyAndPasteGoThroughThePasteboardUnderThePluginsType)
{
    EXPECT_FALSE(gui->CanPastePreset()) << "an empty pasteboard";
    EXPECT_FALSE(gui->GetAction(G::kPasteAction).IsEnabled());
    state.value = 42;
    gui->CopyPreset();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(gui->CanPastePreset());
    state.value = 0;
    gui->PastePreset();
    EXPECT_EQ(state.value, 42);
    EXPECT_TRUE(BoxTexts().empty());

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
    const int before = history.snapshots;
    gui->PastePreset();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(history.snapshots, before + 1) << "a failed paste";
    EXPECT_EQ(BoxTexts().size(), 1u);
    gui->CopyPreset();
    gui->PastePreset();
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(history.snapshots, before + 2);
    gui.reset();
    objc_msgSend<void>(window, Sel("close"));
    objc_release(window);
}

} // namespace
} // namespace Orrin::Audio::Plugin
