#include "core/files/replacing_file.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orrin::System {
namespace {

// A new file beside `target` under a name of its own. Created with 0666, not
// mkstemp's 0600, so that the umask decides a new file's mode as it would for
// the target itself; -1 on failure.
int CreateBeside(const std::string& target, std::string& path)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        path = target + ".";
        for (int i = 0; i < 6; ++i)
            path += kLetters[pick(generator)];
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

} // namespace

CReplacingFile::CReplacingFile(const char* path)
{
    if (!path || !*path)
        return;
    m_target = path;
    // A link is followed: the file it names is the one replaced.
    if (const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path, nullptr), &std::free); resolved)
        m_target = resolved.get();
    struct stat existing{};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
    {
        // A device or a pipe cannot be replaced: it is written as it is. A
        // pipe nobody reads is refused rather than waited on.
        const int descriptor = ::open(m_target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            return;
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        m_file = ::fdopen(descriptor, "wb");
        m_opened = m_file != nullptr;
        if (!m_file)
            ::close(descriptor);
        return;
    }
    const int descriptor = CreateBeside(m_target, m_temporary);
    if (descriptor < 0)
    {
        m_temporary.clear();
        return;
    }
    if (exists)
        ::fchmod(descriptor, existing.st_mode & 07777);
    m_file = ::fdopen(descriptor, "wb");
    m_opened = m_file != nullptr;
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
    if (!m_opened)
        return false;
    if (m_file)
    {
        const bool written = !std::ferror(m_file);
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        if (!written || !closed)
            return false;
    }
    // Written in place: nothing to rename.
    if (m_temporary.empty())
        return true;
    m_committed = std::rename(m_temporary.c_str(), m_target.c_str()) == 0;
    return m_committed;
}

} // namespace Orrin::System
