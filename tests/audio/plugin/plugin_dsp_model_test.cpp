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
#include "datamodel/objects/capture_param.h"
#include "skin/skin_model.h"
#include "skin/skin_model_exposure.h"

namespace Orrin::Audio::Plugin {
namespace {

using DataModel::Objects::CCaptureParam;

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
    DSP::CProcessInfo processInfo(2, 3);
    record.processInfo = &processInfo;

    Containers::CNamedAttributes defines;
    SetPluginModelDefines(record, defines);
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
    source.Expose("a", nullptr);

    EXPECT_TRUE(AddExposedObjects(target, source, nullptr));
    EXPECT_EQ(target.GetAllObjects()->Find("shared.a"), source.GetAllObjects()->Find("a"));
    EXPECT_EQ(target.GetAllObjects()->Find("shared.b"), nullptr);
    // A second add meets taken names.
    EXPECT_FALSE(AddExposedObjects(target, source, nullptr));

    AppEngine::CSkinModel importer{nullptr, nullptr, nullptr, &log};
    AppEngine::CSkinModelExposure exclude(true);
    exclude.AddPattern("shared.a");
    EXPECT_TRUE(ImportModelObjects(importer, source, nullptr, &exclude));
    EXPECT_EQ(importer.GetAllObjects()->Find("shared.a"), nullptr);
    EXPECT_EQ(importer.GetAllObjects()->Find("shared.b"), source.GetAllObjects()->Find("b"));
    importer.GetAllObjects()->Clear();
    target.GetAllObjects()->Clear();
}

} // namespace
} // namespace Orrin::Audio::Plugin

namespace Orrin::Audio::Plugin {
namespace {

TEST(PluginDspModelBuildTest, AFileNamingNoStandardObjectGetsNone)
{
    char folder[] = "/tmp/plugin_dsp_model_test.XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/model.model";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("<MODEL><PARAM id='own' max='1'/></MODEL>", file);
    std::fclose(file);

    CGUIConnections record;
    Core::TValue<double> sampleRate{48000.0};
    record.sampleRate = &sampleRate;
    CoreUtilities::CMemMessageLog log;
    AppEngine::CSkinModel model{nullptr, nullptr, nullptr, &log};
    EXPECT_TRUE(BuildPluginDspModel(path.c_str(), model, record, &log, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(model.GetAllObjects()->Find("dsp.sample_rate"), nullptr);
    EXPECT_EQ(log.GetCountOfType(Core::IMessageLog::kError), 0u);
    model.Clear();
    std::remove(path.c_str());
    ::rmdir(folder);
}

} // namespace
} // namespace Orrin::Audio::Plugin
