// The VST 2 and VST 3 file loaders: the choice among the plug-ins of a shell
// in the drop-down dialog (answered through the cocoa driver's modal
// responders), cancellation, files with one plug-in and files that load
// nothing (recorded message boxes).
#include "hosting/plugin_file_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/runtime/objects_factory_registry.h"
#include "core/system/message_box.h"
#include "datamodel/objects/dynamic_property_value_loader.h"
#include "gui/native_window.h"
#include "hosting/vst/vst_plugin_property_loader.h"
#include "hosting/vst/vst_plugin_property_value.h"
#include "hosting/vst3/vst3_plugin_property_loader.h"
#include "hosting/vst3/vst3_plugin_property_value.h"
#include "platform/cocoa/driver.h"
#include "tests/hosting/plugin_files_test_support.h"
#include "tests/hosting/plugins/vst3_test_module_control.h"
#include "tests/hosting/vst/vst2_test_host.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "widgets/drop_down_dialog.h"

namespace {

using Orrin::DataModel::Objects::IDynamicPropertyValue;
using Orrin::DataModel::Objects::IDynamicPropertyValueLoader;
using Orrin::GUI::Dialogs::CDropDownDialog;
namespace VST = Orrin::Audio::VSTHost;
namespace VST3 = Orrin::Audio::VST3Host;
using VST2TestPlugin::Testing::BundlePath;
using VST2TestPlugin::Testing::CTestBundle;

// The loaders are made through these class ids, so the tests also depend on both being registered
// with the object factory.
constexpr const char* kVSTLoader = "{E7787AC0-ACF0-4D05-835B-2B2873E09513}";
constexpr const char* kVST3Loader = "{5B0B1FE2-600B-465C-8475-406D0F298701}";

// Dividing by 2.0 keeps halves: x 10 and width 25 give 22.5. The widget's position is used
// directly as a point in the window, so it must be relative to that window.
NSPoint CenterOf(Orrin::GUI::IWidget& widget)
{
    const Orrin::Core::C2DPoint position = widget.GetPosition();
    const Orrin::Core::C2DSize size = widget.GetSize();
    return NSMakePoint(position.x + size.width / 2.0, position.y + size.height / 2.0);
}

// What the modal responder saw of the dialog.
struct SShown
{
    std::string title;
    std::string message;
    int items = 0;
};

class PluginFileLoaderTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // Taking the boxes also empties the record, so none from before can count in this test.
        Orrin::GUI::TakeRecordedMessageBoxes();
    }

    static std::unique_ptr<IDynamicPropertyValueLoader> MakeLoader(const char* guid)
    {
        return std::unique_ptr<IDynamicPropertyValueLoader>(
            Orrin::Runtime::CreateObject<IDynamicPropertyValueLoader>(guid));
    }

    // Answers the dialog: picks the item titled `pick` (none: leaves the
    // first) and presses "Ok", or "Cancel".
    void Answer(const char* pick, bool ok)
    {
        // Load blocks while the dialog runs, so the answer has to be queued before Load is called.
        // The texts and the item count are copied here because the dialog is gone when the test
        // goes on.
        StandIn::Cocoa::QueueModalResponder([this, pick, ok](id window) {
            // A failed ASSERT leaves just this responder, not the test; it keeps the lines below
            // from using a null dialog.
            auto* dialog = dynamic_cast<CDropDownDialog*>(Orrin::GUI::GetWindowFromNativeHandle(window));
            ASSERT_NE(dialog, nullptr);
            m_shown.title = Orrin::GUI::GetNativeWindowTitle(window);
            m_shown.message = dialog->GetMessage();
            m_shown.items = dialog->GetItemCount();
            if (pick)
            {
                // The choice is queued before the click, since the click opens the menu and the
                // menu needs its answer at once.
                StandIn::Cocoa::QueueMenuChoice({pick});
                StandIn::Cocoa::Click(window, CenterOf(dialog->GetList()));
            }
            // The button is pressed by a second responder, after a time step, so that the menu
            // choice has been dealt with before the dialog is closed.
            StandIn::Cocoa::QueueModalTimeAdvance(1);
            StandIn::Cocoa::QueueModalResponder([dialog, ok](id w) {
                StandIn::Cocoa::Click(w, CenterOf(ok ? static_cast<Orrin::GUI::IWidget&>(dialog->GetOkButton())
                                                      : dialog->GetCancelButton()));
            });
        });
    }

    // Titles of the menu tracked most recently, from top to bottom. If no menu was opened the list
    // is empty, and a comparison fails instead of reading past the end.
    static std::vector<std::string> LastMenu()
    {
        std::vector<std::string> titles;
        const auto menus = StandIn::Cocoa::GetTrackedMenus();
        if (!menus.empty())
            for (const auto& item : menus.back())
                titles.push_back(item.title);
        return titles;
    }

    // Filled by the responder during Load. If no dialog appears, the item count stays 0.
    SShown m_shown;
};

