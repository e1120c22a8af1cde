/*
 * Checks how a plug-in's DSP skin model is filled from a connections record, from other models and
 * from a model file. Two tests call the helpers directly: one writes defines from the record, the
 * other shares objects between models under a prefixed id. The fixture tests write markup to a
 * temporary file, run BuildPluginDspModel on it and look the results up by id, which shows that a
 * standard or shared object needs to be named in the file to be created. Models that borrow
 * objects are emptied while the lending model still exists.
 */
#include "audio/plugin/plugin_dsp_model.h"

#include <cstdio>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "audio/dsp/process_info.h"
#include "audio/plugin/gui_connections.h"
#include "core/containers/named_attributes.h"
#include "core/containers/vector_adapters.h"
#include "core/events/value.h"
#include "core/files/mem_message_log.h"
#include "core/runtime/type_info.h"
#include "datamodel/objects/capture_param.h"
#include "skin/skin_model.h"
#include "skin/skin_model_exposure.h"

namespace Orrin::Audio::Plugin {
namespace {

using DataModel::Objects::CCaptureParam;

// Turns a null lookup into a marker text, so that the table in the test can list absent defines
// next to written ones and compare both as strings.
std::string Define(const Containers::CNamedAttributes& defines, const char* name)
{
    const char* value = defines.GetValue(name);
    return value ? value : "<absent>";
}

TEST(PluginModelDefinesTest, WrittenFromTheConnections)
{
    CGUIConnections record;
    record.SetFormatName("AU");
    CoreUtilities::TCollection<CCaptureParam, DataModel::ICaptureParam> inputs;
    inputs.Add(new CCaptureParam());
    inputs.Add(new CCaptureParam());
    record.inputParams = &inputs;
    // Two inputs and three outputs: the unequal numbers would show a swap of the two channel
    // counts below.
    DSP::CProcessInfo processInfo(2, 3);
    record.processInfo = &processInfo;

    Containers::CNamedAttributes defines;
    SetPluginModelDefines(record, defines);
    // A flag or count without a source is still written, as 0, while a name or path without one is
    // left out.
    const std::pair<const char*, const char*> expected[] = {
        {"PLUGIN_FORMAT", "AU"},
        {"PLUGIN_HAS_CPU_METER", "0"},
        {"PLUGIN_HAS_TRANSPORT_CONTROL", "0"},
        {"PLUGIN_HAS_AUDIO_IO_CONFIG", "0"},
        {"PLUGIN_AUDIO_INPUTS_COUNT", "2"},
        {"PLUGIN_AUDIO_OUTPUTS_COUNT", "3"},
        {"PLUGIN_INPUT_PARAMS_COUNT", "2"},
        {"PLUGIN_OUTPUT_STRINGS_COUNT", "0"},
        {"PLUGIN_OUTPUT_CUSTOM_PROPERTIES_COUNT", "0"},
        // Missing sources: not written.
        {"PLUGIN_NAME", "<absent>"},
        {"PLUGIN_DATA_PATH", "<absent>"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Define(defines, name), value) << name;
}

TEST(PluginDspModelSharingTest, ExposedOrAllObjectsUnderTheSourcesName)
{
    CoreUtilities::CMemMessageLog log;
    AppEngine::CSkinModel source{nullptr, nullptr, nullptr, &log};
    AppEngine::CSkinModel target{nullptr, nullptr, nullptr, &log};
    source.SetName("shared");
    source.AddParam("a", new CCaptureParam(), nullptr, 1);
    source.AddParam("b", new CCaptureParam(), nullptr, 1);
    // Just a is exposed, so the two ways of sharing below can be told apart by what happens to b.
    source.Expose("a", nullptr);

    EXPECT_TRUE(AddExposedObjects(target, source, nullptr));
    // Both lookups give the same pointer: the object is shared, not copied. Its new id is the
    // source's name, a dot and the old id, so a becomes shared.a.
    EXPECT_EQ(target.GetAllObjects()->Find("shared.a"), source.GetAllObjects()->Find("a"));
    EXPECT_EQ(target.GetAllObjects()->Find("shared.b"), nullptr);
    // A second add meets taken names.
    EXPECT_FALSE(AddExposedObjects(target, source, nullptr));

    AppEngine::CSkinModel importer{nullptr, nullptr, nullptr, &log};
    AppEngine::CSkinModelExposure exclude(true);
    // The pattern is held against the prefixed id. The import takes no notice of exposure:
    // shared.b arrives although b was not exposed, and shared.a is left out by the pattern alone.
    exclude.AddPattern("shared.a");
    EXPECT_TRUE(ImportModelObjects(importer, source, nullptr, &exclude));
    EXPECT_EQ(importer.GetAllObjects()->Find("shared.a"), nullptr);
    EXPECT_EQ(importer.GetAllObjects()->Find("shared.b"), source.GetAllObjects()->Find("b"));
    // The borrowers let go of the shared objects while source still holds them.
    importer.GetAllObjects()->Clear();
    target.GetAllObjects()->Clear();
}

} // namespace
} // namespace Orrin::Audio::Plugin

namespace Orrin::Audio::Plugin {
namespace {

// A model file in a temporary folder, removed with it.
class CModelFile
{
public:
    explicit CModelFile(const char* text)
    {
        // A writable array, because mkdtemp replaces the six X characters in place with the name
        // it picked.
        char folder[] = "/tmp/plugin_dsp_model_test.XXXXXX";
        if (::mkdtemp(folder))
            m_folder = folder;
        m_path = m_folder + "/model.model";
        if (FILE* file = std::fopen(m_path.c_str(), "w"))
        {
            std::fputs(text, file);
            std::fclose(file);
        }
    }
    ~CModelFile()
    {
        // The file goes first, since rmdir removes an empty folder and fails on any other.
        std::remove(m_path.c_str());
        ::rmdir(m_folder.c_str());
    }
    // The pointer is valid while this object lives, so a test keeps the file in a local across the
    // build.
    const char* GetPath() const { return m_path.c_str(); }

private:
    std::string m_folder;
    std::string m_path;
};

class PluginDspModelBuildTest : public testing::Test
{
protected:
    // The sample rate is the one source each test starts with; a test adds more to the record
    // before it calls Build.
    PluginDspModelBuildTest() { record.sampleRate = &sampleRate; }
    ~PluginDspModelBuildTest() override
    {
        // The built model goes first, as it may hold objects that belong to shared.
        model.Clear();
        shared.Clear();
    }

