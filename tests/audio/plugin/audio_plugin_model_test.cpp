/*
 * Tests how a plugin instance finds, loads and releases its model files and how their state is
 * kept. Connect takes a record whose file paths name three files: one model is built for each
 * instance, while the shared and the global model are held in common by the instances. The first
 * tests work without files and check the empty results; the fixture tests write small XML models
 * to a temporary folder and change parameters on the model's own thread. Global state goes to a
 * file in the preferences folder, while an instance's state passes through SaveModelState and
 * LoadModelState.
 */
#include "audio/plugin/audio_plugin_model.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <stdlib.h>

#include <gtest/gtest.h>

#include "audio/plugin/global_model_auto_load_save_utility.h"
#include "core/runtime/type_info.h"
#include "core/serialization/empty_data_object.h"
#include "core/serialization/mem_data_object.h"
#include "core/serialization/xml_data_object.h"
#include "datamodel/objects/capture_object.h"
#include "skin/skin_model.h"
#include "tests/audio/plugin/internals_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

// Names files that do not exist, so that the handling of paths can be checked without a model
// being loaded.
class CPathsWithoutFiles : public CAudioPluginFilePathsBase
{
public:
    CPathsWithoutFiles()
    {
        m_modelFile.Set("/nonexistent/Model/model.model");
        m_sharedModelFile.Set("/nonexistent/Model/shared.model");
        m_globalModelFile.Set("/nonexistent/Model/global.model");
    }
};

TEST(CAudioPluginModelTest, WithoutDataPathsNoModelIsLoadedAndTheStateIsEmpty)
{
    CAudioPluginModel model;
    CGUIConnections record;
    model.Connect(&record);
    // Starts as "x" to show that a missing path is written as an empty string, not left untouched.
    Core::CCharString path("x");
    model.GetModelFilePath(path);
    EXPECT_STREQ("", path.GetString());
    model.GetSharedModelFilePath(path);
    EXPECT_STREQ("", path.GetString());
    model.GetGlobalModelFilePath(path);
    EXPECT_STREQ("", path.GetString());
    EXPECT_EQ(nullptr, model.GetModel());
    EXPECT_EQ(nullptr, model.GetSharedModel());
    EXPECT_EQ(nullptr, model.GetGlobalModel());
    EXPECT_TRUE(model.IsEnabled());
    // Without a model there is nothing to disable, so the call has no effect and IsEnabled stays
    // true.
    model.SetEnabled(false);
    EXPECT_TRUE(model.IsEnabled());

    // Having no model is not an error: saving succeeds without writing a "model" value, and
    // loading from that same data succeeds as well.
    Serialization::CMemDataObject data;
    EXPECT_TRUE(model.SaveModelState(data));
    EXPECT_TRUE(model.Serialize(data));
    EXPECT_FALSE(data.HasValue("model"));
    EXPECT_TRUE(model.LoadModelState(data));
    EXPECT_TRUE(model.DeSerialize(data));
}

TEST(CAudioPluginModelTest, PathsComeFromTheConnectedDataPathsAndGoWithThem)
{
    CPathsWithoutFiles paths;
    CGUIConnections record;
    record.filePaths = &paths;
    CAudioPluginModel model;
    model.Connect(&record);
    // A second connection with the same record has to leave the same paths in place.
    model.Connect(&record);
    Core::CCharString path;
    model.GetModelFilePath(path);
    EXPECT_STREQ("/nonexistent/Model/model.model", path.GetString());
    model.GetSharedModelFilePath(path);
    EXPECT_STREQ("/nonexistent/Model/shared.model", path.GetString());
    model.GetGlobalModelFilePath(path);
    EXPECT_STREQ("/nonexistent/Model/global.model", path.GetString());
    // Missing files: no models.
    EXPECT_EQ(nullptr, model.GetModel());
    EXPECT_EQ(nullptr, model.GetGlobalModel());

    model.UnloadModels();
    // A null record withdraws the connection: the paths read empty again and no file paths remain.
    model.Connect(nullptr);
    model.GetModelFilePath(path);
    EXPECT_STREQ("", path.GetString());
    EXPECT_EQ(nullptr, model.GetConnections().GetFilePaths());
}

} // namespace
} // namespace Orrin::Audio::Plugin

