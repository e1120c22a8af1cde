#include "hosting/replacing_file.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orrin::Audio::PluginHost {

CReplacingFile::CReplacingFile(const char* path)
{
    if (!path || !*path)
        return;
    m_target = path;
    // A link is followed: the file it names is the one replaced.
    if (const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path, nullptr), &std::free); resolved)
        m_target = resolved.get();
    struct stat status{};
    if (::stat(m_target.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    {
        // A device or a pipe cannot be replaced: it is written as it is.
        m_file = std::fopen(m_target.c_str(), "wb");
        return;
    }
    m_temporary = m_target + ".XXXXXX";
    const int descriptor = ::mkstemp(m_temporary.data());
    if (descriptor < 0)
    {
        m_temporary.clear();
        return;
    }
    m_file = ::fdopen(descriptor, "wb");
    if (!m_file)
        ::close(descriptor);
}

CReplacingFile::~CReplacingFile()
{
    if (m_file)
        std::fclose(m_file);
    if (!m_committed && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

FILE* CReplacingFile::ReleaseFile()
{
    FILE* file = m_file;
    m_file = nullptr;
    return file;
}

bool CReplacingFile::Commit()
{
    if (m_target.empty())
        return false;
    if (m_file)
    {
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        if (!closed)
            return false;
    }
    // Written in place: nothing to rename.
    if (m_temporary.empty())
        return true;
    m_committed = std::rename(m_temporary.c_str(), m_target.c_str()) == 0;
    return m_committed;
}

} // namespace Orrin::Audio::PluginHost
