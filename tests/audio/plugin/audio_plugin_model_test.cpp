#include "audio/plugin/audio_plugin_model.h"

#include <gtest/gtest.h>

#include "core/serialization/mem_data_object.h"
#include "tests/audio/plugin/internals_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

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
    model.SetEnabled(false);
    EXPECT_TRUE(model.IsEnabled());

    Serialization::CMemDataObject data;
    EXPECT_TRUE(model.SaveModelState(data));
    EXPECT_TRUE(model.Serialize(data));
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
    model.Connect(nullptr);
    model.GetModelFilePath(path);
    EXPECT_STREQ("", path.GetString());
    EXPECT_EQ(nullptr, model.GetConnections().GetFilePaths());
}

} // namespace
} // namespace Orrin::Audio::Plugin