namespace Orrin::Audio::Plugin {
namespace {

// Model files in a temporary data folder, preferences beside them.
class CTemporaryPaths : public CAudioPluginFilePathsBase
{
public:
    CTemporaryPaths()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable array and not a
        // literal. Each object gets a folder of its own, which keeps tests that run at the same
        // time apart.
        char folder[] = "/tmp/plugin_model_test.XXXXXX";
        m_root = ::mkdtemp(folder);
        // Only the Model folder is made here. The Preferences folder does not exist yet when the
        // global state is first saved.
        std::filesystem::create_directories(m_root + "/Model");
        m_modelFile.Set((m_root + "/Model/model.model").c_str());
        m_sharedModelFile.Set((m_root + "/Model/shared.model").c_str());
        m_globalModelFile.Set((m_root + "/Model/global.model").c_str());
        m_preferencesFolder.Set((m_root + "/Preferences/").c_str());
    }
    // Removes the saved preferences too. In the fixture this runs after the test body has ended,
    // so the models declared there are already gone.
    ~CTemporaryPaths() override { std::filesystem::remove_all(m_root); }

    void Write(const char* file, const char* text) const
    {
        // Opening the stream empties an existing file, so a second Write replaces the text. The
        // temporary stream closes at the end of the statement, before a later Connect reads the
        // file.
        std::ofstream(m_root + "/Model/" + file) << text;
    }
    std::string Path(const std::string& relative) const { return m_root + "/" + relative; }
    std::string Read(const std::string& relative) const
    {
        // A file that cannot be opened yields an empty string.
        std::ifstream in(m_root + "/" + relative);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_root;
};

class CCountingListener : public Core::INotify
{
public:
    void Notify() override { ++count; }
    // Atomic, because a change made on a model's thread can notify from there while the test reads
    // the count.
    std::atomic<int> count{0};
};

// Sets a parameter of a model on the model's own thread.
void SetOnModelThread(AppEngine::ISkinModel& model, const char* id, double value)
{
    struct CSet : Core::ICommand
    {
        AppEngine::ISkinModel* model;
        const char* id;
        double value;
        void Execute() override
        {
            Runtime::IDynamicObject* object = model->GetAllObjects()->Find(id);
            // A failed ASSERT returns from Execute only: the test counts as failed, but its body
            // runs on.
            ASSERT_NE(object, nullptr) << id;
            // The member comes back as an untyped pointer, so the cast has to name the same
            // interface as the GUID in the request.
            auto* param = static_cast<DataModel::ICaptureParam*>(
                const_cast<void*>(object->GetConstMember(Runtime::GetInterfaceGUID<DataModel::ICaptureParam>())));
            ASSERT_NE(param, nullptr) << id;
            param->SetValue(value);
        }
    } command;
    command.model = &model;
    command.id = id;
    command.value = value;
    // The command lives on this stack frame and the callers check the effect right away, so both
    // count on Execute having finished when Invoke returns.
    model.GetThreadInvoker()->Invoke(&command, false);
}

// Returns -1 when the object is missing or has no such interface. The tests expect values of 0 and
// above, so a failed lookup cannot pass for a right answer.
double ValueOf(AppEngine::ISkinModel& model, const char* id)
{
    Runtime::IDynamicObject* object = model.GetAllObjects()->Find(id);
    if (!object)
        return -1;
    auto* param = static_cast<const DataModel::IConstCaptureParam*>(
        object->GetConstMember(Runtime::GetInterfaceGUID<DataModel::IConstCaptureParam>()));
    return param ? param->GetValue() : -1;
}

class CAudioPluginModelFilesTest : public testing::Test
{
protected:
    CAudioPluginModelFilesTest()
    {
        // The required object shared.s is the parameter s of the model whose id is "shared", so
        // the instance model depends on the shared one.
        paths.Write("model.model", "<MODEL><PARAM id='i' max='10' persistent='true'/>"
                                  "<REQUIRED_OBJECTS object_ids='shared.s'/></MODEL>");
        paths.Write("shared.model", "<MODEL id='shared'><PARAM id='s' max='10' persistent='true' exposed='1'/></MODEL>");
        paths.Write("global.model", "<MODEL><PARAM id='g' max='10' persistent='true' exposed='1'/></MODEL>");
        record.filePaths = &paths;
    }

