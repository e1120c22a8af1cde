#include "core/files/replacing_file.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/files/killed_save.h"
#include "tests/core/scoped_file_size_limit.h"
#include "tests/core/scoped_temp_directory.h"

// Counts the syncs of files and of folders, to show what a save makes durable.
namespace {
int g_fileSyncs = 0;
int g_folderSyncs = 0;
} // namespace

extern "C" int fsync(int descriptor)
{
    struct stat status{};
    if (::fstat(descriptor, &status) == 0)
        ++(S_ISDIR(status.st_mode) ? g_folderSyncs : g_fileSyncs);
    return static_cast<int>(::syscall(SYS_fsync, descriptor));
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
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (unprivileged && (::setgroups(1, &group) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(255);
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
// the target, and the folder after it; a save written in place syncs the file.
TEST(ReplacingFileTest, ASaveSyncsTheFileAndThenItsFolder)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string single = folder.WriteFile("single", "old");
    const std::string shared = folder.WriteFile("shared", "old");
    ASSERT_EQ(::link(shared.c_str(), (folder / "linked").c_str()), 0);
    for (const auto& [target, folderSyncs] : {std::pair{folder / "new", 1}, {single, 1}, {shared, 0}})
    {
        g_fileSyncs = g_folderSyncs = 0;
        EXPECT_TRUE(Save(target, "text")) << target;
        EXPECT_EQ(g_fileSyncs, 1) << target;
        EXPECT_EQ(g_folderSyncs, folderSyncs) << target;
    }
}

} // namespace
} // namespace Orrin::System
