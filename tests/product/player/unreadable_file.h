// Test support: a file the process may not read for the life of the object.
// Its mode becomes 0; when the tests run as root, whom no mode stops, the
// process takes the effective user "nobody" meanwhile, and the folders from
// `root` down to the file are opened to it so that only the file's own mode
// refuses. Only for tests that run no other threads meanwhile.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace PluginsFilters::Testing {

class CScopedUnreadableFile
{
public:
    CScopedUnreadableFile(const std::string& root, const std::string& relative) : m_path(root + "/" + relative)
    {
        ::chmod(m_path.c_str(), 0);
        if (::geteuid() != 0)
            return;
        std::string folder = root;
        ::chmod(folder.c_str(), 0711);
        for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
            ::chmod((root + "/" + relative.substr(0, slash)).c_str(), 0711);
        m_wasRoot = ::seteuid(kNobody) == 0;
    }
    ~CScopedUnreadableFile()
    {
        if (m_wasRoot)
            (void)::seteuid(0);
        ::chmod(m_path.c_str(), 0600);
    }
    CScopedUnreadableFile(const CScopedUnreadableFile&) = delete;
    CScopedUnreadableFile& operator=(const CScopedUnreadableFile&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    std::string m_path;
    bool m_wasRoot = false;
};

} // namespace PluginsFilters::Testing
