#include "core/files/replacing_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "core/system/standard_folders.h"

namespace Orrin::System {
namespace {

constexpr char kTemporaryPrefix[] = ".orrin~";
constexpr char kTemporarySuffix[] = ".tmp";
// Random hexadecimal digits, then two that check them: a name a user gave a
// file of their own is not taken for a temporary.
constexpr char kDigits[] = "0123456789abcdef";
constexpr size_t kTemporaryRandom = 8;
constexpr size_t kTemporaryCheck = 2;
constexpr size_t kTemporaryLength =
    sizeof kTemporaryPrefix - 1 + kTemporaryRandom + kTemporaryCheck + sizeof kTemporarySuffix - 1;
// A temporary nobody has locked and written for this long was left by a save that died.
constexpr time_t kStaleSeconds = 60;
constexpr const char* kJournalPartPrefix = ".journal-";
constexpr const char* kJournalPartRandom = "XXXXXX";
// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinkHops = 40;
// Where, inside the user's preferences folder, the journals of saves written
// in place are kept.
constexpr const char* kJournalFolders[] = {"Orrin", "Unfinished Saves"};
constexpr char kJournalMagic[8] = {'O', 'R', 'R', 'J', 'N', 'L', '0', '3'};
// The unit a journal's replay compares the target in: a save cut short leaves
// in each the new data up to a point and the old after it (a kill stops a
// write between pages, a crash loses whole sectors), never a third text.
constexpr size_t kCompareBlock = 512;
// The mark an in-place save puts on its target before the first byte goes:
// the id of its journal. A journal completes only the file that carries it.
constexpr const char* kMarkName = "user.orrin.unfinished-save";
// How a journal is tied to its target: by the mark, or, where the file system
// refuses extended attributes, by the target's birth time.
constexpr uint32_t kBoundByMark = 1;
constexpr uint32_t kBoundByBirth = 2;
// How long a save or a load waits for a lock another program holds.
constexpr int kLockWaitMilliseconds = 10000;
constexpr int kLockPollMilliseconds = 2;

struct SJournalHeader
{
    char magic[sizeof kJournalMagic];
    uint64_t device;
    uint64_t inode;
    // The new data, then the target's data when the journal was written.
    uint64_t size;
    uint64_t oldSize;
    unsigned char id[16];
    int64_t birthSeconds;
    uint32_t birthNanoseconds;
    uint32_t binding;
};

// The target's birth time; false where the file system does not keep one.
bool BirthOf(int descriptor, int64_t& seconds, uint32_t& nanoseconds)
{
    struct statx status{};
    if (::statx(descriptor, "", AT_EMPTY_PATH, STATX_BTIME, &status) != 0 || !(status.stx_mask & STATX_BTIME))
        return false;
    seconds = status.stx_btime.tv_sec;
    nanoseconds = status.stx_btime.tv_nsec;
    return true;
}

// A folder or journal only this user can have written.
bool Private(const struct stat& status)
{
    return status.st_uid == ::geteuid() && (status.st_mode & 022) == 0;
}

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

// The two digits that check a temporary's random ones.
std::string CheckDigits(const char* random)
{
    unsigned sum = 0;
    for (size_t i = 0; i < kTemporaryRandom; ++i)
        sum = (sum * 31 + static_cast<unsigned char>(random[i])) & 0xff;
    return {kDigits[sum >> 4], kDigits[sum & 0xf]};
}

// A new file in `folder` under a temporary name, private to its writer until
// its data are in, and locked for as long as the writer keeps it open; -1 on
// failure.
int CreateTemporary(const std::string& folder, std::string& path)
{
    // Seeded again in a forked process, which would otherwise draw the
    // names its parent draws.
    thread_local std::mt19937 generator;
    thread_local pid_t seededIn = 0;
    if (seededIn != ::getpid())
    {
        generator.seed(std::random_device{}());
        seededIn = ::getpid();
    }
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kDigits) - 2);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string random;
        for (size_t i = 0; i < kTemporaryRandom; ++i)
            random += kDigits[pick(generator)];
        path = folder + "/" + kTemporaryPrefix + random + CheckDigits(random.c_str()) + kTemporarySuffix;
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor >= 0)
        {
            // Nobody else knows the name yet, so the lock is free.
            ::flock(descriptor, LOCK_EX | LOCK_NB);
            return descriptor;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The existing target, open for writing and, where the user may, reading: a
// journal's replay reads what the file holds first.
int OpenTarget(const char* path)
{
    const int descriptor = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    return descriptor >= 0 || errno != EACCES ? descriptor : ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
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

// A lock another program keeps (any reader may take one) is waited on for a
// while, never for ever: EWOULDBLOCK then. A file system that keeps no locks
// (NFS without its lock service) is written and read unlocked.
bool Lock(int descriptor, int kind)
{
    for (int waited = 0;; waited += kLockPollMilliseconds)
    {
        if (::flock(descriptor, kind | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == ENOLCK || errno == EOPNOTSUPP)
            return true;
        if (errno != EWOULDBLOCK || waited >= kLockWaitMilliseconds)
            return false;
        ::usleep(kLockPollMilliseconds * 1000);
    }
}

bool LockExclusive(int descriptor)
{
    return Lock(descriptor, LOCK_EX);
}

// The process's umask, read without changing it (another thread may be
// creating files); the usual 022 where the system does not tell.
mode_t CurrentUmask()
{
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "Umask:", 6) == 0)
            {
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
                break;
            }
        std::fclose(status);
    }
    return mask & 0777;
}

