#include "core/files/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>

#include <gtest/gtest.h>

#include "core/serialization/xml_data_object.h"
#include "tests/core/files/killed_save.h"
#include "tests/core/in_lanes.h"
#include "tests/core/scoped_file_size_limit.h"
#include "tests/core/scoped_temp_directory.h"

// Counts the syncs of files and of folders, to show what a save makes durable;
// and kills the process at the write itself when a kill test asks: at the sync
// of a replacing file's data, or half-way through a write in place.
namespace {
int g_fileSyncs = 0;
int g_folderSyncs = 0;
enum class EKillAt { kNowhere, kSync, kWriteInPlace };
EKillAt g_killAt = EKillAt::kNowhere;
bool g_noFallocate = false;
bool g_fallocateFillsDisk = false;
bool g_diskFull = false;
bool g_noLocks = false;
bool g_noMarks = false;
} // namespace

// A file system that keeps no locks (NFS without its lock service).
extern "C" int flock(int descriptor, int operation)
{
    if (g_noLocks)
    {
        errno = ENOLCK;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_flock, descriptor, operation));
}

// A file system that keeps no extended attributes: the journal of a save in
// place is tied to its target by the target's birth time instead.
extern "C" int fsetxattr(int descriptor, const char* name, const void* value, size_t size, int flags)
{
    if (g_noMarks)
    {
        errno = ENOTSUP;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsetxattr, descriptor, name, value, size, flags));
}

extern "C" int fsync(int descriptor)
{
    struct stat status{};
    if (::fstat(descriptor, &status) == 0)
        ++(S_ISDIR(status.st_mode) ? g_folderSyncs : g_fileSyncs);
    if (g_killAt == EKillAt::kSync && !S_ISDIR(status.st_mode))
        ::raise(SIGKILL);
    return static_cast<int>(::syscall(SYS_fsync, descriptor));
}

// A file system without space reservation (NFS 3, some FUSE ones): the call
// is refused, and the C library's emulation reads each block before it writes.
extern "C" int fallocate(int descriptor, int mode, off_t offset, off_t length)
{
    // A disk that fills part-way through the reservation: as ext4 does, the
    // blocks found stay and the file's size grows over them.
    if (g_fallocateFillsDisk)
    {
        ::syscall(SYS_fallocate, descriptor, mode, offset, length / 2);
        errno = ENOSPC;
        return -1;
    }
    if (g_noFallocate)
    {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fallocate, descriptor, mode, offset, length));
}

extern "C" int posix_fallocate(int descriptor, off_t offset, off_t length)
{
    if (g_noFallocate)
    {
        char byte = 0;
        return ::pread(descriptor, &byte, 1, offset) < 0 ? errno : 0;
    }
    return ::syscall(SYS_fallocate, descriptor, 0, offset, length) == 0 ? 0 : errno;
}

extern "C" ssize_t pwrite(int descriptor, const void* data, size_t size, off_t offset)
{
    // A full disk: a file's own blocks take writes, nothing past its end does.
    if (g_diskFull)
    {
        struct stat status{};
        if (::fstat(descriptor, &status) != 0 || offset >= status.st_size)
        {
            errno = ENOSPC;
            return -1;
        }
        size = std::min(size, static_cast<size_t>(status.st_size - offset));
    }
    if (g_killAt == EKillAt::kWriteInPlace && size > 1)
    {
        ::syscall(SYS_pwrite64, descriptor, data, size / 2, offset);
        ::raise(SIGKILL);
    }
    return static_cast<ssize_t>(::syscall(SYS_pwrite64, descriptor, data, size, offset));
}

namespace Orrin::System {
namespace {

using Testing::CScopedTempDirectory;

std::string Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

mode_t Mode(const std::string& path)
{
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Save(const std::string& path, const std::string& text)
{
    CReplacingFile file(path.c_str());
    return file.GetFile() && std::fputs(text.c_str(), file.GetFile()) >= 0 && file.Commit();
}

// HOME moved to a fresh folder for the test's life, so the application's data
// folder a save writes its journal to is the test's own.
class CScopedHome
{
public:
    CScopedHome()
    {
        const char* home = std::getenv("HOME");
        m_had = home != nullptr;
        if (home)
            m_old = home;
        ::setenv("HOME", m_folder.Path().c_str(), 1);
    }
    ~CScopedHome()
    {
        if (m_had)
            ::setenv("HOME", m_old.c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    const std::string& Path() const { return m_folder.Path(); }

private:
    CScopedTempDirectory m_folder;
    std::string m_old;
    bool m_had = false;
};

// A replaced file keeps its mode; a new one gets what the umask leaves (a
// temporary file's private 0600 would hide a shared preset from its group).
TEST(ReplacingFileTest, TheReplacedFileKeepsItsModeAndANewOneGetsTheUmasksMode)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const mode_t mask = ::umask(022);
    for (const mode_t mode : {0644, 0640, 0600, 0664})
    {
        const std::string path = folder / "kept";
        folder.WriteFile("kept", "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_TRUE(Save(path, "new"));
        EXPECT_EQ(Read(path), "new");
        EXPECT_EQ(Mode(path), mode) << std::oct << mode;
    }
    EXPECT_TRUE(Save(folder / "fresh", "text"));
    EXPECT_EQ(Mode(folder / "fresh"), 0644u);
    ::umask(mask);
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"fresh", "kept"}));
}

// Whatever ends the save before its commit leaves the old file, and nothing
// beside it.
TEST(ReplacingFileTest, AnUncommittedOrFailedSaveLeavesTheTargetAsItWas)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder.WriteFile("state", "old");
    {
        CReplacingFile file(path.c_str());
        ASSERT_NE(file.GetFile(), nullptr);
        std::fputs("half", file.GetFile());
    }
    EXPECT_EQ(Read(path), "old");

