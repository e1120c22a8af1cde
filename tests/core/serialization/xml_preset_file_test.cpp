/*
 * Checks the name a preset derives from its path and the way it passes loads on to its owner. A
 * recording loader acts as that owner: once SetOwner has been called, each Load arrives there as
 * one recorded call, which the assertions then read back.
 */
#include "core/serialization/xml_preset_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Orrin::Audio::Plugin::CXMLPresetFile;
using Orrin::Audio::Plugin::IPreset;
using Orrin::Audio::Plugin::IPresetFileLoader;

namespace {

// Records the loads handed to the plug-in.
class CLoaderDouble : public IPresetFileLoader
{
public:
    struct SCall
    {
        std::string path;
        std::string context;
        int32_t index;
    };
    std::vector<SCall> calls;
    bool result = true;

    bool LoadPresetFile(const char* path, const char* contextName, int32_t presetIndex) override
    {
        // A null context is stored as the text <null>, because building a std::string from a null
        // pointer is undefined behaviour.
        calls.push_back({path, contextName ? contextName : "<null>", presetIndex});
        return result;
    }
};

} // namespace

TEST(XMLPresetFileTest, NameIsTheFileNameWithoutExtension)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    // Only the last dot cuts, so archive.tar.preset keeps archive.tar, and a trailing slash is
    // ignored.
    const Case cases[] = {
        {"dir/My Preset.preset", "My Preset"},
        {"dir/archive.tar.preset", "archive.tar"},
        {"dir/NoExtension", "NoExtension"},
        {"presets/Folder/", "Folder"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        CXMLPresetFile preset;
        preset.SetFile(2, c.path);
        EXPECT_STREQ(preset.GetName(), c.name) << c.path;
        EXPECT_STREQ(preset.GetPath(), c.path);
    }
    const CXMLPresetFile fresh;
    EXPECT_STREQ(fresh.GetName(), "");
    EXPECT_STREQ(fresh.GetPath(), "");
    EXPECT_EQ(fresh.GetIndex(), -1);
}

TEST(XMLPresetFileTest, LoadGoesThroughTheOwnerWithPathContextAndIndex)
{
    CLoaderDouble loader;
    CXMLPresetFile preset;
    EXPECT_FALSE(preset.Load()); // no owner yet
    preset.SetOwner(&loader);
    preset.SetFile(-1, "user/Lead.preset");
    IPreset& asPreset = preset;
    EXPECT_TRUE(asPreset.Load());
    EXPECT_TRUE(asPreset.Load("Compare"));
    loader.result = false;
    EXPECT_FALSE(asPreset.Load());

    // Four Load calls leave three records: the one without an owner never reached the loader,
    // while the one that returned false did. ASSERT stops the test before the indexing below could
    // run past the vector.
    ASSERT_EQ(loader.calls.size(), 3u);
    EXPECT_EQ(loader.calls[0].path, "user/Lead.preset");
    EXPECT_EQ(loader.calls[0].context, "<null>");
    EXPECT_EQ(loader.calls[0].index, -1);
    EXPECT_EQ(loader.calls[1].context, "Compare");
}
