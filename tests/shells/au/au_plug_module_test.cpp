// The plug-in module as a host loads it: from a bundle that carries the
// player's package, through its two entries.
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/mem_message_log.h"
#include "platform/audiounit/host/au_host.h"
#include "platform/cocoa/driver.h"
#include "platform/corefoundation/cf_url.h"
#include "platform/objc/autorelease_pool.h"
#include "platform/objc/runtime.h"
#include "tests/platform/cocoa/foundation_test_support.h"
#include "tests/product/player/player_test_support.h"

// The one suppression list of this test binary. Fonts are found through
// fontconfig, which keeps what it reads in a form the leak checker cannot
// follow.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using StandIn::AUHost;
using StandIn::Cocoa::Testing::Sel;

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

// Hosts load the same plug-in from two places: each copy makes a factory
// class of its own and names its own bundle.
TEST_F(AUPlugModuleLoadTest, EachLoadedCopyNamesItsOwnBundleAndViewFactoryClass)
{
    const std::filesystem::path home = std::filesystem::path(module).parent_path().parent_path().parent_path().parent_path();
    // The fixture's module may have been loaded from another test's bundle:
    // the loader hands back a module already loaded from the same file.
    link_map* loaded = nullptr;
    ASSERT_EQ(::dlinfo(m_handle, RTLD_DI_LINKMAP, &loaded), 0);
    std::vector<std::pair<void*, std::filesystem::path>> copies{
        {m_handle, std::filesystem::path(loaded->l_name).parent_path().parent_path().parent_path()}};
    // A copy, not a link, is a second module.
    const std::filesystem::path bundle = home / "Copy" / "X.component";
    std::filesystem::create_directories(bundle.parent_path());
    std::filesystem::copy(home / "X.component", bundle, std::filesystem::copy_options::recursive);
    void* handle = ::dlopen((bundle / "Contents/MacOS/X").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    copies.emplace_back(handle, bundle);
    ASSERT_NE(copies[0].first, copies[1].first);

    const AudioComponentDescription description{kAudioUnitType_Effect, 0x54657374, 0x4F72726E, 0, 0};
    std::vector<std::string> names;
    for (const auto& [handle, bundle] : copies)
    {
        const auto factory =
            reinterpret_cast<AudioComponentFactoryFunction>(::dlsym(handle, "AudioUnitPlugFactoryEntry"));
        ASSERT_NE(factory, nullptr);
        AUHost host;
        ASSERT_EQ(host.Open(description, factory), noErr);
        for (int read = 0; read < 2; ++read)
        {
            AudioUnitCocoaViewInfo info{};
            UInt32 size = sizeof(info);
            ASSERT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0,
                                           &info, &size),
                      noErr);
            char path[4096] = {};
            char name[256] = {};
            ASSERT_TRUE(CFURLGetFileSystemRepresentation(info.mCocoaAUViewBundleLocation, true,
                                                         reinterpret_cast<UInt8*>(path), sizeof(path)));
            ASSERT_TRUE(CFStringGetCString(info.mCocoaAUViewClass[0], name, sizeof(name), kCFStringEncodingUTF8));
            CFRelease(info.mCocoaAUViewBundleLocation);
            CFRelease(info.mCocoaAUViewClass[0]);
            EXPECT_EQ(std::filesystem::path(path), bundle);
            EXPECT_NE(objc_getClass(name), nullptr) << name;
            if (read == 0)
                names.push_back(name);
            else
                EXPECT_EQ(name, names.back());
        }
        EXPECT_EQ(host.Close(), noErr);
    }
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(names[0].rfind("OrrinAUCocoaViewFactory_", 0), 0u);
    EXPECT_EQ(names[1].rfind("OrrinAUCocoaViewFactory_", 0), 0u);
}

// Skins of the shipped plug-in may host another plug-in: the loading action
// is one of their action types, and a control may run it. A skin that uses a type the module lacks
// fails to load, which says so in an alert and asks for another skin.
TEST_F(AUPlugModuleLoadTest, ItsSkinsOfferThePluginLoadingAction)
{
    const std::filesystem::path home = std::filesystem::path(module).parent_path().parent_path().parent_path().parent_path();
    // A copy of its own, so that it reads the package packed here with a skin.
    const std::filesystem::path copy = home / "Hosting" / "H.component" / "Contents" / "MacOS" / "H";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(ORRIN_AU_PLUG_MODULE, copy);
    const std::filesystem::path skins = home / "skins";
    std::filesystem::create_directories(skins);
    std::ofstream(skins / "default.xml")
        << "<SKIN width='100' height='50'><PROPERTY id='slot'/>"
           "<ACTION type='load_plugin_action' id='slot_menu' plugin_property_id='slot'/>"
           "<BUTTON action_id='slot_menu' width='40' height='20'/></SKIN>";
    const std::filesystem::path script = home / "hosting.cxx";
    std::ofstream(script) << PluginsFilters::Testing::kDefaultScript;
    Orrin::CoreUtilities::CMemMessageLog log;
    ASSERT_TRUE(PluginsFilters::WritePlayerPackage(project, copy.c_str(), script.c_str(), skins.c_str(), false, &log));
    void* handle = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    const auto factory = reinterpret_cast<AudioComponentFactoryFunction>(::dlsym(handle, "AudioUnitPlugFactoryEntry"));
    ASSERT_NE(factory, nullptr);

    AUHost host;
    ASSERT_EQ(host.Open({kAudioUnitType_Effect, 0x54657374, 0x4F72726E, 0, 0}, factory), noErr);
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof(info);
    ASSERT_EQ(AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size),
              noErr);
    char name[256] = {};
    ASSERT_TRUE(CFStringGetCString(info.mCocoaAUViewClass[0], name, sizeof(name), kCFStringEncodingUTF8));
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);

    std::string shown;
    StandIn::Cocoa::SetMissingAnswerHandler([&shown](const std::string& message) { shown += message + "\n"; });
    const size_t alertsBefore = StandIn::Cocoa::GetShownAlerts().size();
    void* pool = objc_autoreleasePoolPush();
    id viewFactory = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(objc_getClass(name)), Sel("alloc")),
                                      Sel("init"));
    id view = objc_msgSend<id, AudioUnit, CGSize>(viewFactory, Sel("uiViewForAudioUnit:withSize:"), host.GetUnit(),
                                                  CGSize{0, 0});
    EXPECT_NE(view, nil);
    objc_release(viewFactory);
    objc_autoreleasePoolPop(pool);
    StandIn::Cocoa::SetMissingAnswerHandler(nullptr);
    const std::vector<StandIn::Cocoa::AlertRecord> alerts = StandIn::Cocoa::GetShownAlerts();
    for (size_t i = alertsBefore; i < alerts.size(); ++i)
        shown += alerts[i].messageText + "\n" + alerts[i].informativeText + "\n";
    EXPECT_EQ(shown, "") << "the skin loads as it is";
    EXPECT_EQ(host.Close(), noErr);
}

} // namespace
