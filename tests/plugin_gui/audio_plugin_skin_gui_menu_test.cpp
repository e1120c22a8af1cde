// The main menu of the plug-in skin GUI: its entries, the skins of the skin
// folders, the skin commands, help and About.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/dsp/filter_product_info.h"
#include "core/system/message_box.h"
#include "platform/coreservices/open_command.h"
#include "plugin_gui/audio_plugin_skin_gui.h"
#include "plugin_gui/dialogs/skin_about_dialog.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "tests/plugin_gui/plugin_gui_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using namespace StandIn::Cocoa::Testing;
using Item = StandIn::Cocoa::MenuItemRecord;

// Puts one menu level into strings that can be compared at once: "-" for a separator, " *" for a
// ticked entry, " (off)" for a disabled one. "Use Global Skin * (off)" is thus both ticked and
// disabled. Submenus are not descended into; SubMenu fetches those.
std::vector<std::string> Titles(const std::vector<Item>& items)
{
    std::vector<std::string> titles;
    for (const auto& item : items)
        titles.push_back(item.separator ? "-" : item.title + (item.state ? " *" : "") + (item.enabled ? "" : " (off)"));
    return titles;
}

// Returns a reference into items, valid only as long as they are. A title that is not found gives
// an empty list, so a missing entry shows up as a failed comparison and not as a crash.
const std::vector<Item>& SubMenu(const std::vector<Item>& items, const std::string& title)
{
    static const std::vector<Item> none;
    for (const auto& item : items)
        if (item.title == title)
            return item.submenu;
    return none;
}

// The arguments of every "open" command while it lives.
class COpenRecorder
{
public:
    // The hook is given the address of this object, so the object must not move while it is
    // registered; copying is deleted for that reason.
    COpenRecorder() { StandIn::CoreServices::SetOpenCommandRecorder(&Record, this); }
    ~COpenRecorder() { StandIn::CoreServices::SetOpenCommandRecorder(nullptr, nullptr); }
    COpenRecorder(const COpenRecorder&) = delete;
    COpenRecorder& operator=(const COpenRecorder&) = delete;
    std::vector<std::vector<std::string>> commands;

private:
    // Static because the hook takes a plain function; the context is the pointer that the
    // constructor registered.
    static int Record(const std::vector<std::string>& arguments, void* context)
    {
        static_cast<COpenRecorder*>(context)->commands.push_back(arguments);
        return 0;
    }
};

class SkinGUIMenuTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // Taking the boxes also empties the record, so boxes from earlier tests are not counted in
        // this one.
        GUI::TakeRecordedMessageBoxes();
        window = MakeWindow(NSMakeRect(0, 0, 300, 200));
        settings.skin = folder.WriteFile("global.xml", "<SKIN name='Global' author='Ann' comment='Plain'/>");
        settings.defaultSkin = settings.skin;
        // The record holds pointers to members of the fixture. A test may change what they point
        // to later, but sets the pointers themselves before ConnectAndOpen.
        record.defaultSettings = &settings;
        record.productInfo = &product;
        gui = std::make_unique<CAudioPluginSkinGUI>();
    }
    void TearDown() override
    {
        // The GUI was opened inside the window's content view, so it goes before the window is
        // closed and released.
        gui.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        GUI::TakeRecordedMessageBoxes();
        AppKitTest::TearDown();
    }
    // A failed ASSERT here leaves only this helper, not the test that called it. A test may call
    // it again after Close to open the same GUI with a changed record.
    void ConnectAndOpen()
    {
        gui->Connect(&record);
        ASSERT_TRUE(gui->Open(ContentView(window)));
        StandIn::Cocoa::RunUntilIdle();
    }
    // The answer is queued before the menu opens, because the menu is tracked inside OpenMenu and
    // the answer must be waiting by then. The choice is the path of titles down to the entry, such
    // as "Preset Skin" then "Solo"; an empty one dismisses the menu. Returns the entries of the
    // menu tracked last.
    std::vector<Item> ShowMenu(const std::vector<std::string>& choice = {})
    {
        if (choice.empty())
            StandIn::Cocoa::QueueMenuDismissal();
        else
            StandIn::Cocoa::QueueMenuChoice(choice);
        gui->OpenMenu();
        const auto menus = StandIn::Cocoa::GetTrackedMenus();
        return menus.empty() ? std::vector<Item>{} : menus.back();
    }
    // Makes the folders named before the last slash first: for "user/pack/one.xml" that is
    // "user/pack". A bare file name needs none. Returns the path of the file written.
    std::string Skin(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            folder.MakeDirectory(path.substr(0, slash));
        return folder.WriteFile(path, "<SKIN/>");
    }

    Orrin::Testing::CScopedTempDirectory folder;
    DSP::CFilterProductInfo product{"Quenlo Audio", "Test Plug", "1.0", "2026 Quenlo"};
    Testing::CFakeSettings settings;
    Testing::CFakeHistory history;
    Testing::CFakePresetsManager presets;
    Testing::CFakePaths paths;
    CGUIConnections record;
    id window = nil;
    // Declared last and so destroyed first, before the fakes and the record declared above it.
    std::unique_ptr<CAudioPluginSkinGUI> gui;
};

