#include "product/player/player_definition.h"

#include <memory>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/named_attributes.h"
#include "core/files/mem_message_log.h"
#include "core/serialization/xml_data_object.h"
#include "core/system/message_box.h"
#include "product/player/korvane_dummy_action.h"
#include "product/player/korvane_player.h"
#include "product/player/package_key.h"
#include "tests/product/player/player_test_support.h"
#include "tests/product/player/unreadable_file.h"

namespace PluginsFilters {
namespace {

using Orrin::AppEngine::IAppModelConnect;
using Orrin::AppEngine::ICustomAction;
using Orrin::AppEngine::ICustomActionFactory;
using Orrin::GUI::TakeRecordedMessageBoxes;
using Testing::CPlayerPackageTest;
using Testing::CScopedUnreadableFile;

// A skin model that keeps what it is given.
class CRecordingAppModel : public Orrin::AppEngine::ICustomAppModel
{
public:
    struct SFactory
    {
        std::string type;
        ICustomActionFactory* factory;
        bool owned;
    };

    // Deletes just the factories handed over as owned, so the model keeps the ownership contract
    // of the interface it implements.
    ~CRecordingAppModel() override
    {
        for (const SFactory& entry : factories)
            if (entry.owned)
                delete entry.factory;
    }

    bool AddCustomActionFactory(const char* type, ICustomActionFactory* factory, bool owned) override
    {
        factories.push_back({type, factory, owned});
        return true;
    }
    // Repeated names are kept and the order is preserved, so a comparison with a list also catches
    // a variable set twice.
    void SetVariable(const char* name, const char* value) override { variables.emplace_back(name, value); }

    std::vector<SFactory> factories;
    std::vector<std::pair<std::string, std::string>> variables;
};

// Answers null to everything and counts the requests, so a test can prove that an action did not
// even ask its model for anything.
class CNoModel : public IAppModelConnect
{
public:
    Orrin::Runtime::IDynamicObject* FindObject(const char*) override
    {
        ++calls;
        return nullptr;
    }
    Orrin::System::IThreadInvoker* GetThreadInvoker() override
    {
        ++calls;
        return nullptr;
    }
    Orrin::System::ITimerProvider* GetTimerProvider() override
    {
        ++calls;
        return nullptr;
    }
    int calls = 0;
};

class PlayerDefinitionTest : public CPlayerPackageTest
{
protected:
    // Drops the boxes an earlier test may have left in the shared record, which would spoil the
    // counts here.
    PlayerDefinitionTest() { TakeRecordedMessageBoxes(); }
};

TEST_F(PlayerDefinitionTest, ABadPackageIsReportedAtEveryCheck)
{
    // No package at all beside the module: the error stream names the file
    // that could not be read after the box's text.
    InitPlayerPackage(module.c_str());
    const std::string missing = "Load Plugin Error: cannot read \"" + DefaultScriptPath() +
                                "\": No such file or directory\n";
    // The package is loaded once but checked three times. Each check must show its own box and
    // print the reason again, so the failure has to outlast being reported.
    for (int call = 0; call < 3; ++call)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(CheckPlayerPackage());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Failed to load plug-in: detected corrupted plug-in data.\n" + missing);
        const auto boxes = TakeRecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << "call " << call;
        EXPECT_EQ(boxes[0].kind, Orrin::GUI::EMessageBoxKind::kInformation);
        EXPECT_EQ(boxes[0].text, "Failed to load plug-in: detected corrupted plug-in data.");
        EXPECT_EQ(boxes[0].title, "Load Plugin Error");
    }

    // A package whose default script changed after packing: its files read,
    // so the box says it all.
    Pack();
    EXPECT_TRUE(CheckPlayerPackage());
    EXPECT_TRUE(TakeRecordedMessageBoxes().empty());
    // Replaces the script behind the package's back; the package must then be loaded again for the
    // check to notice.
    std::ofstream(DefaultScriptPath(), std::ios::binary) << "// changed\n";
    InitPlayerPackage(module.c_str());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(CheckPlayerPackage());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to load plug-in: detected corrupted plug-in data.\n");
    EXPECT_EQ(TakeRecordedMessageBoxes().size(), 1u);