    // A write error on the way in.
    {
        CReplacingFile file(path.c_str());
        ASSERT_NE(file.GetFile(), nullptr);
        std::fputs("bad", file.GetFile());
        std::fgetc(file.GetFile()); // reading a write-only stream sets its error
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(Read(path), "old");

    // Targets that give no file: nothing to commit.
    const std::string directory = folder.MakeDirectory("directory");
    for (const std::string& target : {directory, folder / "no/such/file", std::string()})
    {
        CReplacingFile file(target.c_str());
        EXPECT_EQ(file.GetFile(), nullptr) << target;
        EXPECT_FALSE(file.Commit()) << target;
    }
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"directory", "state"}));
}

// A link is followed to the file it names, which is replaced; a device is
// written in place, and a pipe only when something reads it.
TEST(ReplacingFileTest, ALinkReplacesTheFileItNamesADeviceIsWrittenInPlaceAndAnUnreadPipeIsRefused)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string real = folder.WriteFile("real", "old");
    const std::string link = folder / "link";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    EXPECT_TRUE(Save(link, "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Read(real), "new");

    EXPECT_TRUE(Save("/dev/null", "nothing"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    // A pipe that nobody reads would hold the save for ever.
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(Save(pipe, "nothing"));
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// The save as a user's process would make it: in a child process, as `nobody`
// when `unprivileged` (with `group` among its groups), under a file-size limit
// when `sizeLimit` is not 0. Answers the save's error (0 when it saved).
int SaveInChild(const std::string& path, const std::string& text, bool unprivileged, gid_t group = 0,
                rlim_t sizeLimit = 0)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        return -1;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    CScopedTempDirectory home;
    if (!home.IsValid() || ::chown(home.Path().c_str(), uid, gid) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (unprivileged && (::setgroups(1, &group) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(255);
        // The user's own data folder, where a save in place keeps its journal.
        if (unprivileged)
            ::setenv("HOME", home.Path().c_str(), 1);
        const Testing::CScopedFileSizeLimit limit(sizeLimit ? sizeLimit : RLIM_INFINITY);
        if (!limit.IsActive())
            ::_exit(255);
        int error = 0;
        {
            CReplacingFile file(path.c_str());
            const bool put = file.GetFile() && std::fputs(text.c_str(), file.GetFile()) >= 0;
            error = file.Commit() && put ? 0 : file.GetError() & 0x7f;
        }
        ::_exit(error);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct SOwner
{
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool operator==(const SOwner& other) const
    {
        return uid == other.uid && gid == other.gid && mode == other.mode;
    }
};

SOwner OwnerOf(const std::string& path)
{
    struct stat status{};
    ::stat(path.c_str(), &status);
    return {status.st_uid, status.st_gid, static_cast<mode_t>(status.st_mode & 07777)};
}

// A file as a user's file system holds it, saved over as the user would; what
// is on disk afterwards. Rows that change owners or run as another user need
// root to arrange.
TEST(ReplacingFileTest, EveryKindOfTargetIsSavedOrRefusedWithoutLosingTheOldFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "arranging other users' files needs root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t user = nobody->pw_uid;
    const gid_t group = 29; // not nobody's own group
    const std::string longName(250, 'p');
    const std::string large(8192, 'n');
    const CScopedHome home;

    struct SRow
    {
        const char* name;
        // Lays out the folder (world-searchable, owned by `nobody`); answers the path saved.
        std::function<std::string(CScopedTempDirectory&)> arrange;
        // Saves; answers the error (0 when saved).
        std::function<int(const std::string&)> save;
        int error;
        std::function<void(CScopedTempDirectory&, const std::string&)> check;
    };
    const auto asRoot = [](const std::string& text) {
        return [text](const std::string& path) { return Save(path, text) ? 0 : -1; };
    };
    const auto asMember = [&](const std::string& text, rlim_t sizeLimit = 0) {
        return [=](const std::string& path) { return SaveInChild(path, text, true, group, sizeLimit); };
    };
    // "preset", of `nobody` and the group with `mode`, in a folder left to
    // root when `lockFolder`.
    const auto owned = [&](mode_t mode, bool lockFolder = false) {
        return [=](CScopedTempDirectory& folder) {
            const std::string path = folder.WriteFile("preset", "old");
            EXPECT_EQ(::chown(path.c_str(), user, group), 0);
            EXPECT_EQ(::chmod(path.c_str(), mode), 0);
            if (lockFolder)
                EXPECT_EQ(::chown(folder.Path().c_str(), 0, 0), 0);
            return path;
        };
    };
    // "preset" of another user (uid 1000) and the group, in a folder of root
    // every user may write, sticky when `sticky`.
    const uid_t other = 1000;
    const auto othersIn = [=](mode_t mode, bool sticky) {
        return [=](CScopedTempDirectory& folder) {
            const std::string path = folder.WriteFile("preset", "old");
            EXPECT_EQ(::chown(path.c_str(), other, group), 0);
            EXPECT_EQ(::chmod(path.c_str(), mode), 0);
            EXPECT_EQ(::chown(folder.Path().c_str(), 0, 0), 0);
            EXPECT_EQ(::chmod(folder.Path().c_str(), sticky ? 01777 : 0777), 0);
            return path;
        };
    };
    // An access list that lets `nobody` read, and an attribute of the user's.
    std::string acl(sizeof(posix_acl_xattr_header), '\0');
    {
        posix_acl_xattr_header header{};
        header.a_version = POSIX_ACL_XATTR_VERSION;
        std::memcpy(acl.data(), &header, sizeof header);
        const std::pair<int, int> entries[] = {{ACL_USER_OBJ, ACL_READ | ACL_WRITE}, {ACL_USER, ACL_READ},
                                               {ACL_GROUP_OBJ, ACL_READ}, {ACL_MASK, ACL_READ}, {ACL_OTHER, 0}};
        for (const auto& [tag, permissions] : entries)
        {
            posix_acl_xattr_entry entry{};
            entry.e_tag = static_cast<decltype(entry.e_tag)>(tag);
            entry.e_perm = static_cast<decltype(entry.e_perm)>(permissions);
            entry.e_id = tag == ACL_USER ? user : static_cast<decltype(entry.e_id)>(ACL_UNDEFINED_ID);
            acl.append(reinterpret_cast<const char*>(&entry), sizeof entry);
        }
    }
    const std::pair<std::string, std::string> attributes[] = {{"system.posix_acl_access", acl},
                                                              {"user.orrin.note", "kept"}};
    const auto attribute = [](const std::string& path, const std::string& name) {
        std::string value(4096, '\0');
        const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        value.resize(size > 0 ? static_cast<size_t>(size) : 0);
        return value;
    };
    // The file holds `text` and has `owner`, with nothing beside it.
    const auto holds = [](const std::string& text, SOwner owner) {
        return [=](CScopedTempDirectory& folder, const std::string& path) {
            EXPECT_EQ(Read(path), text);
            EXPECT_EQ(OwnerOf(path), owner);
            EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"preset"}));
        };
    };
    const SRow rows[] = {
        {"a full disk keeps the old file", owned(0644),
         [&](const std::string& path) { return SaveInChild(path, large, false, 0, 4096); }, EFBIG,
         holds("old", {user, group, 0644})},
        {"a read-only file is refused", owned(0444), asMember("new"), EACCES, holds("old", {user, group, 0444})},
        {"a member of the file's group keeps the group", owned(0660), asMember("new"), 0,
         holds("new", {user, group, 0660})},
        {"root keeps another user's owner and group", owned(0640), asRoot("new"), 0,
         holds("new", {user, group, 0640})},
        {"a writable file in a folder the user cannot write is saved", owned(0644, true), asMember("n"), 0,
         holds("n", {user, group, 0644})},
        {"the same file under a size limit keeps its old bytes", owned(0644, true), asMember(large, 4096), EFBIG,
         holds("old", {user, group, 0644})},
        {"a member of the group saves another user's file, which keeps its owner", othersIn(0660, false),
         asMember("new"), 0, holds("new", {other, group, 0660})},
        {"in a sticky folder a file the user may write is saved", othersIn(0660, true), asMember("new"), 0,
         holds("new", {other, group, 0660})},
        {"extended attributes and the access list are kept",
         [&](CScopedTempDirectory& folder) {
             const std::string path = owned(0640)(folder);
             for (const auto& [name, value] : attributes)
                 EXPECT_EQ(::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0) << name;
             return path;
         },
         asRoot("new"), 0,
         [&](CScopedTempDirectory& folder, const std::string& path) {
             holds("new", {user, group, 0640})(folder, path);
             for (const auto& [name, value] : attributes)
                 EXPECT_EQ(attribute(path, name), value) << name;
         }},
        {"a file system without space reservation still saves in place",
         [&](CScopedTempDirectory& folder) {
             const std::string path = owned(0660)(folder);
             EXPECT_EQ(::link(path.c_str(), (folder / "linked").c_str()), 0);
             return path;
         },
         [&](const std::string& path) {
             g_noFallocate = true;
             const int error = SaveInChild(path, "new", true, group);
             g_noFallocate = false;
             return error;
         },
         0,
         [&](CScopedTempDirectory& folder, const std::string& path) {
             EXPECT_EQ(Read(path), "new");
             EXPECT_EQ(Read(folder / "linked"), "new");
             EXPECT_EQ(OwnerOf(path), (SOwner{user, group, 0660}));
         }},
        {"a disk that fills during the reservation leaves the file as it was",
         [&](CScopedTempDirectory& folder) {
             const std::string path = owned(0660)(folder);
             EXPECT_EQ(::link(path.c_str(), (folder / "linked").c_str()), 0);
             return path;
         },
         [&](const std::string& path) {
             g_fallocateFillsDisk = true;
             const int error = SaveInChild(path, large, true, group);
             g_fallocateFillsDisk = false;
             return error;
         },
         ENOSPC,
         [&](CScopedTempDirectory& folder, const std::string& path) {
             EXPECT_EQ(Read(path), "old");
             EXPECT_EQ(Read(folder / "linked"), "old");
         }},
        {"a full disk without space reservation leaves the file as it was, also once loaded",
         [&](CScopedTempDirectory& folder) {
             const std::string path = owned(0660)(folder);
             EXPECT_EQ(::link(path.c_str(), (folder / "linked").c_str()), 0);
             return path;
         },
         [&](const std::string& path) {
             g_noFallocate = g_diskFull = true;
             CReplacingFile file(path.c_str());
             const bool saved = file.GetFile() && std::fputs(large.c_str(), file.GetFile()) >= 0 && file.Commit();
             g_noFallocate = g_diskFull = false;
             return saved ? 0 : file.GetError();
         },
         ENOSPC,
         [&](CScopedTempDirectory& folder, const std::string& path) {
             EXPECT_EQ(Read(path), "old");
             EXPECT_TRUE(CReplacingFile::FinishUnfinishedSave(path.c_str()));
             EXPECT_EQ(Read(path), "old");
             EXPECT_EQ(Read(folder / "linked"), "old");
         }},
        {"a dangling link makes its target and stays a link",
         [](CScopedTempDirectory& folder) {
             const std::string link = folder / "link";
             EXPECT_EQ(::symlink("made", link.c_str()), 0);
             return link;
         },
         asRoot("new"), 0,
         [](CScopedTempDirectory& folder, const std::string& link) {
             EXPECT_TRUE(std::filesystem::is_symlink(link));
             EXPECT_EQ(Read(folder / "made"), "new");
         }},
        {"hard links all see the new content",
         [](CScopedTempDirectory& folder) {
             const std::string path = folder.WriteFile("preset", "old");
             EXPECT_EQ(::link(path.c_str(), (folder / "other").c_str()), 0);
             return path;
         },
         asRoot("new"), 0,
         [](CScopedTempDirectory& folder, const std::string& path) {
             EXPECT_EQ(Read(path), "new");
             EXPECT_EQ(Read(folder / "other"), "new");
             EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"other", "preset"}));
         }},
        {"a name near the limit is saved",
         [&](CScopedTempDirectory& folder) { return folder.WriteFile(longName, "old"); }, asRoot("new"), 0,
         [&](CScopedTempDirectory& folder, const std::string& path) {
             EXPECT_EQ(Read(path), "new");
             EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{longName}));
         }},
        {"a temporary left by a killed save goes with the next save",
         [](CScopedTempDirectory& folder) {
             const std::string path = folder.WriteFile("preset", "old");
             EXPECT_FALSE(Testing::LeaveKilledSave(path).empty());
             EXPECT_EQ(Names(folder.Path()).size(), 2u);
             return path;
         },
         asRoot("new"), 0,
         [](CScopedTempDirectory& folder, const std::string& path) {
             EXPECT_EQ(Read(path), "new");
             EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"preset"}));
         }},
        {"a temporary of a save still writing stays",
         [](CScopedTempDirectory& folder) {
             const std::string path = folder.WriteFile("preset", "old");
             EXPECT_FALSE(Testing::LeaveKilledSave(path, 0).empty());
             return path;
         },
         asRoot("new"), 0,
         [](CScopedTempDirectory& folder, const std::string& path) {
             EXPECT_EQ(Read(path), "new");
             EXPECT_EQ(Names(folder.Path()).size(), 2u);
         }},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        CScopedTempDirectory folder;
        ASSERT_TRUE(folder.IsValid());
        ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
        ASSERT_EQ(::chown(folder.Path().c_str(), user, group), 0);
        const std::string path = row.arrange(folder);
        EXPECT_EQ(row.save(path), row.error);
        row.check(folder, path);
    }
}