    bool Build(const CModelFile& file, AppEngine::ISkinModel* sharedModel = nullptr)
    {
        return BuildPluginDspModel(file.GetPath(), model, record, &log, nullptr, nullptr, sharedModel, nullptr,
                                   nullptr);
    }
    Runtime::IDynamicObject* Find(const char* id) { return model.GetAllObjects()->Find(id); }

    CGUIConnections record;
    Core::TValue<double> sampleRate{48000.0};
    Core::TValue<double> blockSize{256.0};
    CoreUtilities::CMemMessageLog log;
    AppEngine::CSkinModel model{nullptr, nullptr, nullptr, &log};
    AppEngine::CSkinModel shared{nullptr, nullptr, nullptr, &log};
};

TEST_F(PluginDspModelBuildTest, AFileNamingNoStandardObjectGetsNone)
{
    CModelFile file("<MODEL><PARAM id='own' max='1' persistent='true'/></MODEL>");
    EXPECT_TRUE(Build(file));
    EXPECT_NE(Find("own"), nullptr);
    // The record does have a sample rate, yet no object is made for it: a source alone is not
    // enough, the file has to name the id.
    EXPECT_EQ(Find("dsp.sample_rate"), nullptr);
    EXPECT_EQ(log.GetCountOfType(Core::IMessageLog::kError), 0u);
}

TEST_F(PluginDspModelBuildTest, StandardAndSharedObjectsNamedInTheFileAreCreated)
{
    // Available but not named in the file, so its absence below comes from the file and not from a
    // missing source.
    record.maxBlockSize = &blockSize;
    CoreUtilities::TCollection<CCaptureParam, DataModel::ICaptureParam> inputs;
    inputs.Add(new CCaptureParam());
    inputs.Add(new CCaptureParam());
    record.inputParams = &inputs;
    shared.SetName("shared");
    auto* exposed = new CCaptureParam();
    shared.AddParam("s", exposed, nullptr, 1);
    shared.AddParam("t", new CCaptureParam(), nullptr, 1);
    shared.Expose("s", nullptr);
    shared.Expose("t", nullptr);
    // Named by a link, by a list of required objects and by a define.
    CModelFile file("<MODEL><PARAM id='own' max='100000'/>"
                    "<PARAM id='count' max='10' persistent='true' default='$PLUGIN_INPUT_PARAMS_COUNT$'/>"
                    "<PARAM_LINK from='dsp.sample_rate' to='own'/>"
                    "<REQUIRED_OBJECTS object_ids='shared.s'/></MODEL>");
    EXPECT_TRUE(Build(file, &shared));
    EXPECT_EQ(log.GetCountOfType(Core::IMessageLog::kError), 0u);
    EXPECT_NE(Find("dsp.sample_rate"), nullptr);
    EXPECT_EQ(Find("dsp.max_block_size"), nullptr);
    EXPECT_EQ(Find("shared.s"), shared.GetAllObjects()->Find("s"));
    // Exposed by the shared model just like s, but nothing in the file refers to it.
    EXPECT_EQ(Find("shared.t"), nullptr);
    // The file sees the plug-in's defines.
    Runtime::IDynamicObject* count = Find("count");
    ASSERT_NE(count, nullptr);
    // The define in the default text is replaced by 2, the number of parameters in inputs, so the
    // parameter starts at 2, well below its max of 10.
    EXPECT_EQ(static_cast<const DataModel::IConstCaptureParam*>(
                  count->GetConstMember(Runtime::GetInterfaceGUID<DataModel::IConstCaptureParam>()))
                  ->GetValue(),
              2);
}

TEST_F(PluginDspModelBuildTest, AFailedDeclarationPassBuildsNothing)
{
    // The required object comes before the action of an unknown type, so a build that created
    // objects while reading would leave dsp.sample_rate behind.
    CModelFile file("<MODEL><REQUIRED_OBJECTS object_ids='dsp.sample_rate'/><ACTION id='a' type='NoSuchType'/></MODEL>");
    EXPECT_FALSE(Build(file));
    EXPECT_EQ(Find("dsp.sample_rate"), nullptr);
}

} // namespace
} // namespace Orrin::Audio::Plugin