    // One the user may not read.
    Pack();
    {
        // The guard covers the loading alone. The check runs when the guard is gone and still
        // reports the missing permission, so the reason must have been kept from the time of
        // loading.
        const CScopedUnreadableFile unreadable(m_home.Path(),
                                               "X.component/Contents/Resources/X data/Resources/dsp-scripts/"
                                               "default.cxx");
        InitPlayerPackage(module.c_str());
    }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(CheckPlayerPackage());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Load Plugin Error: cannot read \"" + DefaultScriptPath() +
                                                            "\": Permission denied\n"),
              std::string::npos);
    TakeRecordedMessageBoxes();
}

TEST_F(PlayerDefinitionTest, TheCallbacksAnswerFromTheGlobalProject)
{
    // Has to be set before Pack, which writes the project into the package; the 30 expected below
    // comes back from there.
    project.config.defaultOutputDataRate = 30.0;
    Pack();
    EXPECT_STREQ(GetPlayerProject().metadata.packageInfo.GetName(), "Packaged");
    EXPECT_STREQ(GetPluginProductInfo()->GetName(), "Packaged Product");
    EXPECT_STREQ(GetPluginPackageInfo()->GetManufacturer(), "Maker");
    EXPECT_EQ(GetDefaultOutputDataRate(), 30.0);
    EXPECT_FALSE(HasExtraMonoConfiguration());

    // The caller owns the filter, hence the unique_ptr.
    std::unique_ptr<Orrin::Audio::DSP::IFilter> filter(CreatePluginFilter());
    auto* player = dynamic_cast<CKorvanePlayer*>(filter.get());
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->GetDefaultScriptPath(), DefaultScriptPath().c_str());
    // No skin GUI class yet: null, with the default skin or without it.
    EXPECT_EQ(CreatePluginGUI(), nullptr);

    // Without "default_output_data_rate" the project keeps 50.
    Orrin::Serialization::CXmlDataObject document("Root", Orrin::Serialization::CXmlDataObject::kAttributes);
    // SaveToString allocates the text, so it is copied and then freed with delete[].
    char* text = nullptr;
    ASSERT_TRUE(project.Serialize(document) && document.SaveToString(text));
    const std::string full(text);
    delete[] text;
    std::string without = full;
    const size_t start = without.find(" default_output_data_rate=\"");
    ASSERT_NE(start, std::string::npos) << full;
    // Cuts the attribute from its leading space to its closing quote. The inner find gives the
    // opening quote, the outer one the closing quote after it. Were the value written as "30",
    // these would lie 26 and 29 characters after start, and 29 + 1 = 30 characters would go.
    without.erase(start, without.find('"', without.find('"', start) + 1) + 1 - start);
    char key[kPackageKeyLength + 1] = {};
    // The altered text has to be enciphered with the key that belongs to this script and module,
    // or the package would count as corrupted.
    ASSERT_TRUE(BuildPackageKey(DefaultScriptPath().c_str(), module.c_str(), key));
    ASSERT_TRUE(EncipherToFile(without.data(), without.size(), key, GetProjectFilePath(dataFolder.c_str())));
    InitPlayerPackage(module.c_str());
    ASSERT_TRUE(CheckPlayerPackage());
    // The package loaded before had 30, so getting 50 also shows that no value of the old project
    // survives a new load.
    EXPECT_EQ(GetDefaultOutputDataRate(), 50.0);
}

TEST_F(PlayerDefinitionTest, TheOptionsAreThePlayers)
{
    Orrin::Audio::Plugin::CAudioPluginOptions options;
    // Each field starts with a value other than the one expected below, so an option that
    // GetPluginOptions leaves untouched makes the test fail.
    options.presetsSavingEnabled = false;
    options.undoHistorySize = 7;
    options.skinOptionsEnabled = true;
    options.factoryPresetsSubfolderMode = 0;
    options.cpuMeterEnabled = false;
    options.guiFlag1 = options.guiFlag2 = options.guiFlag3 = false;
    options.guiFlag4 = options.guiFlag5 = true;
    options.customPropertiesOnMainThread = options.midiPresetRequestsOnMainThread = true;
    options.selectableIOConfiguration = true;
    options.extra = "x";
    GetPluginOptions(options);
    EXPECT_TRUE(options.presetsSavingEnabled);
    EXPECT_EQ(options.undoHistorySize, 128);
    EXPECT_FALSE(options.skinOptionsEnabled);
    EXPECT_EQ(options.factoryPresetsSubfolderMode, 2);
    EXPECT_TRUE(options.cpuMeterEnabled);
    EXPECT_TRUE(options.guiFlag1);
    EXPECT_TRUE(options.guiFlag2);
    EXPECT_TRUE(options.guiFlag3);
    EXPECT_FALSE(options.guiFlag4);
    EXPECT_FALSE(options.guiFlag5);
    EXPECT_FALSE(options.customPropertiesOnMainThread);
    EXPECT_FALSE(options.midiPresetRequestsOnMainThread);
    EXPECT_FALSE(options.selectableIOConfiguration);
    EXPECT_EQ(options.extra, nullptr);
}