TEST_F(PluginFileLoaderTest, ShellOfThreeOffersItsPluginsInShellOrder)
{
    CTestBundle shell("Shell");
    ASSERT_TRUE(shell.IsValid());
    // The test shell has two plug-ins unless told otherwise; the third needs its id and name at
    // index 2 before the loader scans the file.
    shell.Control().shellCount = 3;
    shell.Control().shellIDs[2] = 0x43434343;
    shell.Control().shellNames[2].Set("Shell C");

    auto loader = MakeLoader(kVSTLoader);
    ASSERT_NE(loader, nullptr);
    Answer("Shell B", true);
    std::unique_ptr<IDynamicPropertyValue> value(loader->Load(BundlePath("Shell").c_str()));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(m_shown.title, "VST Plug-In Shell - Select");
    EXPECT_EQ(m_shown.message, "Please select the plug-in to insert:");
    EXPECT_EQ(m_shown.items, 3);
    EXPECT_EQ(LastMenu(), (std::vector<std::string>{"Shell A", "Shell B", "Shell C"}));
    auto& vst = dynamic_cast<VST::CVSTPluginPropertyValue&>(*value);
    // The id belongs to "Shell B", the second item, so the choice in the menu reached the value
    // and was not replaced by the first plug-in.
    EXPECT_EQ(vst.GetPluginID(), 0x42424242);
    EXPECT_NE(vst.GetPlugin(), nullptr);
    EXPECT_TRUE(Orrin::GUI::TakeRecordedMessageBoxes().empty());
}

TEST_F(PluginFileLoaderTest, IteratorStartsAgainAtEachFirst)
{
    CTestBundle shell("Shell");
    ASSERT_TRUE(shell.IsValid());
    VST::CVSTPluginIterator iterator(BundlePath("Shell").c_str());
    // The second round would come out empty or short if First went on from where the last round
    // ended.
    for (int round = 0; round < 2; ++round)
    {
        std::vector<std::string> names;
        for (iterator.First(); !iterator.IsEnd(); iterator.Next())
            names.emplace_back(iterator.GetItem().GetName());
        EXPECT_EQ(names, (std::vector<std::string>{"Shell A", "Shell B"})) << round;
    }
    // Each start closed the instance before: only the last one is open.
    EXPECT_EQ(shell.Control().instancesAlive, 1);
    // SetEnd is what closes that instance, without waiting for the iterator's destructor.
    iterator.SetEnd();
    EXPECT_EQ(shell.Control().instancesAlive, 0);
}

TEST_F(PluginFileLoaderTest, CancelledChoiceGivesNothingWithoutABox)
{
    CTestBundle shell("Shell");
    ASSERT_TRUE(shell.IsValid());
    Answer(nullptr, false);
    std::unique_ptr<IDynamicPropertyValue> value(MakeLoader(kVSTLoader)->Load(BundlePath("Shell").c_str()));
    EXPECT_EQ(value, nullptr);
    // The dialog did appear with both plug-ins, so the null value comes from cancelling and not
    // from a file that failed to load.
    EXPECT_EQ(m_shown.items, 2);
    EXPECT_TRUE(Orrin::GUI::TakeRecordedMessageBoxes().empty());
}

TEST_F(PluginFileLoaderTest, OnePluginOpensNoDialog)
{
    // No responder is queued: a dialog would end aborted, as a cancel.
    std::unique_ptr<IDynamicPropertyValue> value(MakeLoader(kVSTLoader)->Load(BundlePath("Gain").c_str()));
    // An unexpected dialog would therefore show up here as a null value.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(dynamic_cast<VST::CVSTPluginPropertyValue&>(*value).GetPluginName(), Orrin::Core::CCharString("Gain"));
    EXPECT_TRUE(Orrin::GUI::TakeRecordedMessageBoxes().empty());
}

TEST_F(PluginFileLoaderTest, UnloadableFilesShowTheLoadError)
{
    // Three ways to fail: a bundle without an entry point, a path that does not exist and a VST3
    // bundle without a factory. The message names the file by its last path part without the
    // extension, so "/nowhere/Missing Plug.vst" is reported as "Missing Plug".
    const struct
    {
        const char* loader;
        std::string path;
        const char* text;
    } cases[] = {
        {kVSTLoader, BundlePath("NoEntry"),
         "Could not load \"NoEntry\"\n\nPlease check that this is a compatible 64-bit Intel VST plug-in."},
        {kVSTLoader, "/nowhere/Missing Plug.vst",
         "Could not load \"Missing Plug\"\n\nPlease check that this is a compatible 64-bit Intel VST plug-in."},
        {kVST3Loader, PluginFilesTesting::kVST3Bundles + "/NoFactory.vst3",
         "Could not load \"NoFactory\"\n\nPlease check that this is a compatible 64-bit Intel VST3 plug-in."},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<IDynamicPropertyValue> value(MakeLoader(c.loader)->Load(c.path.c_str()));
        EXPECT_EQ(value, nullptr) << c.path;
        // Taken once per case, so the count of one box refers to this file alone.
        const auto boxes = Orrin::GUI::TakeRecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.path;
        EXPECT_EQ(boxes[0].kind, Orrin::GUI::EMessageBoxKind::kError);
        EXPECT_EQ(boxes[0].title, "Error Loading the Plug-In");
        EXPECT_EQ(boxes[0].text, c.text);
    }
}

