// Temporary plug-in folders filled with copies of the test bundles. A copy
// loads as a module of its own, so its control block starts fresh.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/files/file_functions.h"

namespace PluginFilesTesting {

const std::string kVST2Bundles = ORRIN_VST2_TEST_PLUGINS;
const std::string kVST3Bundles = ORRIN_VST3_TEST_MODULES;

// A new folder, removed with everything in it at the end of the scope.
class CTempFolder
{
public:
    CTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orrin_plugins_XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~CTempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

    // Copies the built bundle (e.g. "Gain.vst") to the relative path, making
    // the folders on the way.
    std::string Copy(const std::string& bundle, const std::string& relative) const
    {
        const std::string source =
            (bundle.size() > 5 && bundle.compare(bundle.size() - 5, 5, ".vst3") == 0 ? kVST3Bundles : kVST2Bundles) +
            "/" + bundle;
        const std::string target = *this / relative;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        EXPECT_TRUE(Orrin::System::CopyDirectory(source.c_str(), target.c_str())) << source << " -> " << target;
        return target;
    }

private:
    std::string m_path;
};

} // namespace PluginFilesTesting