TEST_F(PlayerDefinitionTest, TheSkinModelGetsDummyActionsAndThePlayersVariables)
{
    Pack();
    CRecordingAppModel model;
    SetUpPlayerSkinModel(model, GetPlayerProject());

    ASSERT_EQ(model.factories.size(), 3u);
    const char* types[] = {"DisplayKorvaneMenu", "ExportKorvanePlugin", "GenerateKorvaneGUID"};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(model.factories[i].type, types[i]);
        // An owned factory is deleted by the model. Each type therefore needs an object of its
        // own, as a shared one would be deleted twice.
        EXPECT_TRUE(model.factories[i].owned);
        EXPECT_NE(dynamic_cast<CKorvaneDummyActionFactory*>(model.factories[i].factory), nullptr);
    }
    EXPECT_NE(model.factories[0].factory, model.factories[1].factory);

    // The comparison covers the order too. The counts are passed as text, and the data path is the
    // one value here that depends on where the package lies.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"SCRIPT_EDIT_MODE", "false"},      {"SCRIPT_PARAMS_COUNT", "48"},
        {"SCRIPT_OUT_PARAMS_COUNT", "32"},  {"SCRIPT_STRINGS_COUNT", "16"},
        {"SCRIPT_OUT_STRINGS_COUNT", "16"}, {"SCRIPT_DATA_PATH", scriptsFolder + "/default-data"},
    };
    EXPECT_EQ(model.variables, expected);

    // An action of the export type connects and runs without effect.
    Orrin::Containers::CNamedAttributes attributes;
    attributes.SetValue("type", "ExportKorvanePlugin");
    std::unique_ptr<ICustomAction> action(model.factories[1].factory->CreateAction(attributes));
    ASSERT_NE(action, nullptr);
    CNoModel connection;
    EXPECT_TRUE(action->Connect(connection));
    action->Execute();
    EXPECT_EQ(connection.calls, 0);
}

TEST_F(PlayerDefinitionTest, DummyActionsConnectAndDoNothing)
{
    CKorvaneDummyActionFactory factory;
    Orrin::CoreUtilities::CMemMessageLog log;
    // SetLog returns the log that was set before: first null, then the one just given. The log is
    // set once more so that the clone and the action below come from a factory that has one.
    EXPECT_EQ(factory.SetLog(&log), nullptr);
    EXPECT_EQ(factory.SetLog(nullptr), &log);
    factory.SetLog(&log);

    std::unique_ptr<ICustomActionFactory> clone(factory.Clone());
    ASSERT_NE(dynamic_cast<CKorvaneDummyActionFactory*>(clone.get()), nullptr);
    EXPECT_EQ(clone->SetLog(nullptr), nullptr) << "a clone has no log";

    Orrin::Containers::CNamedAttributes attributes;
    attributes.SetValue("type", "ExportKorvanePlugin");
    std::unique_ptr<ICustomAction> action(factory.CreateAction(attributes));
    ASSERT_NE(dynamic_cast<CKorvaneDummyAction*>(action.get()), nullptr);
    // The factory does not pass its log on. This call also gives the action the log, so the empty
    // log at the end covers its connecting, executing and disconnecting as well.
    EXPECT_EQ(action->SetLog(&log), nullptr) << "made without a log";
    CNoModel model;
    EXPECT_TRUE(action->Connect(model));
    action->Execute();
    action->Disconnect();
    EXPECT_EQ(action->GetEndEventProvider(), nullptr);
    EXPECT_EQ(model.calls, 0);
    EXPECT_EQ(log.GetCount(), 0u);
    // Attributes without a "type" still give an action, so the factory does not insist on one.
    std::unique_ptr<ICustomAction> other(factory.CreateAction(Orrin::Containers::CNamedAttributes()));
    EXPECT_NE(other, nullptr);
}

} // namespace
} // namespace PluginsFilters
