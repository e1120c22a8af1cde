// Test support for the player: a home folder of its own (logs, limits) and a
// plug-in bundle whose package the player's start-up is pointed at. The
// start-up is put back to the test binary's own (missing) package after
// each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/mem_message_log.h"
#include "product/player/package_writer.h"
#include "product/player/player_definition.h"
#include "product/player/player_package.h"
#include "tests/core/scoped_environment_variable.h"
#include "tests/core/scoped_temp_directory.h"

namespace PluginsFilters::Testing {

using Orrin::Testing::CScopedEnvironmentVariable;
using Orrin::Testing::CScopedTempDirectory;

inline constexpr const char* kDefaultScript = "void processBlock(BlockData& data) {}\n";

class CPlayerPackageTest : public ::testing::Test
{
protected:
    CPlayerPackageTest() : m_homeVariable("HOME", m_home.Path().c_str())
    {
        m_home.MakeDirectory("X.component/Contents/MacOS");
        module = m_home.WriteFile("X.component/Contents/MacOS/X", "module binary");
        dataFolder = m_home.Path() + "/X.component/Contents/Resources/X data";
        scriptsFolder = dataFolder + "/Resources/dsp-scripts";
        project.metadata.packageInfo.SetManufacturer("Maker");
        project.metadata.packageInfo.SetName("Packaged");
        project.metadata.productInfo.SetName("Packaged Product");
        project.metadata.identification.identifier = 0x54657374; // "Test"
        project.config.audioConfig = Orrin::Audio::DSP::CProcessInfo(1, 3);
        std::string key = "00112233445566778899AABBCCDDEEFF";
        key.resize(kCipherKeyTextLength, '0');
        std::memcpy(project.config.cipherKey, key.data(), kCipherKeyTextLength);
    }
    ~CPlayerPackageTest() override { InitPlayerPackage(); }

    // Packs `script` (written as `name`) with the project and points the
    // start-up at the package.
    void Pack(const std::string& script = kDefaultScript, const std::string& name = "source.cxx",
              bool encipherScript = false, const char* skinsFolder = nullptr)
    {
        const std::string source = m_home.WriteFile(name, script);
        Orrin::CoreUtilities::CMemMessageLog log;
        ASSERT_TRUE(WritePlayerPackage(project, module.c_str(), source.c_str(), skinsFolder, encipherScript, &log));
        InitPlayerPackage(module.c_str());
    }

    std::string DefaultScriptPath() const { return GetDefaultScriptPath(dataFolder.c_str()).GetString(); }

    CScopedTempDirectory m_home;
    CScopedEnvironmentVariable m_homeVariable;
    std::string module;
    std::string dataFolder;
    std::string scriptsFolder;
    CKvxPlayerProject project;
};

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

} // namespace PluginsFilters::Testing