// A folder as full as a user's preset library: one save clears what every
// killed save left, and nothing else.
TEST(ReplacingFileTest, OneSaveClearsTheStaleTemporariesOfAFullFolder)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    constexpr int kPresets = 5000;
    constexpr int kKilled = 20;
    for (int i = 0; i < kPresets; ++i)
        folder.WriteFile("preset" + std::to_string(i) + ".fxp", "old");
    // Aged only once all are there: each save clears the stale ones before it.
    std::vector<std::string> temporaries;
    for (int i = 0; i < kKilled; ++i)
        temporaries.push_back(Testing::LeaveKilledSave(folder / ("preset" + std::to_string(i) + ".fxp"), 0));
    for (const std::string& temporary : temporaries)
        ASSERT_TRUE(Testing::AgeFile(temporary, 120)) << temporary;
    ASSERT_EQ(Names(folder.Path()).size(), static_cast<size_t>(kPresets + kKilled));
    EXPECT_TRUE(Save(folder / "preset0.fxp", "new"));
    EXPECT_EQ(Names(folder.Path()).size(), static_cast<size_t>(kPresets));
    EXPECT_EQ(Read(folder / "preset0.fxp"), "new");
    EXPECT_EQ(Read(folder / "preset1.fxp"), "old");
}

// A save lasts a power loss: the new file is synced before the rename makes it
// the target, and the folder after it; a save written in place syncs its
// journal and the journal's folder, then the file.
TEST(ReplacingFileTest, ASaveSyncsTheFileAndThenItsFolder)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string single = folder.WriteFile("single", "old");
    const std::string shared = folder.WriteFile("shared", "old");
    ASSERT_EQ(::link(shared.c_str(), (folder / "linked").c_str()), 0);
    // Written in place, the journal is synced, then the target's mark, then
    // the journal's folder, then the file.
    const CScopedHome home;
    for (const auto& [target, fileSyncs, folderSyncs] :
         {std::tuple{folder / "new", 1, 1}, {single, 1, 1}, {shared, 3, 1}})
    {
        g_fileSyncs = g_folderSyncs = 0;
        EXPECT_TRUE(Save(target, "text")) << target;
        EXPECT_EQ(g_fileSyncs, fileSyncs) << target;
        EXPECT_EQ(g_folderSyncs, folderSyncs) << target;
    }
}

