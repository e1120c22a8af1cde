#include "skin/skin_model_factory.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/containers/named_attributes.h"
#include "core/files/mem_message_log.h"
#include "skin/skin_model_exposure.h"

namespace Orrin::AppEngine {
namespace {

using Containers::CNamedAttributes;
using CoreUtilities::CMemMessageLog;
namespace Objects = DataModel::Objects;

class SkinModelFactoryReaders : public ::testing::Test
{
protected:
    CMemMessageLog log;
    CSkinModelFactory factory{&log, nullptr, nullptr, nullptr};
    CNamedAttributes attributes;
};

TEST_F(SkinModelFactoryReaders, ValueFormatSetsFormatOrWarnsAndKeepsIt)
{
    struct Case
    {
        const char* value;
        const char* expected;
        bool warns;
    };
    const Case cases[] = {
        {".3", "%.3f", false}, {"", "%.1f", false},   {"+8.2", "%+8.2f", false},
        {".2x", "%.4f", true}, {"1.2.3", "%.4f", true}, {"99999", "%.4f", true},
    };
    for (const Case& c : cases)
    {
        Objects::CParamValueToText converter("%.4f");
        log.Clear();
        attributes.SetValue("x_value_format", c.value);
        EXPECT_TRUE(factory.ReadValueFormatAttributes(converter, attributes, "x_")) << c.value;
        EXPECT_STREQ(c.expected, converter.GetFormat()) << c.value;
        ASSERT_EQ(c.warns ? 1u : 0u, log.GetCount()) << c.value;
        if (c.warns)
        {
            EXPECT_EQ(Core::IMessageLog::kWarning, log.GetMessage(0).type);
            EXPECT_EQ(", '" + std::string(c.value) + "' : Invalid value format. Using default.",
                      std::string(log.GetMessage(0).text));
        }
    }
}

TEST_F(SkinModelFactoryReaders, ValueFormatFlagsAreAlwaysApplied)
{
    Objects::CParamValueToText converter("%.0f");
    attributes.SetValue("value_suffix", "true");
    attributes.SetValue("add_space_after_value", "1");
    factory.ReadValueFormatAttributes(converter, attributes, nullptr);
    char* text = nullptr;
    EXPECT_STREQ("2 k", converter.ValueToText(text, 2000.0));
    delete[] text;

    // Absent attributes reset what the previous read switched on.
    CNamedAttributes empty;
    factory.ReadValueFormatAttributes(converter, empty, nullptr);
    EXPECT_STREQ("2000", converter.ValueToText(text, 2000.0));
    delete[] text;
}

TEST_F(SkinModelFactoryReaders, MuxFunctionByName)
{
    struct Case
    {
        const char* value;
        Objects::MuxFunction expected;
    };
    const Case cases[] = {
        {"max", &Objects::MuxFunctions::Max},          {"-min", &Objects::MuxFunctions::NegatedMin},
        {"<=", &Objects::MuxFunctions::NotDecreasing}, {"=", &Objects::MuxFunctions::AllEqual},
        {"sum", &Objects::MuxFunctions::Mean},         {nullptr, &Objects::MuxFunctions::Mean},
    };
    for (const Case& c : cases)
    {
        CNamedAttributes muxAttributes;
        if (c.value != nullptr)
            muxAttributes.SetValue("mux_function", c.value);
        EXPECT_EQ(c.expected, CSkinModelFactory::ParseMuxFunction(muxAttributes)) << (c.value ? c.value : "null");
    }
}

TEST_F(SkinModelFactoryReaders, RequirePatternsAddsEveryItem)
{
    CSkinModelExposure patterns(false);
    factory.RequirePatterns("a;;b.*", &patterns);
    factory.RequirePatterns(nullptr, &patterns);
    EXPECT_TRUE(patterns.Matches("a"));
    EXPECT_TRUE(patterns.Matches("b.x"));
    EXPECT_FALSE(patterns.Matches("c"));
}

class LoadTextFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orrin_text_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
    }
    void TearDown() override
    {
        std::remove((folder + "/empty.txt").c_str());
        std::remove((folder + "/full.txt").c_str());
        rmdir(folder.c_str());
    }
    std::string Write(const char* name, const char* content)
    {
        std::string path = folder + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fputs(content, file);
        std::fclose(file);
        return path;
    }

    std::string folder;
    CMemMessageLog log;
    char* text = nullptr;
};

TEST_F(LoadTextFile, ReadsWholeFileAndEmptyFileGivesNoText)
{
    EXPECT_TRUE(CSkinModelFactory::LoadTextFile(Write("full.txt", "ab\ncd").c_str(), text, &log));
    EXPECT_STREQ("ab\ncd", text);
    delete[] text;
    EXPECT_TRUE(CSkinModelFactory::LoadTextFile(Write("empty.txt", "").c_str(), text, &log));
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(0u, log.GetCount());
}

TEST_F(LoadTextFile, MissingFileOrFolderIsAnOpenError)
{
    const std::string missing = folder + "/missing.txt";
    for (const std::string& path : {missing, folder})
    {
        log.Clear();
        EXPECT_FALSE(CSkinModelFactory::LoadTextFile(path.c_str(), text, &log)) << path;
        EXPECT_EQ(nullptr, text);
        ASSERT_EQ(1u, log.GetCount());
        EXPECT_EQ(Core::IMessageLog::kError, log.GetMessage(0).type);
        EXPECT_EQ("Failed to open file '" + path + "'", std::string(log.GetMessage(0).text));
    }
}

} // namespace
} // namespace Orrin::AppEngine
