// One plug-in bundle created, loaded and released on many threads at once, as
// two slots opening a saved project do: every creation gets a live bundle
// whose entry resolves, and the bundle table never hands out an entry whose
// last reference is being dropped.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/corefoundation/cf_bundle.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/corefoundation/cf_url.h"

namespace {

struct BundleCase
{
    const char* folder;
    const char* bundle;
    const char* entry;
};

class CFBundleThreadsTest : public ::testing::TestWithParam<BundleCase>
{
};

constexpr int kThreads = 8;
constexpr int kRounds = 1000;

// A copy of the built bundle in a folder of its own, so its module is loaded
// and unloaded by this test alone.
class CBundleCopy
{
public:
    CBundleCopy(const std::string& source, const std::string& name)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orrin_bundles_XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        m_path = m_folder + "/" + name;
        std::error_code error;
        std::filesystem::copy(source, m_path, std::filesystem::copy_options::recursive, error);
        EXPECT_FALSE(error) << source << ": " << error.message();
    }
    ~CBundleCopy()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};

TEST_P(CFBundleThreadsTest, EightThreadsLoadAndReleaseOneBundle)
{
    const CBundleCopy copy(std::string(GetParam().folder) + "/" + GetParam().bundle, GetParam().bundle);
    CFStringRef path = CFStringCreateWithCString(kCFAllocatorDefault, copy.Path().c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, true);
    CFStringRef entry = CFStringCreateWithCString(kCFAllocatorDefault, GetParam().entry, kCFStringEncodingUTF8);
    ASSERT_NE(url, nullptr);
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // Every thread starts together, so creations and last releases meet.
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i)
            {
                CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
                if (!bundle || !CFBundleLoadExecutable(bundle) || !CFBundleIsExecutableLoaded(bundle) ||
                    !CFBundleGetFunctionPointerForName(bundle, entry))
                    failures.fetch_add(1);
                if (bundle)
                    CFRelease(bundle);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    CFRelease(entry);
    CFRelease(url);
    CFRelease(path);
}

INSTANTIATE_TEST_SUITE_P(Formats, CFBundleThreadsTest,
                         ::testing::Values(BundleCase{ORRIN_VST2_TEST_PLUGINS, "Gain.vst", "VSTPluginMain"},
                                           BundleCase{ORRIN_VST3_TEST_MODULES, "Kit.vst3", "GetPluginFactory"}),
                         [](const auto& info) { return std::string(info.param.entry); });

} // namespace
