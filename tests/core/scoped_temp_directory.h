// Test support: a fresh directory under the system's temporary folder, removed
// with everything in it (links are removed, never followed) when the object
// goes. Helpers write files and build bundles inside it.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace Orrin::Testing {

class CScopedTempDirectory
{
public:
    CScopedTempDirectory()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/orrin-test-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    CScopedTempDirectory(const CScopedTempDirectory&) = delete;
    CScopedTempDirectory& operator=(const CScopedTempDirectory&) = delete;
    ~CScopedTempDirectory()
    {
        if (!m_path.empty())
            ::nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    bool IsValid() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

    // Creates the directory `relative` and its parents.
    std::string MakeDirectory(const std::string& relative) const
    {
        std::string path = m_path;
        size_t start = 0;
        while (start <= relative.size())
        {
            size_t slash = relative.find('/', start);
            if (slash == std::string::npos)
                slash = relative.size();
            path += "/" + relative.substr(start, slash - start);
            ::mkdir(path.c_str(), 0700);
            start = slash + 1;
        }
        return path;
    }

    std::string WriteFile(const std::string& relative, const std::string& content) const
    {
        const std::string path = *this / relative;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // A bundle directory whose executable is a link to `executable` (a real
    // shared object of the system, such as the math library).
    std::string MakeBundle(const std::string& relative, const std::string& executableName,
                           const std::string& executable) const
    {
        const std::string bundle = MakeDirectory(relative);
        MakeDirectory(relative + "/Contents/MacOS");
        WriteFile(relative + "/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                  "<key>CFBundleExecutable</key>\n<string>" + executableName + "</string>\n</dict></plist>\n");
        if (!executable.empty())
            ::symlink(executable.c_str(), (bundle + "/Contents/MacOS/" + executableName).c_str());
        return bundle;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        std::remove(path);
        return 0;
    }

    std::string m_path;
};

} // namespace Orrin::Testing
