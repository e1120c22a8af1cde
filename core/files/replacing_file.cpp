#include "core/files/replacing_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orrin::System {
namespace {

constexpr char kTemporaryPrefix[] = ".orrin~";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr size_t kTemporaryRandom = 8;
constexpr size_t kTemporaryLength = sizeof kTemporaryPrefix - 1 + kTemporaryRandom + sizeof kTemporarySuffix - 1;
// A save that writes has touched its temporary more recently than this.
constexpr time_t kStaleSeconds = 60;
// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows links in the last component, a dangling one included, to the name
// the file has or will have.
std::string FollowLinks(const char* path)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop)
    {
        char link[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), link, sizeof link);
        if (length < 0 || static_cast<size_t>(length) >= sizeof link)
            break;
        std::string next(link, static_cast<size_t>(length));
        if (next.front() != '/')
        {
            const size_t slash = current.rfind('/');
            if (slash != std::string::npos)
                next.insert(0, current, 0, slash + 1);
        }
        current = std::move(next);
    }
    return current;
}

// A new file in `folder` under a temporary name. Created with 0666, not
// mkstemp's 0600, so that the umask decides a new file's mode as it would for
// the target itself; -1 on failure.
int CreateTemporary(const std::string& folder, std::string& path)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        path = folder + "/" + kTemporaryPrefix;
        for (size_t i = 0; i < kTemporaryRandom; ++i)
            path += kLetters[pick(generator)];
        path += kTemporarySuffix;
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

bool SyncPath(const char* path, int flags)
{
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | flags);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

} // namespace

bool CReplacingFile::IsTemporaryName(const char* name)
{
    return name && std::strlen(name) == kTemporaryLength &&
           std::strncmp(name, kTemporaryPrefix, sizeof kTemporaryPrefix - 1) == 0 &&
           std::strcmp(name + kTemporaryLength - (sizeof kTemporarySuffix - 1), kTemporarySuffix) == 0;
}

void CReplacingFile::RemoveStaleTemporaries(const char* folder)
{
    DIR* directory = folder ? ::opendir(folder) : nullptr;
    if (!directory)
        return;
    const time_t stale = std::time(nullptr) - kStaleSeconds;
    while (const dirent* entry = ::readdir(directory))
    {
        struct stat status{};
        if (IsTemporaryName(entry->d_name) &&
            ::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_mtime < stale)
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
    }
    ::closedir(directory);
}

CReplacingFile::CReplacingFile(const char* path)
{
    if (!path || !*path)
    {
        m_error = ENOENT;
        return;
    }
    m_target = FollowLinks(path);
    struct stat existing{};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
    {
        Fail();
        return;
    }
    if (exists && !S_ISREG(existing.st_mode))
    {
        // A device or a pipe cannot be replaced: it is written as it is. A
        // pipe nobody reads is refused rather than waited on.
        const int descriptor = ::open(m_target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
        {
            Fail();
            return;
        }
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        m_file = ::fdopen(descriptor, "wb");
        if (!m_file)
        {
            Fail();
            ::close(descriptor);
            return;
        }
        m_mode = EMode::kDevice;
        return;
    }
    // A file the caller could not open for writing is not replaced either,
    // though the folder would let a rename do it.
    const int target = exists ? ::open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
    if (exists && target < 0)
    {
        Fail();
        return;
    }
    const std::string folder = FolderOf(m_target);
    RemoveStaleTemporaries(folder.c_str());
    const int descriptor = exists && existing.st_nlink > 1 ? -1 : CreateTemporary(folder, m_temporary);
    if (descriptor < 0)
    {
        const bool inPlace = exists && (existing.st_nlink > 1 || errno == EACCES || errno == EPERM);
        if (!inPlace)
            Fail();
        m_temporary.clear();
        if (inPlace && (m_file = ::open_memstream(&m_buffer, &m_size)) != nullptr)
        {
            m_targetDescriptor = target;
            m_mode = EMode::kInPlace;
            return;
        }
        Fail();
        if (target >= 0)
            ::close(target);
        return;
    }
    if (target >= 0)
        ::close(target);
    if (exists)
    {
        // The owner first: a change of owner clears the set-id bits the mode restores.
        if (::fchown(descriptor, existing.st_uid, existing.st_gid) != 0)
            (void)::fchown(descriptor, static_cast<uid_t>(-1), existing.st_gid);
        ::fchmod(descriptor, existing.st_mode & 07777);
    }
    m_file = ::fdopen(descriptor, "wb");
    if (!m_file)
    {
        Fail();
        ::close(descriptor);
        return;
    }
    m_mode = EMode::kReplace;
}

CReplacingFile::~CReplacingFile()
{
    if (m_file)
        std::fclose(m_file);
    if (m_targetDescriptor >= 0)
        ::close(m_targetDescriptor);
    std::free(m_buffer);
    if (!m_committed && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

bool CReplacingFile::Fail()
{
    m_error = errno ? errno : EIO;
    return false;
}

FILE* CReplacingFile::ReleaseFile()
{
    FILE* file = m_file;
    m_file = nullptr;
    return file;
}

bool CReplacingFile::WriteInPlace()
{
    // Space first: a full disk or a size limit refuses before the old bytes go.
    if (m_size > 0)
        if (const int error = ::posix_fallocate(m_targetDescriptor, 0, static_cast<off_t>(m_size)); error != 0)
        {
            errno = error;
            return Fail();
        }
    for (size_t done = 0; done < m_size;)
    {
        const ssize_t written = ::pwrite(m_targetDescriptor, m_buffer + done, m_size - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return Fail();
        done += static_cast<size_t>(written);
    }
    if (::ftruncate(m_targetDescriptor, static_cast<off_t>(m_size)) != 0 || ::fsync(m_targetDescriptor) != 0)
        return Fail();
    return true;
}

bool CReplacingFile::Commit()
{
    if (m_mode == EMode::kNone || m_committed)
        return false;
    if (m_file)
    {
        const bool written = std::fflush(m_file) == 0 && !std::ferror(m_file);
        const bool synced = m_mode != EMode::kReplace || ::fsync(::fileno(m_file)) == 0;
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        if (!written || !synced || !closed)
            return Fail();
    }
    else if (m_mode == EMode::kReplace && !SyncPath(m_temporary.c_str(), 0))
    {
        // Its writer closed it.
        return Fail();
    }
    switch (m_mode)
    {
    case EMode::kDevice:
        m_committed = true;
        return true;
    case EMode::kInPlace:
        m_committed = WriteInPlace();
        return m_committed;
    default:
        break;
    }
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return Fail();
    m_committed = true;
    // The rename itself lasts only once the folder is synced. The new file is
    // in place whatever this answers, so a folder that cannot be synced (some
    // file systems refuse) does not fail the save.
    SyncPath(FolderOf(m_target).c_str(), O_DIRECTORY);
    return true;
}

} // namespace Orrin::System