// An XML document of about `size` bytes made of `letter`.
std::string Document(char letter, size_t size)
{
    return "<preset>" + std::string(size, letter) + "</preset>";
}

// The clean-up of stale temporaries removes what a killed save left and
// nothing else: not a user's file that looks like one, nor the temporary of a
// save still writing, however long it has been idle (a slow download).
TEST(ReplacingFileTest, TheCleanUpLeavesAUsersOwnFileAndTheTemporaryOfAnIdleSave)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string own = folder.WriteFile(".orrin~MyNotes1.tmp", "mine");
    ASSERT_TRUE(Testing::AgeFile(own, 120));
    const std::string killed = Testing::LeaveKilledSave(folder / "other", 120);
    ASSERT_FALSE(killed.empty());
    const std::string download = folder / "download";
    int go[2];
    int started[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(started), 0);
    const pid_t writer = ::fork();
    if (writer == 0)
    {
        ::close(go[1]);
        ::close(started[0]);
        CReplacingFile file(download.c_str());
        const bool first = file.GetFile() && std::fputs("first ", file.GetFile()) >= 0 && std::fflush(file.GetFile()) == 0;
        (void)!::write(started[1], "s", 1);
        char byte = 0;
        (void)!::read(go[0], &byte, 1);
        const bool rest = first && std::fputs("rest", file.GetFile()) >= 0;
        ::_exit(file.Commit() && rest ? 0 : 3);
    }
    ASSERT_GT(writer, 0);
    ::close(go[0]);
    ::close(started[1]);
    char byte = 0;
    ASSERT_EQ(::read(started[0], &byte, 1), 1);
    std::string idle;
    for (const std::string& name : Names(folder.Path()))
        if (name != ".orrin~MyNotes1.tmp" && folder / name != killed && name.rfind(".orrin~", 0) == 0)
            idle = folder / name;
    ASSERT_FALSE(idle.empty()) << ::testing::PrintToString(Names(folder.Path()));
    ASSERT_TRUE(Testing::AgeFile(idle, 120));
    EXPECT_TRUE(Save(folder / "preset", "saved"));
    EXPECT_TRUE(std::filesystem::exists(own));
    EXPECT_TRUE(std::filesystem::exists(idle));
    EXPECT_FALSE(std::filesystem::exists(killed));
    ::close(go[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(download), "first rest");
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{".orrin~MyNotes1.tmp", "download", "preset"}));
}