// Copies the extended attributes, the access control lists among them; one
// the new file cannot take is left out.
void CopyAttributes(int from, int to)
{
    const ssize_t length = ::flistxattr(from, nullptr, 0);
    if (length <= 0)
        return;
    std::vector<char> names(static_cast<size_t>(length));
    const ssize_t listed = ::flistxattr(from, names.data(), names.size());
    if (listed <= 0)
        return;
    std::vector<char> value;
    for (size_t at = 0; at < static_cast<size_t>(listed); at += std::strlen(names.data() + at) + 1)
    {
        const char* name = names.data() + at;
        // The new file is whole: the mark of an unfinished save stays behind.
        if (std::strcmp(name, kMarkName) == 0)
            continue;
        const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(static_cast<size_t>(size));
        const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
        if (got >= 0)
            (void)::fsetxattr(to, name, value.data(), static_cast<size_t>(got), 0);
    }
}

bool WriteAll(int descriptor, const char* data, size_t size, bool positioned)
{
    for (size_t done = 0; done < size;)
    {
        const ssize_t written = positioned
                                    ? ::pwrite(descriptor, data + done, size - done, static_cast<off_t>(done))
                                    : ::write(descriptor, data + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            if (written == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

bool ReadAll(int descriptor, char* data, size_t size, off_t offset)
{
    for (size_t done = 0; done < size;)
    {
        const ssize_t got = ::pread(descriptor, data + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            if (got == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// Writes `old` back over the file a block at a time from its end to its
// start, so that the file holds at every moment the new data up to a point
// and the old after it: a kill during it leaves what a journal's replay takes.
bool WriteBackBackwards(int descriptor, const std::vector<char>& old)
{
    for (size_t end = old.size(); end > 0;)
    {
        const size_t start = (end - 1) / kCompareBlock * kCompareBlock;
        for (size_t at = start; at < end;)
        {
            const ssize_t written = ::pwrite(descriptor, old.data() + at, end - at, static_cast<off_t>(at));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            at += static_cast<size_t>(written);
        }
        end = start;
    }
    return true;
}

// The whole content of the open file `descriptor` of `size` bytes.
bool ReadContent(int descriptor, size_t size, std::vector<char>& content)
{
    content.resize(size);
    return ReadAll(descriptor, content.data(), size, 0);
}

// Whether `current` is what the save of `data` over `old` leaves when cut
// short: each block the new data up to some point and the old from there
// (zeros past the old end, as reserved space reads; the old past the new end,
// before the file is cut to length), and a size between the two. Anything
// else is an edit another program made since, which the journal must not undo.
bool LeftBySave(const std::vector<char>& current, const char* data, size_t size, const char* old, size_t oldSize)
{
    if (current.size() < std::min(size, oldSize) || current.size() > std::max(size, oldSize))
        return false;
    const auto oldAt = [&](size_t at) { return at < oldSize ? old[at] : '\0'; };
    for (size_t start = 0; start < current.size(); start += kCompareBlock)
    {
        const size_t end = std::min(start + kCompareBlock, current.size());
        size_t at = start;
        while (at < end && current[at] == (at < size ? data[at] : oldAt(at)))
            ++at;
        while (at < end && current[at] == oldAt(at))
            ++at;
        if (at < end)
            return false;
    }
    return true;
}

// The folder of the journals, made when `make`; empty when the user has none.
std::string JournalFolder(bool make)
{
    char* preferences = nullptr;
    GetUserPreferencesDirectory(&preferences);
    if (!preferences)
        return {};
    std::string folder = preferences;
    delete[] preferences;
    for (const char* component : kJournalFolders)
        folder.append("/").append(component);
    // Every folder on the way, the user's library ones included, as needed.
    for (size_t slash = make ? folder.find('/', 1) : std::string::npos;; slash = folder.find('/', slash + 1))
    {
        if (make)
            ::mkdir(folder.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
    return folder;
}

std::string JournalName(uint64_t device, uint64_t inode)
{
    return std::to_string(device) + "-" + std::to_string(inode) + ".journal";
}

// Writes the journal's data over the locked target `descriptor` (of `status`,
// named `target`) and removes the journal; true when there was none.
bool FinishJournal(int descriptor, const struct stat& status, const char* target)
{
    const std::string folder = JournalFolder(false);
    if (folder.empty())
        return true;
    const std::string path = folder + "/" + JournalName(status.st_dev, status.st_ino);
    const int journal = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // None, or one this user may not read and so cannot have written.
    if (journal < 0)
        return true;
    // One another user wrote or could have written is not read at all.
    struct stat folderStatus{};
    struct stat journalStatus{};
    if (::lstat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode) || !Private(folderStatus) ||
        ::fstat(journal, &journalStatus) != 0 || !S_ISREG(journalStatus.st_mode) || !Private(journalStatus))
    {
        ::close(journal);
        return true;
    }
    SJournalHeader header{};
    bool valid = ::pread(journal, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
                 std::memcmp(header.magic, kJournalMagic, sizeof kJournalMagic) == 0 &&
                 header.device == static_cast<uint64_t>(status.st_dev) &&
                 header.inode == static_cast<uint64_t>(status.st_ino) && ::fstat(journal, &journalStatus) == 0 &&
                 header.size <= static_cast<uint64_t>(journalStatus.st_size) &&
                 header.oldSize <= static_cast<uint64_t>(journalStatus.st_size) &&
                 static_cast<uint64_t>(journalStatus.st_size) == sizeof header + header.size + header.oldSize;
    // Only the save it was written for: the file still carries its mark (no
    // save has finished since, and the file is not a new one that took a
    // freed inode), or, without marks, was born when that one was.
    if (valid && header.binding == kBoundByMark)
    {
        unsigned char mark[sizeof header.id] = {};
        valid = ::fgetxattr(descriptor, kMarkName, mark, sizeof mark) == static_cast<ssize_t>(sizeof mark) &&
                std::memcmp(mark, header.id, sizeof mark) == 0;
    }
    else if (valid)
    {
        int64_t seconds = 0;
        uint32_t nanoseconds = 0;
        valid = header.binding == kBoundByBirth && BirthOf(descriptor, seconds, nanoseconds) &&
                seconds == header.birthSeconds && nanoseconds == header.birthNanoseconds;
    }
    // A journal is renamed to its name only once whole and synced: one that
    // does not read as such belongs to no unfinished save of this file.
    std::vector<char> data;
    if (valid)
    {
        data.resize(static_cast<size_t>(header.size + header.oldSize));
        valid = ReadAll(journal, data.data(), data.size(), static_cast<off_t>(sizeof header));
    }
    ::close(journal);
    // And only over what that save left of the file: one another program
    // wrote since is the user's newer text.
    std::vector<char> current;
    const uint64_t length = static_cast<uint64_t>(status.st_size);
    if (valid && (length < std::min(header.size, header.oldSize) || length > std::max(header.size, header.oldSize) ||
                  !ReadContent(descriptor, static_cast<size_t>(length), current) ||
                  !LeftBySave(current, data.data(), static_cast<size_t>(header.size),
                              data.data() + header.size, static_cast<size_t>(header.oldSize))))
    {
        std::fprintf(stderr, "Orrin: \"%s\" changed after a save of it was cut short; that save is dropped.\n",
                     target);
        valid = false;
        if (header.binding == kBoundByMark)
            ::fremovexattr(descriptor, kMarkName);
    }
    if (valid && (!WriteAll(descriptor, data.data(), static_cast<size_t>(header.size), true) ||
                  ::ftruncate(descriptor, static_cast<off_t>(header.size)) != 0 || ::fsync(descriptor) != 0))
        return false;
    if (valid && header.binding == kBoundByMark)
        ::fremovexattr(descriptor, kMarkName);
    ::unlink(path.c_str());
    return true;
}

// Removes the files of `directory` that `matches` names, older than a minute
// and held by no writer (a writer keeps its file locked however long it is
// idle), and closes it.
template <typename Matches>
void RemoveStaleUnheldFiles(DIR* directory, Matches matches)
{
    const time_t stale = std::time(nullptr) - kStaleSeconds;
    while (const dirent* entry = ::readdir(directory))
    {
        if (!matches(entry->d_name))
            continue;
        const int descriptor =
            ::openat(::dirfd(directory), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat status{};
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_mtime < stale &&
            ::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
        ::close(descriptor);
    }
    ::closedir(directory);
}

// Removes the parts of journals in `folder` that saves killed while writing
// them left.
void RemoveStaleJournalParts(const std::string& folder)
{
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    RemoveStaleUnheldFiles(directory, [](const char* name) {
        return std::strncmp(name, kJournalPartPrefix, std::strlen(kJournalPartPrefix)) == 0 &&
               std::strlen(name) == std::strlen(kJournalPartPrefix) + std::strlen(kJournalPartRandom);
    });
}

// Writes `data`, and `old` the target holds now, to a synced journal for the
// target of `status`; answers its path, or empty with errno set. `marked`,
// the target carrying the journal's mark, is synced before the journal takes
// its name.
std::string WriteJournal(const struct stat& status, const SJournalHeader& binding, const char* data, size_t size,
                         const std::vector<char>& old, int marked)
{
    const std::string folder = JournalFolder(true);
    if (folder.empty())
    {
        errno = ENOENT;
        return {};
    }
    struct stat folderStatus{};
    if (!folder.empty() && ::lstat(folder.c_str(), &folderStatus) == 0 &&
        (!S_ISDIR(folderStatus.st_mode) || !Private(folderStatus)))
    {
        // Another user could change or plant journals there.
        errno = EPERM;
        return {};
    }
    RemoveStaleJournalParts(folder);
    std::string part = folder + "/" + kJournalPartPrefix + kJournalPartRandom;
    const int journal = ::mkostemp(part.data(), O_CLOEXEC);
    if (journal < 0)
        return {};
    // Held while written, so another save's clean-up leaves it.
    ::flock(journal, LOCK_EX | LOCK_NB);
    SJournalHeader header = binding;
    std::memcpy(header.magic, kJournalMagic, sizeof kJournalMagic);
    header.device = static_cast<uint64_t>(status.st_dev);
    header.inode = static_cast<uint64_t>(status.st_ino);
    header.size = size;
    header.oldSize = old.size();
    const std::string path = folder + "/" + JournalName(status.st_dev, status.st_ino);
    const bool written = WriteAll(journal, reinterpret_cast<const char*>(&header), sizeof header, false) &&
                         WriteAll(journal, data, size, false) && WriteAll(journal, old.data(), old.size(), false) &&
                         ::fsync(journal) == 0 &&
                         (marked < 0 || ::fsync(marked) == 0);
    const int error = errno;
    ::close(journal);
    if (!written || ::rename(part.c_str(), path.c_str()) != 0)
    {
        const int failed = written ? errno : error;
        ::unlink(part.c_str());
        errno = failed;
        return {};
    }
    SyncPath(folder.c_str(), O_DIRECTORY);
    return path;
}

} // namespace

bool CReplacingFile::IsTemporaryName(const char* name)
{
    if (!name || std::strlen(name) != kTemporaryLength ||
        std::strncmp(name, kTemporaryPrefix, sizeof kTemporaryPrefix - 1) != 0 ||
        std::strcmp(name + kTemporaryLength - (sizeof kTemporarySuffix - 1), kTemporarySuffix) != 0)
        return false;
    const char* random = name + sizeof kTemporaryPrefix - 1;
    for (size_t i = 0; i < kTemporaryRandom + kTemporaryCheck; ++i)
        if (!std::strchr(kDigits, random[i]) || random[i] == '\0')
            return false;
    return CheckDigits(random).compare(0, kTemporaryCheck, random + kTemporaryRandom, kTemporaryCheck) == 0;
}

void CReplacingFile::RemoveStaleTemporaries(const char* folder)
{
    DIR* directory = folder ? ::opendir(folder) : nullptr;
    if (!directory)
        return;
    RemoveStaleUnheldFiles(directory, IsTemporaryName);
}

bool CReplacingFile::FinishUnfinishedSave(const char* path)
{
    if (!path || !*path)
        return true;
    const std::string target = FollowLinks(path);
    struct stat status{};
    const std::string folder = JournalFolder(false);
    if (folder.empty() || ::stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return true;
    struct stat journal{};
    if (::stat((folder + "/" + JournalName(status.st_dev, status.st_ino)).c_str(), &journal) != 0)
        return true;
    const int descriptor = OpenTarget(target.c_str());
    if (descriptor < 0)
        return false;
    bool finished = false;
    if (LockExclusive(descriptor) && ::fstat(descriptor, &status) == 0)
        finished = FinishJournal(descriptor, status, target.c_str());
    ::close(descriptor);
    return finished;
}

int CReplacingFile::OpenForReading(const char* path)
{
    if (!path || !*path)
    {
        errno = ENOENT;
        return -1;
    }
    for (int attempt = 0;; ++attempt)
    {
        const bool finished = FinishUnfinishedSave(path);
        // Not blocking, so that a pipe nobody writes to is refused, not waited on.
        const int descriptor = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0)
            return -1;
        struct stat status{};
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        {
            const int error = errno;
            ::close(descriptor);
            errno = S_ISREG(status.st_mode) ? error : EINVAL;
            return -1;
        }
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        if (!Lock(descriptor, LOCK_SH))
        {
            const int error = errno;
            ::close(descriptor);
            errno = error;
            return -1;
        }
        // No save runs while the lock is held, so a journal now is that of a
        // save killed since the check above: finished, and the file opened
        // again. One this user cannot finish is read as the file stands.
        const std::string folder = JournalFolder(false);
        struct stat journal{};
        if (!finished || attempt == 2 || folder.empty() ||
            ::stat((folder + "/" + JournalName(status.st_dev, status.st_ino)).c_str(), &journal) != 0)
            return descriptor;
        ::close(descriptor);
    }
}

CReplacingFile::CReplacingFile(const char* path)
{
    if (!path || !*path)
    {
        m_error = ENOENT;
        return;
    }
    m_target = FollowLinks(path);
    if (!Open())
        Fail();
}

// Takes the lock of the existing target, the file its name holds once the
// lock is had (a save before may have renamed another file over it).
bool CReplacingFile::LockTarget()
{
    for (;;)
    {
        struct stat locked{};
        struct stat named{};
        if (!LockExclusive(m_targetDescriptor) || ::fstat(m_targetDescriptor, &locked) != 0)
            return false;
        const bool same = ::stat(m_target.c_str(), &named) == 0 && named.st_dev == locked.st_dev &&
                          named.st_ino == locked.st_ino;
        if (same)
        {
            m_existing = {static_cast<unsigned long long>(locked.st_dev),
                          static_cast<unsigned long long>(locked.st_ino),
                          locked.st_uid,
                          locked.st_gid,
                          static_cast<unsigned>(locked.st_mode),
                          static_cast<unsigned long long>(locked.st_nlink)};
            return FinishJournal(m_targetDescriptor, locked, m_target.c_str());
        }
        ::close(m_targetDescriptor);
        m_targetDescriptor = OpenTarget(m_target.c_str());
        if (m_targetDescriptor < 0)
            return false;
    }
}

bool CReplacingFile::Open()
{
    struct stat existing{};
    m_exists = ::stat(m_target.c_str(), &existing) == 0;
    if (!m_exists && errno != ENOENT)
        return false;
    if (m_exists && !S_ISREG(existing.st_mode))
    {
        // A device or a pipe cannot be replaced: it is written as it is. A
        // pipe nobody reads is refused rather than waited on.
        const int descriptor = ::open(m_target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        m_file = ::fdopen(descriptor, "wb");
        if (!m_file)
        {
            const int error = errno;
            ::close(descriptor);
            errno = error;
            return false;
        }
        m_mode = EMode::kDevice;
        return true;
    }
    // A file the caller could not open for writing is not replaced either,
    // though the folder would let a rename do it.
    if (m_exists)
    {
        m_targetDescriptor = OpenTarget(m_target.c_str());
        if (m_targetDescriptor < 0 || !LockTarget())
            return false;
    }
    const std::string folder = FolderOf(m_target);
    RemoveStaleTemporaries(folder.c_str());
    if (m_exists && m_existing.links > 1)
        return StartInPlace();
    m_temporaryDescriptor = CreateTemporary(folder, m_temporary);
    if (m_temporaryDescriptor < 0)
    {
        m_temporary.clear();
        return m_exists && (errno == EACCES || errno == EPERM) ? StartInPlace() : false;
    }
    if (m_exists)
    {
        // A new file that cannot take the old one's owner and group would
        // take them from the file, its owner refused it: written in place.
        struct stat made{};
        if ((::fchown(m_temporaryDescriptor, m_existing.uid, m_existing.gid) != 0 &&
             ::fchown(m_temporaryDescriptor, static_cast<uid_t>(-1), m_existing.gid) != 0) ||
            ::fstat(m_temporaryDescriptor, &made) != 0 || made.st_uid != m_existing.uid ||
            made.st_gid != m_existing.gid)
        {
            ::close(m_temporaryDescriptor);
            m_temporaryDescriptor = -1;
            ::unlink(m_temporary.c_str());
            m_temporary.clear();
            return StartInPlace();
        }
    }
    // The writer's stream has a descriptor of its own, so that it may close
    // it while this object keeps the temporary locked.
    const int descriptor = ::fcntl(m_temporaryDescriptor, F_DUPFD_CLOEXEC, 0);
    m_file = descriptor >= 0 ? ::fdopen(descriptor, "wb") : nullptr;
    if (!m_file)
    {
        const int error = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        errno = error;
        return false;
    }
    m_mode = EMode::kReplace;
    return true;
}

bool CReplacingFile::StartInPlace()
{
    m_file = ::open_memstream(&m_buffer, &m_size);
    if (!m_file)
        return false;
    m_mode = EMode::kInPlace;
    return true;
}

CReplacingFile::~CReplacingFile()
{
    if (m_file)
        std::fclose(m_file);
    std::free(m_buffer);
    if (!m_committed && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
    // The locks go last, once the file has its final content.
    if (m_temporaryDescriptor >= 0)
        ::close(m_temporaryDescriptor);
    if (m_targetDescriptor >= 0)
        ::close(m_targetDescriptor);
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

// A replacement the folder refuses to rename over the target (a sticky
// folder) is written in place instead: its data come back into memory.
bool CReplacingFile::MoveToMemory()
{
    const int descriptor = ::open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    std::FILE* memory = ::open_memstream(&m_buffer, &m_size);
    bool copied = memory != nullptr;
    char block[65536];
    for (ssize_t got = 0; copied && (got = ::read(descriptor, block, sizeof block)) != 0;)
        copied = got > 0 ? std::fwrite(block, 1, static_cast<size_t>(got), memory) == static_cast<size_t>(got)
                         : errno == EINTR;
    ::close(descriptor);
    if (memory && std::fclose(memory) != 0)
        copied = false;
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
    return copied;
}

bool CReplacingFile::WriteInPlace()
{
    struct stat status{};
    if (::fstat(m_targetDescriptor, &status) != 0)
        return Fail();
    // The data whole in a synced journal before the first old byte goes, so
    // a save cut short is finished by the next save or load of the file. The
    // journal keeps what the file holds now too, so that its replay can tell
    // what the cut save left from an edit made since. Without a journal (no
    // data folder to write it to, a full one, a target it cannot read) the
    // save is refused, the file as it was: a write in place cut short would
    // leave it torn for good.
    std::vector<char> old;
    if (!ReadContent(m_targetDescriptor, static_cast<size_t>(status.st_size), old))
    {
        errno = errno == EBADF ? EACCES : errno;
        return Fail();
    }
    // The target is marked with the journal's id, durably, before the
    // journal has its name, so that the journal never completes another file.
    SJournalHeader binding{};
    std::random_device random;
    for (unsigned char& byte : binding.id)
        byte = static_cast<unsigned char>(random());
    if (::fsetxattr(m_targetDescriptor, kMarkName, binding.id, sizeof binding.id, 0) == 0)
        binding.binding = kBoundByMark;
    else
    {
        ::fremovexattr(m_targetDescriptor, kMarkName);
        if (BirthOf(m_targetDescriptor, binding.birthSeconds, binding.birthNanoseconds))
            binding.binding = kBoundByBirth;
    }
    // Neither: saved without a journal rather than risk completing another file.
    const bool unbound = binding.binding == 0;
    const std::string journal =
        unbound ? std::string()
                : WriteJournal(status, binding, m_buffer, m_size, old,
                               binding.binding == kBoundByMark ? m_targetDescriptor : -1);
    if (journal.empty() && !unbound)
    {
        Fail();
        ::fremovexattr(m_targetDescriptor, kMarkName);
        return false;
    }
    // Space first where the file system reserves it: a full disk or a size
    // limit refuses before the old bytes go. One that cannot reserve
    // (EOPNOTSUPP) is written as it is. A reservation that fills the disk
    // part-way may have grown the file over the blocks it found: it is cut
    // back to its old length.
    if (m_size > 0)
        if (::fallocate(m_targetDescriptor, 0, 0, static_cast<off_t>(m_size)) != 0 && errno != EOPNOTSUPP &&
            errno != ENOSYS)
        {
            Fail();
            (void)!::ftruncate(m_targetDescriptor, status.st_size);
            ::fremovexattr(m_targetDescriptor, kMarkName);
            if (!journal.empty())
                ::unlink(journal.c_str());
            return false;
        }
    if (!WriteAll(m_targetDescriptor, m_buffer, m_size, true))
    {
        // Refused part-way (a full disk where nothing could be reserved): the
        // old bytes go back where they were, which needs no new space, and
        // the journal goes, so that no later load finishes a save that failed.
        Fail();
        if (WriteBackBackwards(m_targetDescriptor, old) &&
            ::ftruncate(m_targetDescriptor, status.st_size) == 0 && ::fsync(m_targetDescriptor) == 0)
        {
            ::fremovexattr(m_targetDescriptor, kMarkName);
            if (!journal.empty())
                ::unlink(journal.c_str());
        }
        return false;
    }
    if (::ftruncate(m_targetDescriptor, static_cast<off_t>(m_size)) != 0 || ::fsync(m_targetDescriptor) != 0)
        return Fail();
    // Whole: the mark goes first, so a journal outliving it is stale.
    ::fremovexattr(m_targetDescriptor, kMarkName);
    if (!journal.empty())
        ::unlink(journal.c_str());
    return true;
}

bool CReplacingFile::Commit()
{
    if (m_mode == EMode::kNone || m_committed)
        return false;
    if (m_file)
    {
        const bool written = std::fflush(m_file) == 0 && !std::ferror(m_file);
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        if (!written || !closed)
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
    // The data are in: the file takes the target's attributes and mode (the
    // mode last, as the access list sets its own bits), and is synced.
    if (m_exists)
        CopyAttributes(m_targetDescriptor, m_temporaryDescriptor);
    const mode_t mode = m_exists ? static_cast<mode_t>(m_existing.mode & 07777) : (0666 & ~CurrentUmask());
    if (::fchmod(m_temporaryDescriptor, mode) != 0 || ::fsync(m_temporaryDescriptor) != 0)
        return Fail();
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
    {
        if (!m_exists || (errno != EPERM && errno != EACCES) || !MoveToMemory())
            return Fail();
        m_mode = EMode::kInPlace;
        m_committed = WriteInPlace();
        return m_committed;
    }
    m_committed = true;
    // The rename itself lasts only once the folder is synced. The new file is
    // in place whatever this answers, so a folder that cannot be synced (some
    // file systems refuse) does not fail the save.
    SyncPath(FolderOf(m_target).c_str(), O_DIRECTORY);
    return true;
}

} // namespace Orrin::System