TEST_F(SkinGUIMenuTest, TheEntriesFollowTheServicesTheFilesAndTheMaker)
{
    // The name begins with the other product's maker, so a comparison by prefix would take the two
    // for the same maker.
    const DSP::CFilterProductInfo otherMaker{"Quenlo Audio Ltd", "Test Plug", "1.0", ""};
    const struct
    {
        const char* what;
        bool everything;
        std::vector<std::string> titles;
    } cases[] = {
        {"every service and file",
         true,
         {"Presets", "-", "Preset Skin", "-", "Undo (off)", "Redo (off)", "-", "Preset Settings...",
          "Global Settings...", "-", "User Manual", "Check for Updates", "-", "Legal Information", "About"}},
        {"no service, no file, another maker, no skin options",
         false,
         {"Preset Settings...", "Global Settings...", "-", "About"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts from an empty record so that no service of the previous case stays connected.
        record = CGUIConnections();
        record.defaultSettings = &settings;
        record.filePaths = &paths;
        if (c.everything)
        {
            paths.manual = folder.WriteFile("manual.pdf", "%PDF");
            paths.legal = folder.MakeDirectory("legal");
            record.presetsManager = &presets;
            record.historyManager = &history;
            record.productInfo = &product;
        }
        else
        {
            // The paths are set but lead nowhere, so the entries must depend on the files being
            // there and not on a path being given.
            paths.manual = folder / "missing.pdf";
            paths.legal = folder / "missing";
            record.productInfo = &otherMaker;
            record.options.skinOptionsEnabled = false;
        }
        ConnectAndOpen();
        // In the second case whole groups drop out, and their separators must go with them: just
        // one is left, above About.
        EXPECT_EQ(Titles(ShowMenu()), c.titles);
        gui->Close();
    }
    // The product of the second case is a local of this test and is gone before TearDown destroys
    // the GUI, so the GUI is disconnected here.
    gui->Connect(nullptr);
}

TEST_F(SkinGUIMenuTest, SkinFoldersFillThePresetSkinMenuAndAnEntryBecomesThePresetsSkin)
{
    record.filePaths = &paths;
    record.historyManager = &history;
    ConnectAndOpen();
    // Without skins only the commands; the preset follows the global skin.
    EXPECT_EQ(Titles(SubMenu(ShowMenu(), "Preset Skin")),
              (std::vector<std::string>{"Use Global Skin * (off)", "Load...", "-", "Save As Global Skin (off)"}));

    // The GUI is already connected and open. It has to read the folders when the menu is built, as
    // nothing is connected again.
    paths.factorySkins = folder / "factory";
    paths.userSkins = folder / "user";
    // Written in reverse order, so that A before B in the menu comes from sorting and not from the
    // order of creation.
    Skin("factory/b.xml");
    Skin("factory/a.xml");
    Skin("factory/deep/ignored.xml");
    folder.WriteFile("factory/notes.txt", "");
    Skin("user/mine.xml");
    const std::string only = Skin("user/solo/only.xml");
    Skin("user/pack/one.xml");
    Skin("user/pack/two.xml");
    Skin("user/pack/deeper/three.xml");
    folder.MakeDirectory("user/empty");
    CSkinFolder user;
    // The four are mine, solo/only, pack/one and pack/two. One level of folders is searched, which
    // leaves out pack/deeper/three, and the empty folder adds nothing.
    EXPECT_EQ(gui->ScanSkinsFolder(paths.userSkins.c_str(), user, true), 4);
    CSkinFolder factory;
    // With false as the last argument subfolders are not searched, so only a.xml and b.xml count;
    // notes.txt is not a skin.
    EXPECT_EQ(gui->ScanSkinsFolder(paths.factorySkins.c_str(), factory, false), 2);

    // Must be a copy: SubMenu returns a reference into the list from ShowMenu, which is gone after
    // this statement.
    const std::vector<Item> items = SubMenu(ShowMenu(), "Preset Skin");
    // Factory skins come first, then the user's. The folder with two skins becomes a submenu above
    // the single entries, the one with a single skin becomes an entry under the folder's name, and
    // the empty folder does not appear.
    EXPECT_EQ(Titles(items), (std::vector<std::string>{"A", "B", "-", "Pack", "Mine", "Solo", "-",
                                                       "Use Global Skin * (off)", "Load...", "-",
                                                       "Save As Global Skin (off)"}));
    EXPECT_EQ(Titles(SubMenu(items, "Pack")), (std::vector<std::string>{"One", "Two"}));

    const int snapshots = history.snapshots;
    ShowMenu({"Preset Skin", "Solo"});
    EXPECT_EQ(std::string(gui->GetSkinFilePath()), only);
    EXPECT_TRUE(gui->GetSkinWidget().IsSkinLoaded(only.c_str(), 1.0));
    EXPECT_FALSE(gui->IsUsingGlobalSkin());
    EXPECT_TRUE(gui->IsPresetModified());
    // Each change of skin from the menu takes exactly one history snapshot, this one and the way
    // back below.
    EXPECT_EQ(history.snapshots, snapshots + 1);
    EXPECT_EQ(Titles(SubMenu(ShowMenu(), "Preset Skin")).back(), "Save As Global Skin")
        << "a preset skin can become the global one";

    // Back to the global skin.
    ShowMenu({"Preset Skin", "Use Global Skin"});
    EXPECT_EQ(std::string(gui->GetSkinFilePath()), settings.skin);
    EXPECT_TRUE(gui->IsUsingGlobalSkin());
    EXPECT_EQ(history.snapshots, snapshots + 2);
    gui->Connect(nullptr);
}

TEST_F(SkinGUIMenuTest, SaveAsGlobalSkinMarksThePresetOnlyWhenItHadItsOwnSkin)
{
    record.historyManager = &history;
    ConnectAndOpen();
    // Following the global skin already: nothing of the preset's own is left.
    gui->SetPresetPath((folder / "p.preset").c_str());
    // Asserted because the preset must be modified beforehand, or finding it unmodified after the
    // save would prove nothing.
    ASSERT_TRUE(gui->IsPresetModified());
    const int saves = settings.saves;
    gui->SaveAsGlobalSkin();
    EXPECT_FALSE(gui->IsPresetModified());
    EXPECT_EQ(settings.saves, saves) << "the same skin is not saved again";

    const std::string own = Skin("own.xml");
    gui->LoadPresetSkin(own.c_str());
    ASSERT_FALSE(gui->IsUsingGlobalSkin());
    // The preset had a skin of its own and now follows the global one. That is a change to the
    // preset, so it counts as modified, while the settings are saved once.
    gui->SaveAsGlobalSkin();
    EXPECT_TRUE(gui->IsPresetModified());
    EXPECT_TRUE(gui->IsUsingGlobalSkin());
    EXPECT_EQ(settings.skin, own);
    EXPECT_EQ(settings.saves, saves + 1);

    // Set without a reload.
    const int snapshots = history.snapshots;
    // The path must come back without "sub/..". Neither the folder nor the file exists, so it has
    // to be tidied as text, without asking the file system.
    gui->SetPresetSkinFile((folder / "sub/../other.xml").c_str());
    EXPECT_FALSE(gui->IsUsingGlobalSkin());
    EXPECT_EQ(std::string(gui->GetSkinFilePath()), folder / "other.xml");
    EXPECT_EQ(history.snapshots, snapshots + 1);
    EXPECT_TRUE(gui->GetSkinWidget().IsSkinLoaded(own.c_str(), 1.0)) << "nothing reloaded";
    gui->Connect(nullptr);
}

TEST_F(SkinGUIMenuTest, HelpEntriesOpenTheirFilesAndThePage)
{
    record.filePaths = &paths;
    paths.manual = folder.WriteFile("manual.pdf", "%PDF");
    paths.legal = folder.MakeDirectory("legal");
    ConnectAndOpen();
    COpenRecorder opened;
    // The order matches the wanted list below, where each command is compared by its index.
    for (const char* entry : {"User Manual", "Legal Information", "Check for Updates"})
        ShowMenu({entry});
    ASSERT_EQ(opened.commands.size(), 3u);
    const std::vector<std::string> wanted = {paths.manual, paths.legal, CAudioPluginSkinGUI::kWebsiteAddress};
    for (size_t i = 0; i < wanted.size(); ++i)
    {
        ASSERT_FALSE(opened.commands[i].empty());
        // Only the last argument, the thing to open, is compared; any options before it are left
        // open. The ASSERT above keeps back() from being called on an empty list.
        EXPECT_EQ(opened.commands[i].back(), wanted[i]);
    }
    gui->Connect(nullptr);
}

TEST_F(SkinGUIMenuTest, WithoutAnAboutSkinTheAboutBoxTellsTheProductAndTheSkin)
{
    ConnectAndOpen();
    // Read from the loaded skin instead of written out, so the expected texts stay right when the
    // engine version changes. It needs the GUI to be open.
    const std::string engine = gui->GetSkinWidget().GetSkinInformation().engineVersion.GetString();
    ASSERT_FALSE(engine.empty());
    const DSP::CFilterProductInfo bare{"", "Bare", "", ""};
    const struct
    {
        const char* what;
        const DSP::IConstFilterProductInfo* product;
        bool skinOptions;
        const char* title;
        std::string text;
    } cases[] = {
        {"everything", &product, true, "About Test Plug",
         "Test Plug (v1.0), by Quenlo Audio\nSkin: Global\nSkin design: Ann\nSkin comment: Plain\nOUIML engine version: " +
             engine + "\n\nCopyright 2026 Quenlo"},
        {"no skin options", &product, false, "About Test Plug", "Test Plug (v1.0), by Quenlo Audio\n\nCopyright 2026 Quenlo"},
        {"no version, no maker", &bare, false, "About Bare", "Bare\n\nCopyright "},
        {"no product", nullptr, true, "About This Plug-in",
         "This Plug-in\nSkin: Global\nSkin design: Ann\nSkin comment: Plain\nOUIML engine version: " + engine},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        record.productInfo = c.product;
        record.options.skinOptionsEnabled = c.skinOptions;
        ConnectAndOpen();
        // Drops boxes recorded while the GUI opened, so that the single box expected below is the
        // one from About.
        GUI::TakeRecordedMessageBoxes();
        ShowMenu({"About"});
        StandIn::Cocoa::RunUntilIdle();
        const std::vector<GUI::SRecordedMessageBox> boxes = GUI::TakeRecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, GUI::EMessageBoxKind::kInformation);
        EXPECT_EQ(boxes[0].title, c.title);
        EXPECT_EQ(boxes[0].text, c.text);
        gui->Close();
    }
    gui->Connect(nullptr);
}

TEST_F(SkinGUIMenuTest, AnAboutSkinGetsTheSkinsNameAuthorAndEngine)
{
    paths.about = folder.WriteFile("about.xml", "<SKIN width='80' height='40'/>");
    record.filePaths = &paths;
    const struct
    {
        const char* skin;
        const char* name;
        const char* author;
    } cases[] = {
        {"<SKIN name='Dark' author='Bo'/>", "Dark", "Bo"},
        {"<SKIN/>", "No Name", "Unknown"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.skin);
        // Each case overwrites the same file, so the GUI is closed and opened again for the new
        // content to be read. A skin without a name or author must yield the fallback texts.
        settings.skin = folder.WriteFile("global.xml", c.skin);
        ConnectAndOpen();
        std::vector<std::string> seen;
        std::string title;
        // Queued before DisplayAbout because the dialog is modal: the responder looks at it while
        // it is up, and the queued user close then ends it. A failed ASSERT leaves only this
        // lambda; title and seen then stay empty and fail the checks below.
        StandIn::Cocoa::QueueModalResponder([&](id modal) {
            auto* dialog = dynamic_cast<AppEngine::CGUISkinAboutDialog*>(GUI::CWindowBase::FromNativeWindow(modal));
            ASSERT_NE(dialog, nullptr);
            title = StandIn::Cocoa::GetWindowTitle(modal);
            const Containers::IConstNamedAttributes& variables =
                dialog->GetSkinWidget().GetFactory().GetElementsHandler().GetModelFactory().GetVariables();
            for (const char* name : {"SKIN_NAME", "SKIN_AUTHOR", "SKIN_ENGINE_VERSION"})
                seen.push_back(variables.GetValue(name) ? variables.GetValue(name) : "<none>");
        });
        StandIn::Cocoa::QueueModalUserClose();
        gui->DisplayAbout();
        EXPECT_EQ(title, "About Test Plug");
        EXPECT_EQ(seen, (std::vector<std::string>{c.name, c.author,
                                                  gui->GetSkinWidget().GetSkinInformation().engineVersion.GetString()}));
        EXPECT_TRUE(GUI::TakeRecordedMessageBoxes().empty()) << "no text box besides the skin";
        gui->Close();
    }
    gui->Connect(nullptr);
}

} // namespace
} // namespace Orrin::Audio::Plugin