    CTemporaryPaths paths;
    CGUIConnections record;
};

TEST_F(CAudioPluginModelFilesTest, InstancesShareTheSharedAndGlobalModels)
{
    auto first = std::make_unique<CAudioPluginModel>();
    CAudioPluginModel second;
    first->Connect(&record);
    second.Connect(&record);
    ASSERT_NE(first->GetModel(), nullptr);
    ASSERT_NE(first->GetSharedModel(), nullptr);
    ASSERT_NE(first->GetGlobalModel(), nullptr);
    // Each instance has a model of its own, but both get the very same shared and global objects.
    EXPECT_NE(first->GetModel(), second.GetModel());
    EXPECT_EQ(first->GetSharedModel(), second.GetSharedModel());
    EXPECT_EQ(first->GetGlobalModel(), second.GetGlobalModel());

    CCountingListener data;
    first->GetDataChangedEventProvider().AddListener(&data);
    SetOnModelThread(*first->GetGlobalModel(), "g", 7);
    // The global state is kept in the preferences and not with the instance, so changing it must
    // not report changed data. The shared parameter set further down does report it.
    EXPECT_EQ(data.count, 0);
    // The global state is kept under the model file's name.
    {
        // The root name starts as "Other", so the "Global" read below can only have come from the
        // file.
        Serialization::CXmlDataObject state("Other");
        ASSERT_TRUE(state.LoadFromFile(paths.Path("Preferences/global.model.xml").c_str()));
        EXPECT_STREQ(state.GetRootName(), "Global");
        struct CAccept : Serialization::IDeSerialize
        {
            // Accepts whatever it is given, so that the result of ReadObject tells whether the
            // entry "global.model" is there, not whether its content fits.
            bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
        } accept;
        EXPECT_TRUE(state.ReadObject("global.model", accept));
    }
    SetOnModelThread(*first->GetSharedModel(), "s", 3);
    // At least one notification is required; the test leaves open how many a single change may
    // cause.
    EXPECT_GE(data.count, 1);
    first->GetDataChangedEventProvider().RemoveListener(&data);

    // The shared models outlive the first instance for the second.
    first->UnloadModels();
    first->Connect(nullptr);
    first.reset();
    ASSERT_NE(second.GetGlobalModel(), nullptr);
    // Goes through the second instance after the first is gone, and makes 4 the last global value
    // in place of the earlier 7.
    SetOnModelThread(*second.GetGlobalModel(), "g", 4);

    // A new instance after both released reads the global state back.
    second.UnloadModels();
    second.Connect(nullptr);
    CAudioPluginModel third;
    third.Connect(&record);
    ASSERT_NE(third.GetGlobalModel(), nullptr);
    const std::string saved = paths.Read("Preferences/global.model.xml");
    // Looks for the digit 4 in the saved text, the value set last through the second instance.
    EXPECT_NE(saved.find("4"), std::string::npos) << saved;
}

TEST_F(CAudioPluginModelFilesTest, ASecondConnectRebuildsOnlyTheInstanceModel)
{
    CAudioPluginModel model;
    model.Connect(&record);
    ASSERT_NE(model.GetModel(), nullptr);
    ASSERT_NE(model.GetSharedModel(), nullptr);
    ASSERT_NE(model.GetGlobalModel(), nullptr);
    // These two pointers are kept to compare them after the next Connect. The instance model is
    // fetched anew each time, because that call replaces it.
    AppEngine::ISkinModel* shared = model.GetSharedModel();
    AppEngine::ISkinModel* global = model.GetGlobalModel();
    SetOnModelThread(*model.GetModel(), "i", 6);
    SetOnModelThread(*shared, "s", 3);
    SetOnModelThread(*global, "g", 4);

    model.Connect(&record);
    ASSERT_NE(model.GetModel(), nullptr);
    EXPECT_EQ(model.GetSharedModel(), shared);
    EXPECT_EQ(model.GetGlobalModel(), global);
    // The new instance model starts from its file, so the 6 is gone and the parameter is back at
    // 0. The shared 3 and the global 4 stay, as those models were not rebuilt.
    EXPECT_EQ(ValueOf(*model.GetModel(), "i"), 0);
    EXPECT_EQ(ValueOf(*shared, "s"), 3);
    EXPECT_EQ(ValueOf(*global, "g"), 4);
    // The rebuilt instance model sees the shared objects again.
    EXPECT_EQ(model.GetModel()->GetAllObjects()->Find("shared.s"), shared->GetAllObjects()->Find("s"));
}

TEST_F(CAudioPluginModelFilesTest, AModelFileWithErrorsLeavesNoModel)
{
    // Two kinds of broken XML: this text ends inside a tag, and the next one closes MODEL while
    // UNCLOSED is still open.
    paths.Write("model.model", "<MODEL><PARAM id='i'");
    paths.Write("shared.model", "<MODEL><UNCLOSED></MODEL>");
    CAudioPluginModel model;
    model.Connect(&record);
    EXPECT_EQ(model.GetModel(), nullptr);
    EXPECT_EQ(model.GetSharedModel(), nullptr);
    EXPECT_TRUE(model.IsEnabled());
    // Mended, the next connection reads the file again.
    paths.Write("shared.model", "<MODEL/>");
    // Only the shared file was mended, so only that model is checked. A failed load must not be
    // remembered, or this connection would still give null.
    model.Connect(&record);
    EXPECT_NE(model.GetSharedModel(), nullptr);
}

TEST(CGlobalModelStateFileTest, NamesThatLeaveTheFolderFallBackToTheModelFile)
{
    struct SCase
    {
        const char* name;
        const char* expected;
    };
    // A usable name just gets ".xml" added. An empty or null name, or one with a slash, a
    // backslash or two dots in a row, gives way to the model file's name, so "a/b" becomes
    // "global.model.xml". The two dots count wherever they stand, as in "x..y".
    for (const SCase& c : {SCase{"Settings", "Settings.xml"}, SCase{"", "global.model.xml"},
                           SCase{nullptr, "global.model.xml"}, SCase{"../evil", "global.model.xml"},
                           SCase{"a/b", "global.model.xml"}, SCase{"a\\b", "global.model.xml"},
                           SCase{"x..y", "global.model.xml"}})
        EXPECT_STREQ(CGlobalModelAutoLoadSaveUtility::MakeFileName(c.name, "/data/Model/global.model").GetString(),
                     c.expected)
            << (c.name ? c.name : "null");
}

} // namespace
} // namespace Orrin::Audio::Plugin