TEST_F(PluginFileLoaderTest, NegativeShellIDMakesNoValue)
{
    // The Gain bundle loads in another test, so the missing value here is due to the id of -1.
    const VST::CVSTPluginPropertyValueFactory factory("x", BundlePath("Gain").c_str(), -1);
    EXPECT_EQ(factory.CreateValue(), nullptr);
    // The clone carries both the name and the negative id, and so makes no value either.
    std::unique_ptr<Orrin::Audio::PluginHost::IAudioPluginPropertyValueFactory> clone(factory.Clone());
    EXPECT_STREQ(clone->GetName(), "x");
    EXPECT_EQ(clone->CreateValue(), nullptr);
}

// Opens the Kit module itself to reach its control block. Loading the same file again in one
// process yields the same image, so what a test sets here is what the loader under test meets.
class VST3FileLoaderTest : public PluginFileLoaderTest
{
protected:
    void SetUp() override
    {
        PluginFileLoaderTest::SetUp();
        m_module = ::dlopen((m_kit + "/Contents/MacOS/Kit").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << ::dlerror();
        auto control = reinterpret_cast<VST3TestModule::ControlProc>(::dlsym(m_module, "VST3TestModuleControl"));
        ASSERT_NE(control, nullptr);
        m_control = control();
        // The block belongs to the module, not to the fixture, so settings from an earlier test
        // could still be there if the module stayed loaded.
        m_control->Reset();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when the module may not have been opened.
        if (m_module)
            ::dlclose(m_module);
        PluginFileLoaderTest::TearDown();
    }

    const std::string m_kit = PluginFilesTesting::kVST3Bundles + "/Kit.vst3";
    void* m_module = nullptr;
    VST3TestModule::CControl* m_control = nullptr;
};

TEST_F(VST3FileLoaderTest, BundleOfTwoAudioClassesLetsTheUserChoose)
{
    // Class 0 keeps its default, "Kit Effect". Class 1 is a controller and is left out of the
    // choice because of its category, so three classes give a menu of two.
    m_control->classCount = 3;
    m_control->SetClass(1, 9, "Component Controller Class", "Controller", "", VST3TestModule::kControllerClass);
    m_control->SetClass(2, 2, "Audio Module Class", "Second", "Fx", VST3TestModule::kComponentClass);
    Answer("Second", true);
    std::unique_ptr<IDynamicPropertyValue> value(MakeLoader(kVST3Loader)->Load(m_kit.c_str()));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(m_shown.title, "VST3 Plug-In Shell - Select");
    EXPECT_EQ(LastMenu(), (std::vector<std::string>{"Kit Effect", "Second"}));
    OrrinVST3::TUID second;
    // The id expected for "Second" has the value 2 in each byte. Comparing ids shows that the
    // chosen class, and not just its title, was passed on.
    std::memset(second, 2, sizeof(second));
    EXPECT_EQ(dynamic_cast<VST3::CVST3PluginPropertyValue&>(*value).GetPluginID(), VST3::FUID(second));
}

TEST_F(VST3FileLoaderTest, OneAudioClassLoadsWithoutDialog)
{
    std::unique_ptr<IDynamicPropertyValue> value(MakeLoader(kVST3Loader)->Load(m_kit.c_str()));
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(dynamic_cast<VST3::CVST3PluginPropertyValue&>(*value).GetPluginName(), "Kit Effect");

    // The iterator's own factory is refilled at each move; clones keep theirs.
    VST3::CVST3PluginIterator iterator(m_kit.c_str());
    iterator.First();
    ASSERT_FALSE(iterator.IsEnd());
    // GetItem returns a reference to the factory inside the iterator, whose content the next move
    // replaces; a caller that wants to keep an item must clone it before calling Next.
    std::unique_ptr<Orrin::Audio::PluginHost::IAudioPluginPropertyValueFactory> kept(iterator.GetItem().Clone());
    iterator.Next();
    // The bundle offers one audio class by default, so a single step reaches the end.
    EXPECT_TRUE(iterator.IsEnd());
    EXPECT_STREQ(kept->GetName(), "Kit Effect");
}

} // namespace
