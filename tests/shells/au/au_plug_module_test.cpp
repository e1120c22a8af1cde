// The plug-in module as a host loads it: from a bundle that carries the
// player's package, through its two entries.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/audiounit/host/au_host.h"
#include "tests/product/player/player_test_support.h"

namespace {

using StandIn::AUHost;

std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    std::set<std::string> names;
    FILE* pipe = ::popen(("nm -D --defined-only '" + path + "'").c_str(), "r");
    if (!pipe)
        return names;
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe))
    {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
            names.insert(name);
    }
    EXPECT_EQ(::pclose(pipe), 0);
    return names;
}

TEST(AUPlugModuleTest, TheModuleExportsExactlyTheTwoEntries)
{
    EXPECT_EQ(DefinedDynamicSymbols(ORRIN_AU_PLUG_MODULE),
              (std::set<std::string>{"AudioUnitPlugFactoryEntry", "CAUPlugEntry"}));
}

// The built module, linked into the fixture's bundle as its binary, with the
// package packed for it.
class AUPlugModuleLoadTest : public PluginsFilters::Testing::CPlayerPackageTest
{
protected:
    void SetUp() override
    {
        std::filesystem::remove(module);
        std::error_code error;
        std::filesystem::create_hard_link(ORRIN_AU_PLUG_MODULE, module, error);
        if (error)
            std::filesystem::copy_file(ORRIN_AU_PLUG_MODULE, module, error);
        ASSERT_FALSE(error) << error.message();
        project.config.audioConfig = Orrin::Audio::DSP::CProcessInfo(1, 2);
        project.metadata.productInfo.SetVersion("1.23");
        Pack();
        // Kept loaded, as hosts keep plug-in modules: what the module keeps
        // for the life of the process stays reachable.
        m_handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << ::dlerror();
    }

    template <typename Function>
    Function Entry(const char* name) const
    {
        return reinterpret_cast<Function>(::dlsym(m_handle, name));
    }

    static void ExpectOpenInstance(AUHost& host)
    {
        UInt32 count = 0;
        UInt32 size = sizeof(count);
        ASSERT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0,
                                       &count, &size),
                  noErr);
        EXPECT_EQ(count, 1u);
        AUChannelInfo pair{};
        size = sizeof(pair);
        ASSERT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_SupportedNumChannels,
                                       kAudioUnitScope_Global, 0, &pair, &size),
                  noErr);
        EXPECT_EQ(size, sizeof(pair));
        EXPECT_EQ(pair.inChannels, 1);
        EXPECT_EQ(pair.outChannels, 2);
        ASSERT_EQ(host.SetFormat(kAudioUnitScope_Input, 0, 48000, 1, false), noErr);
        ASSERT_EQ(host.SetFormat(kAudioUnitScope_Output, 0, 48000, 2, false), noErr);
        EXPECT_EQ(host.Initialize(), noErr);
        AudioUnitParameterValue bypass = -1;
        EXPECT_EQ(host.GetParameter(0, bypass), noErr);
        EXPECT_EQ(bypass, 0.0f);
        EXPECT_EQ(host.Close(), noErr);
    }

    void* m_handle = nullptr;
};

TEST_F(AUPlugModuleLoadTest, BothEntriesOpenAnInstanceOfThePackagedPlayer)
{
    const auto factory = Entry<AudioComponentFactoryFunction>("AudioUnitPlugFactoryEntry");
    const auto entry = Entry<ComponentRoutine>("CAUPlugEntry");
    ASSERT_NE(factory, nullptr);
    ASSERT_NE(entry, nullptr);

    const AudioComponentDescription description{kAudioUnitType_Effect, 0x54657374, 0x4F72726E, 0, 0};
    AUHost viaFactory;
    ASSERT_EQ(viaFactory.Open(description, factory), noErr);
    ExpectOpenInstance(viaFactory);

    AUHost viaEntry;
    ASSERT_EQ(viaEntry.OpenEntry(description, entry), noErr);
    // The module's first answer is the product's version packed, kept for
    // the process.
    ComponentParameters version{0, 0, kComponentVersionSelect, 0, {0}};
    const Handle instance = GetComponentInstanceStorage(viaEntry.GetUnit());
    EXPECT_EQ(entry(&version, instance), 0x00010203);
    ExpectOpenInstance(viaEntry);
}

} // namespace