// While a private file is saved over and over, another user watching its
// folder tries to open everything it sees there: it opens nothing.
TEST(ReplacingFileTest, AnotherUserWatchingTheFolderOpensNothingWhileAPrivateFileIsSaved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as another user needs root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    const std::string path = folder.WriteFile("private", "secret");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    int stop[2];
    int ready[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t watcher = ::fork();
    if (watcher == 0)
    {
        ::close(stop[1]);
        ::close(ready[0]);
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(255);
        (void)!::write(ready[1], "r", 1);
        int opened = 0;
        pollfd stopped{stop[0], POLLIN, 0};
        while (::poll(&stopped, 1, 0) == 0)
        {
            DIR* directory = ::opendir(folder.Path().c_str());
            if (!directory)
                ::_exit(254);
            while (const dirent* entry = ::readdir(directory))
            {
                const int descriptor = ::openat(::dirfd(directory), entry->d_name, O_RDONLY | O_NONBLOCK);
                if (descriptor >= 0)
                {
                    struct stat status{};
                    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
                        ++opened;
                    ::close(descriptor);
                }
            }
            ::closedir(directory);
        }
        ::_exit(std::min(opened, 250));
    }
    ASSERT_GT(watcher, 0);
    ::close(stop[0]);
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const mode_t mask = ::umask(022);
    int saved = 0;
    for (int i = 0; i < 300; ++i)
        saved += Save(path, "secret " + std::to_string(i)) ? 1 : 0;
    ::umask(mask);
    ::close(stop[1]);
    ::close(ready[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(watcher, &status, 0), watcher);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "files the other user opened";
    EXPECT_EQ(saved, 300);
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Read(path), "secret 299");
}

// The target of the save tests below: a file of its own (replaced by a rename)
// or one with a second hard link (written in place).
struct STargetKind
{
    const char* name;
    bool linked;
};
constexpr STargetKind kTargetKinds[] = {{"replaced", false}, {"written in place", true}};

std::string ArrangeTarget(CScopedTempDirectory& folder, const STargetKind& kind, const std::string& text)
{
    const std::string path = folder.WriteFile("preset", text);
    if (kind.linked)
        EXPECT_EQ(::link(path.c_str(), (folder / "linked").c_str()), 0);
    return path;
}

using Testing::CScopedTempInMemory;
using Testing::InLanes;
constexpr int kLanes = 8;

// Two processes save the same target at once, 200 times: each answers true
// and the file is always one whole save of one of them. The documents span
// many writes of the stream, so an unlocked pair of saves interleaves.
TEST(ReplacingFileTest, TwoProcessesSavingTheSameTargetLeaveOneWholeSave)
{
    CScopedTempInMemory inMemory;
    CScopedHome home;
    const std::string first = Document('a', 3 << 14);
    const std::string second = Document('b', 2 << 14);
    constexpr int kRounds = 200;
    for (const STargetKind& kind : kTargetKinds)
    {
        SCOPED_TRACE(kind.name);
        const auto [whole, answeredTrue] = InLanes(kLanes, [&](int lane) {
            CScopedTempDirectory folder;
            if (!folder.IsValid())
                return std::make_pair(0, 0);
            const std::string path = ArrangeTarget(folder, kind, first);
            int wholeRounds = 0;
            int trueAnswers = 0;
            for (int round = lane; round < kRounds; round += kLanes)
            {
                int start[2];
                if (::pipe(start) != 0)
                    break;
                pid_t savers[2];
                for (int i = 0; i < 2; ++i)
                {
                    savers[i] = ::fork();
                    if (savers[i] == 0)
                    {
                        ::close(start[1]);
                        char byte = 0;
                        (void)!::read(start[0], &byte, 1);
                        ::_exit(Save(path, i == 0 ? first : second) ? 0 : 1);
                    }
                }
                ::close(start[0]);
                ::close(start[1]);
                for (const pid_t saver : savers)
                {
                    int status = 0;
                    if (saver > 0 && ::waitpid(saver, &status, 0) == saver && WIFEXITED(status) &&
                        WEXITSTATUS(status) == 0)
                        ++trueAnswers;
                }
                const std::string text = Read(path);
                wholeRounds += text == first || text == second ? 1 : 0;
            }
            return std::make_pair(wholeRounds, trueAnswers);
        });
        EXPECT_EQ(whole, kRounds) << "rounds that left one whole save";
        EXPECT_EQ(answeredTrue, 2 * kRounds);
    }
}

// A save in place killed while it writes its journal leaves part of one in
// the journals' folder; a later save in place removes it once it is stale.
TEST(ReplacingFileTest, APartOfAJournalLeftByAKilledSaveGoesWithALaterSave)
{
    CScopedHome home;
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = ArrangeTarget(folder, kTargetKinds[1], "<preset>old</preset>");
    const pid_t saver = ::fork();
    if (saver == 0)
    {
        g_killAt = EKillAt::kSync;
        Save(path, "<preset>new</preset>");
        ::_exit(0);
    }
    ASSERT_GT(saver, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto parts = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
            if (entry.path().filename().string().rfind(".journal-", 0) == 0)
                found.push_back(entry.path().string());
        return found;
    };
    const std::vector<std::string> left = parts();
    ASSERT_EQ(left.size(), 1u) << "the killed save's part of a journal";
    ASSERT_TRUE(Testing::AgeFile(left[0], 120));
    EXPECT_TRUE(Save(path, "<preset>newer</preset>"));
    EXPECT_EQ(parts(), std::vector<std::string>{});
    EXPECT_EQ(Read(path), "<preset>newer</preset>");
}

// One process saves a file in place 200 times while another loads it over
// and over: every load reads one whole save, never one half-written.
TEST(ReplacingFileTest, ALoadNeverReadsAnInPlaceSaveHalfWritten)
{
    CScopedTempInMemory inMemory;
    CScopedHome home;
    const std::string first = Document('a', 3 << 14);
    const std::string second = Document('b', 2 << 14);
    std::string printed[2];
    for (int i = 0; i < 2; ++i)
    {
        Serialization::CXmlDataObject document("preset");
        ASSERT_TRUE(document.LoadFromString((i == 0 ? first : second).c_str()));
        char* text = nullptr;
        ASSERT_TRUE(document.SaveToString(text));
        printed[i] = text;
        delete[] text;
    }
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = ArrangeTarget(folder, kTargetKinds[1], first);
    constexpr int kSaves = 200;
    const pid_t saver = ::fork();
    if (saver == 0)
    {
        int saved = 0;
        for (int i = 0; i < kSaves; ++i)
            saved += Save(path, i % 2 == 0 ? second : first) ? 1 : 0;
        ::_exit(saved == kSaves ? 0 : 1);
    }
    ASSERT_GT(saver, 0);
    int loads = 0;
    int whole = 0;
    int status = 0;
    while (::waitpid(saver, &status, WNOHANG) == 0)
    {
        Serialization::CXmlDataObject document("preset");
        char* text = nullptr;
        if (document.LoadFromFile(path.c_str()) && document.SaveToString(text))
            whole += text == printed[0] || text == printed[1] ? 1 : 0;
        delete[] text;
        ++loads;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the saver's saves all answered true";
    EXPECT_GT(loads, 0);
    EXPECT_EQ(whole, loads) << "loads that read one whole save";
}

// A save killed at any moment: at random while saving over and over, and at
// the write itself. After the kill and the next load of the file (as presets
// and states are read), the file is byte for byte the old or the new one.
TEST(ReplacingFileTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileOnceLoaded)
{
    CScopedTempInMemory inMemory;
    CScopedHome home;
    const std::string old = Document('o', 3 << 13);
    const std::string fresh = Document('n', 2 << 13);
    constexpr int kKills = 500;
    for (const STargetKind& kind : kTargetKinds)
        for (const bool atTheWrite : {false, true})
        {
            SCOPED_TRACE(std::string(kind.name) + (atTheWrite ? ", killed at the write" : ", killed at random"));
            const auto [whole, loaded] = InLanes(kLanes, [&](int lane) {
                CScopedTempDirectory folder;
                if (!folder.IsValid())
                    return std::make_pair(0, 0);
                const std::string path = ArrangeTarget(folder, kind, old);
                std::mt19937 random(152 + lane);
                int wholeKills = 0;
                int loadedKills = 0;
                for (int kill = lane; kill < kKills; kill += kLanes)
                {
                    int ready[2];
                    if (::pipe(ready) != 0)
                        break;
                    const pid_t saver = ::fork();
                    if (saver == 0)
                    {
                        ::close(ready[0]);
                        if (atTheWrite)
                            g_killAt = kind.linked ? EKillAt::kWriteInPlace : EKillAt::kSync;
                        // The clock of a random kill starts once the saver runs.
                        (void)!::write(ready[1], "r", 1);
                        for (int i = 0;; ++i)
                            Save(path, i % 2 == 0 ? fresh : old);
                    }
                    ::close(ready[1]);
                    if (saver <= 0)
                    {
                        ::close(ready[0]);
                        break;
                    }
                    char byte = 0;
                    const bool running = ::read(ready[0], &byte, 1) == 1;
                    ::close(ready[0]);
                    if (!atTheWrite && running)
                    {
                        ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
                        ::kill(saver, SIGKILL);
                    }
                    int status = 0;
                    if (::waitpid(saver, &status, 0) != saver)
                        break;
                    Serialization::CXmlDataObject document("preset");
                    loadedKills += document.LoadFromFile(path.c_str()) ? 1 : 0;
                    const std::string text = Read(path);
                    wholeKills += text == old || text == fresh ? 1 : 0;
                    if (kind.linked)
                        wholeKills -= Read(folder / "linked") == text ? 0 : 1;
                }
                return std::make_pair(wholeKills, loadedKills);
            });
            EXPECT_EQ(whole, kKills) << "kills after which the file was whole";
            EXPECT_EQ(loaded, kKills);
        }
}


// An in-place save of `path` killed half-way through its write: the target is
// torn and the journal of the save waits in the data folder.
bool KillInPlaceSave(const std::string& path, const std::string& text)
{
    const pid_t saver = ::fork();
    if (saver == 0)
    {
        g_killAt = EKillAt::kWriteInPlace;
        Save(path, text);
        ::_exit(0);
    }
    int status = 0;
    return saver > 0 && ::waitpid(saver, &status, 0) == saver && WIFSIGNALED(status);
}

ino_t InodeOf(const std::string& path)
{
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Deletes the target (and its link) and writes new files holding `text`
// until one takes the target's inode: that file and its text, or no path.
std::pair<std::string, std::string> ReuseInodeOf(CScopedTempDirectory& folder, const std::string& path,
                                                 const std::string& text)
{
    const ino_t inode = InodeOf(path);
    ::unlink(path.c_str());
    ::unlink((folder / "linked").c_str());
    for (int i = 0; i < 2000; ++i)
    {
        const std::string made = folder.WriteFile("unrelated" + std::to_string(i), text);
        if (InodeOf(made) == inode)
            return std::make_pair(made, text);
    }
    return std::make_pair(std::string(), text);
}

std::vector<std::string> Journals(const std::string& home)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().extension() == ".journal")
            found.push_back(entry.path().string());
    return found;
}

// What is done to a target after its in-place save from `old` to `fresh` was
// killed; answers the file to load and what it must hold then (no file: the
// round could not be arranged).
struct SAfterKilledSave
{
    const char* name;
    std::function<std::pair<std::string, std::string>(CScopedTempDirectory&, const std::string&)> meanwhile;
};

// Each row, `rounds` times: a killed in-place save, the row's doing, a load;
// the file then holds what the row says and no journal is left.
void ExpectLoadsAfterKilledInPlaceSaves(const std::vector<SAfterKilledSave>& rows, const std::string& old,
                                        const std::string& fresh, int rounds)
{
    for (const SAfterKilledSave& row : rows)
    {
        SCOPED_TRACE(row.name);
        int kept = 0;
        int tried = 0;
        for (int round = 0; round < rounds; ++round)
        {
            CScopedHome home;
            CScopedTempDirectory folder;
            ASSERT_TRUE(folder.IsValid());
            const std::string path = ArrangeTarget(folder, kTargetKinds[1], old);
            ASSERT_TRUE(KillInPlaceSave(path, fresh));
            ASSERT_EQ(Journals(home.Path()).size(), 1u);
            if (g_noMarks)
            {
                ASSERT_EQ(::getxattr(path.c_str(), "user.orrin.unfinished-save", nullptr, 0), -1) << "no mark was set";
            }
            const auto [loaded, expected] = row.meanwhile(folder, path);
            // Another process on the machine may take the freed inode first.
            if (loaded.empty())
                continue;
            ++tried;
            Serialization::CXmlDataObject document("preset");
            document.LoadFromFile(loaded.c_str());
            kept += Read(loaded) == expected && Journals(home.Path()).empty() ? 1 : 0;
        }
        EXPECT_GE(tried, rounds / 2);
        EXPECT_EQ(kept, tried) << "loads after which the file held what it must and no journal was left";
    }
}

// The journal of a killed in-place save completes that save and no other:
// not a new file that took the freed inode of the deleted target, nor a
// target another member of its group has saved whole since.
TEST(ReplacingFileTest, AKilledInPlaceSavesJournalCompletesOnlyTheSaveItWasWrittenFor)
{
    const std::string old = Document('o', 3 << 13);
    const std::string fresh = Document('n', 2 << 13);
    const std::string other = Document('u', 1 << 12);
    const std::vector<SAfterKilledSave> rows = {
        {"nothing meanwhile: the next load finishes the save",
         [&](CScopedTempDirectory&, const std::string& path) { return std::make_pair(path, fresh); }},
        {"the target deleted and its inode taken by a new file",
         [&](CScopedTempDirectory& folder, const std::string& path) { return ReuseInodeOf(folder, path, other); }},
        {"saved whole since by another member, through their own data folder",
         [&](CScopedTempDirectory&, const std::string& path) {
             CScopedHome theirs;
             EXPECT_TRUE(Save(path, other));
             return std::make_pair(path, other);
         }},
        {"rewritten in place since by another program",
         [&](CScopedTempDirectory&, const std::string& path) {
             std::ofstream(path, std::ios::binary | std::ios::trunc) << other;
             return std::make_pair(path, other);
         }},
        {"one value near its end edited in place since by another program",
         [&](CScopedTempDirectory&, const std::string& path) {
             std::string edited = Read(path);
             edited[edited.size() - 20] = 'e';
             std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << edited;
             return std::make_pair(path, edited);
         }},
    };
    ExpectLoadsAfterKilledInPlaceSaves(rows, old, fresh, 20);
}

// Where the file system keeps no extended attributes, the journal is tied to
// its target by the target's birth time: it completes the killed save, and
// neither a new file that took the freed inode nor an edit made since.
TEST(ReplacingFileTest, WithoutExtendedAttributesTheTargetsBirthTimeTiesItsJournal)
{
    const std::string old = Document('o', 3 << 13);
    const std::string fresh = Document('n', 2 << 13);
    const std::string other = Document('u', 1 << 12);
    {
        CScopedTempDirectory probe;
        struct statx status{};
        if (::statx(AT_FDCWD, probe.Path().c_str(), 0, STATX_BTIME, &status) != 0 || !(status.stx_mask & STATX_BTIME))
            GTEST_SKIP() << "the temporary folder's file system keeps no birth times";
    }
    const std::vector<SAfterKilledSave> rows = {
        {"nothing meanwhile: the next load finishes the save",
         [&](CScopedTempDirectory&, const std::string& path) { return std::make_pair(path, fresh); }},
        {"the target deleted and its inode taken by a new file",
         // The old text, so that only the birth time tells the files apart.
         [&](CScopedTempDirectory& folder, const std::string& path) { return ReuseInodeOf(folder, path, old); }},
        {"rewritten in place since by another program",
         [&](CScopedTempDirectory&, const std::string& path) {
             std::ofstream(path, std::ios::binary | std::ios::trunc) << other;
             return std::make_pair(path, other);
         }},
    };
    g_noMarks = true;
    ExpectLoadsAfterKilledInPlaceSaves(rows, old, fresh, 10);
    g_noMarks = false;
}

// A save in place whose journal cannot be written is refused, saying why, and
// the file is left as it was: written without one, a kill could tear it.
TEST(ReplacingFileTest, ASaveInPlaceWhoseJournalCannotBeWrittenIsRefusedAndTheFileKept)
{
    const std::string old = Document('o', 1 << 13);
    const std::string fresh = Document('n', 1 << 13);
    struct SRow
    {
        const char* name;
        // Arranges the data folder under `home`; answers the errno expected.
        std::function<int(const std::string& home)> arrange;
        // The size limit the save runs under, 0 for none.
        rlim_t sizeLimit;
    };
    const SRow rows[] = {
        {"the application's data folder cannot be made",
         [](const std::string& home) {
             std::filesystem::create_directories(home + "/Library/Preferences");
             std::ofstream(home + "/Library/Preferences/Orrin") << "a file where the folder goes";
             return ENOTDIR;
         },
         0},
        {"the journal does not fit the space left",
         [](const std::string&) { return EFBIG; }, static_cast<rlim_t>(fresh.size())},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        CScopedHome home;
        CScopedTempDirectory folder;
        ASSERT_TRUE(folder.IsValid());
        const std::string path = ArrangeTarget(folder, kTargetKinds[1], old);
        const int expected = row.arrange(home.Path());
        bool saved = true;
        int error = 0;
        {
            std::unique_ptr<Testing::CScopedFileSizeLimit> limit;
            if (row.sizeLimit > 0)
                limit = std::make_unique<Testing::CScopedFileSizeLimit>(row.sizeLimit);
            CReplacingFile file(path.c_str());
            ASSERT_NE(file.GetFile(), nullptr);
            std::fputs(fresh.c_str(), file.GetFile());
            saved = file.Commit();
            error = file.GetError();
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, expected) << std::strerror(error);
        EXPECT_EQ(Read(path), old);
        EXPECT_TRUE(Journals(home.Path()).empty());
        EXPECT_EQ(::getxattr(path.c_str(), "user.orrin.unfinished-save", nullptr, 0), -1) << "no mark is left";
    }
}

// A journal, or a data folder, that another user owns or may write is never
// read: its data could be anyone's.
TEST(ReplacingFileTest, AJournalAnotherUserCouldHaveWrittenIsNotApplied)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to give files to another user";
    const std::string old = Document('o', 3 << 13);
    const std::string fresh = Document('n', 2 << 13);
    struct SRow
    {
        const char* name;
        bool folder;
        uid_t owner;
        mode_t mode;
    };
    const SRow rows[] = {
        {"a journal another user owns", false, 65534, 0600},
        {"a journal its group may write", false, 0, 0620},
        {"a journal anyone may write", false, 0, 0602},
        {"a folder another user owns", true, 65534, 0700},
        {"a folder its group may write", true, 0, 0770},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        CScopedHome home;
        CScopedTempDirectory folder;
        ASSERT_TRUE(folder.IsValid());
        const std::string path = ArrangeTarget(folder, kTargetKinds[1], old);
        ASSERT_TRUE(KillInPlaceSave(path, fresh));
        const std::vector<std::string> journals = Journals(home.Path());
        ASSERT_EQ(journals.size(), 1u);
        const std::string changed =
            row.folder ? std::filesystem::path(journals[0]).parent_path().string() : journals[0];
        ASSERT_EQ(::chown(changed.c_str(), row.owner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(changed.c_str(), row.mode), 0);
        const std::string torn = Read(path);
        Serialization::CXmlDataObject document("preset");
        document.LoadFromFile(path.c_str());
        EXPECT_EQ(Read(path), torn);
        EXPECT_EQ(Journals(home.Path()), journals) << "the journal is left as it is";
    }
}

// Runs `work` in a child process; answers what it answered, or "still
// waiting" when it has not within `seconds` (the child is then killed).
std::string AnswerWithin(const std::function<std::string()>& work, int seconds)
{
    int answer[2];
    if (::pipe(answer) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(answer[0]);
        const std::string text = work();
        (void)!::write(answer[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string text = "still waiting";
    pollfd ready{answer[0], POLLIN, 0};
    if (child > 0 && ::poll(&ready, 1, seconds * 1000) == 1)
    {
        text.clear();
        char block[512];
        for (ssize_t got = 0; (got = ::read(answer[0], block, sizeof block)) > 0;)
            text.append(block, static_cast<size_t>(got));
    }
    ::close(answer[0]);
    if (child > 0)
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return text;
}

// Any program that may read a file can lock it for ever: a load and a save
// of it wait a while, then fail naming the file as locked.
TEST(ReplacingFileTest, ALoadOrSaveOfAFileAnotherProgramKeepsLockedFailsInsteadOfWaitingForEver)
{
    CScopedHome home;
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string own = folder.WriteFile("own", "<a/>");
    const std::string linked = folder.WriteFile("linked", "<a/>");
    ASSERT_EQ(::link(linked.c_str(), (folder / "second name").c_str()), 0);
    const int ownLock = ::open(own.c_str(), O_RDONLY);
    const int linkedLock = ::open(linked.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(ownLock, LOCK_EX), 0);
    ASSERT_EQ(::flock(linkedLock, LOCK_EX), 0);
    struct SRow
    {
        const char* name;
        std::function<std::string()> work;
        std::string expected;
    };
    const std::string locked = own + " is locked by another program";
    const std::string saveRefused = std::string("refused: ") + std::strerror(EWOULDBLOCK);
    auto save = [&](const std::string& path) {
        CReplacingFile file(path.c_str());
        const bool saved = file.GetFile() && std::fputs("<b/>", file.GetFile()) >= 0 && file.Commit();
        return saved ? std::string("saved") : "refused: " + std::string(std::strerror(file.GetError()));
    };
    const SRow rows[] = {
        {"a load",
         [&] {
             Serialization::CXmlDataObject document("preset");
             return document.LoadFromFile(own.c_str()) ? std::string("loaded") : document.GetLoadError();
         },
         locked},
        {"a save replacing it", [&] { return save(own); }, saveRefused},
        {"a save in place", [&] { return save(linked); }, saveRefused},
    };
    for (const SRow& row : rows)
        EXPECT_EQ(AnswerWithin(row.work, 60), row.expected) << row.name;
    ::close(ownLock);
    ::close(linkedLock);
    EXPECT_EQ(Read(own), "<a/>");
    EXPECT_EQ(Read(linked), "<a/>");
}

// What is not a regular file is refused at once by a load, a pipe nobody
// writes to among them.
TEST(ReplacingFileTest, ALoadRefusesWhatIsNotARegularFileAtOnce)
{
    CScopedHome home;
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string pipe = folder / "pipe.preset";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string directory = folder / "folder.preset";
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
    for (const std::string& path : {pipe, directory})
        EXPECT_EQ(AnswerWithin(
                      [&] {
                          Serialization::CXmlDataObject document("preset");
                          return document.LoadFromFile(path.c_str()) ? std::string("loaded")
                                                                     : document.GetLoadError();
                      },
                      60),
                  path + " is not a regular file");
}

// Where the file system keeps no locks, files are saved and loaded unlocked,
// replaced or in place, as they were before saves took locks.
TEST(ReplacingFileTest, OnAFileSystemWithoutLocksFilesAreStillSavedAndLoaded)
{
    CScopedHome home;
    for (const STargetKind& kind : kTargetKinds)
    {
        SCOPED_TRACE(kind.name);
        CScopedTempDirectory folder;
        ASSERT_TRUE(folder.IsValid());
        const std::string path = ArrangeTarget(folder, kind, "<preset>old</preset>");
        g_noLocks = true;
        const bool saved = Save(path, "<preset>new</preset>");
        Serialization::CXmlDataObject document("preset");
        const bool loaded = document.LoadFromFile(path.c_str());
        g_noLocks = false;
        EXPECT_TRUE(saved);
        EXPECT_TRUE(loaded) << document.GetLoadError();
        EXPECT_EQ(Read(path), "<preset>new</preset>");
    }
}

} // namespace
} // namespace Orrin::System