namespace Orrin::Audio::Plugin {
namespace {

TEST_F(CAudioPluginModelFilesTest, AStateWithoutTheModelsObjectIsEmptyUnlessPartial)
{
    CAudioPluginModel model;
    model.Connect(&record);
    ASSERT_NE(model.GetModel(), nullptr);
    SetOnModelThread(*model.GetModel(), "i", 6);
    Serialization::CMemDataObject saved;
    EXPECT_TRUE(model.SaveModelState(saved));

    // Looks the parameter up again on each call, so the check does not depend on a load keeping
    // the same object.
    auto value = [&] {
        return static_cast<const DataModel::IConstCaptureParam*>(
                   model.GetModel()->GetAllObjects()->Find("i")->GetConstMember(
                       Runtime::GetInterfaceGUID<DataModel::IConstCaptureParam>()))
            ->GetValue();
    };
    // The flag marks the data as partial. What partial data leaves out keeps its value, so the 6
    // stays.
    Serialization::CEmptyDataObject partial(true);
    EXPECT_TRUE(model.LoadModelState(partial));
    EXPECT_EQ(value(), 6);
    // Data that counts as complete but lacks the model's object means an empty state, so the
    // parameter falls back to 0. The saved state then brings the 6 back.
    Serialization::CEmptyDataObject complete(false);
    EXPECT_TRUE(model.LoadModelState(complete));
    EXPECT_EQ(value(), 0);
    EXPECT_TRUE(model.LoadModelState(saved));
    EXPECT_EQ(value(), 6);
}

} // namespace
} // namespace Orrin::Audio::Plugin
