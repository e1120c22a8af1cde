#include "core/files/replacing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/scoped_temp_directory.h"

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

} // namespace
} // namespace Orrin::System
