/*
 * Checks that CFileMessageLog writes one line per message to a file while keeping the last message
 * and a flag per message type in memory, with or without a file. A logged line may wait in a
 * buffer, so the tests flush, switch files or destroy the log before they read the line back.
 * Opening, reopening and resetting are tried against ordinary files, missing paths, links and
 * pipes, and one test runs two writers against a reader.
 */
#include "core/files/file_message_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "tests/core/scoped_temp_directory.h"

using Orrin::CoreUtilities::CFileMessageLog;
using Orrin::Testing::CScopedTempDirectory;

TEST(FileMessageLogTest, WritesExactlyTheTextAndALineFeed)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    // The file starts with text in it so that the empty read below proves that constructing the
    // log truncates.
    const std::string path = folder.WriteFile("log.txt", "old content\n");
    {
        CFileMessageLog log(path.c_str());
        EXPECT_EQ(CScopedTempDirectory::ReadFile(path), "");
        log.LogMessage(0, "error: first", 0);
        // Neither the type nor the last argument reaches the file: the expected line holds the
        // text alone.
        log.LogMessage(2, "second line", 0xFFFFFFFFu);
        EXPECT_TRUE(log.IsUnflushed());
        log.Flush();
        EXPECT_FALSE(log.IsUnflushed());
        EXPECT_EQ(CScopedTempDirectory::ReadFile(path), "error: first\nsecond line\n");
        EXPECT_STREQ(log.GetLastMessage(), "second line");
    }
}

TEST(FileMessageLogTest, ResetTruncatesAndClearsFlags)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder / "log.txt";
    CFileMessageLog log(path.c_str());
    log.LogMessage(1, "x", 0);
    log.Flush();
    EXPECT_TRUE(log.HasMessageOfType(1));
    EXPECT_FALSE(log.HasMessageOfType(0));
    // A type that was never logged answers false, even one beyond the 0 to 2 used in these tests.
    EXPECT_FALSE(log.HasMessageOfType(7));

    log.Reset();
    EXPECT_FALSE(log.HasMessageOfType(1));
    EXPECT_STREQ(log.GetLastMessage(), "");
    // Read without a Flush: Reset has truncated the file by the time it returns.
    EXPECT_EQ(CScopedTempDirectory::ReadFile(path), "");

    // The reopened file takes new lines.
    log.LogMessage(2, "after", 0);
    log.Flush();
    EXPECT_EQ(CScopedTempDirectory::ReadFile(path), "after\n");
}

TEST(FileMessageLogTest, WithoutFileKeepsLastMessageAndFlags)
{
    CFileMessageLog log(nullptr);
    log.LogMessage(0, "kept in memory", 0);
    EXPECT_STREQ(log.GetLastMessage(), "kept in memory");
    EXPECT_TRUE(log.HasMessageOfType(0));
    // With no file there is nothing to write out, so the log does not count as unflushed even
    // though Flush was never called.
    EXPECT_FALSE(log.IsUnflushed());

    // The parent folder does not exist, so the open fails; the log must then work from memory as
    // it does for a null path.
    CFileMessageLog unwritable("/nonexistent-folder-for-orrin/log.txt");
    unwritable.LogMessage(1, "still kept", 0);
    EXPECT_TRUE(unwritable.HasMessageOfType(1));
    EXPECT_STREQ(unwritable.GetLastMessage(), "still kept");
}

TEST(FileMessageLogTest, OpenSwitchesFiles)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    CFileMessageLog log((folder / "a.txt").c_str());
    log.LogMessage(2, "to a", 0);
    // Open has to write out the line still buffered for a.txt, because the Flush below reaches
    // only b.txt.
    log.Open((folder / "b.txt").c_str());
    log.LogMessage(2, "to b", 0);
    log.Flush();
    EXPECT_EQ(CScopedTempDirectory::ReadFile(folder / "a.txt"), "to a\n");
    EXPECT_EQ(CScopedTempDirectory::ReadFile(folder / "b.txt"), "to b\n");
}

// Open without a path lets go of the file for good: a Reset afterwards must not
// reopen, and so truncate, the log that was written before.
TEST(FileMessageLogTest, OpenWithoutPathLeavesTheOldFileAloneOnReset)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder / "kept.txt";
    // Null and the empty string both mean no file. The second round starts clean because
    // constructing the log truncates kept.txt again.
    for (const char* none : {static_cast<const char*>(nullptr), ""})
    {
        CFileMessageLog log(path.c_str());
        log.LogMessage(0, "written before", 0);
        log.Open(none);
        EXPECT_FALSE(log.IsUnflushed()) << "closing wrote the line out";
        log.LogMessage(1, "memory only", 0);
        EXPECT_FALSE(log.IsUnflushed());
        log.Reset();
        EXPECT_STREQ(log.GetLastMessage(), "");
        EXPECT_FALSE(log.HasMessageOfType(1));
        // Had Reset reopened the old path, this line would be in the file after the Flush, and
        // "written before" would be gone.
        log.LogMessage(2, "still memory only", 0);
        log.Flush();
        EXPECT_EQ(CScopedTempDirectory::ReadFile(path), "written before\n");
    }
}

TEST(FileMessageLogThreadsTest, TwoWritersAndAReaderOfTheLastMessageNeverSeeATornMessage)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder.Path() + "/log.txt";
    CFileMessageLog log(path.c_str());
    constexpr int kMessages = 400;
    const std::string longText(300, 'b'); // grows the last message's buffer
    auto writer = [&log](const std::string& text) {
        for (int i = 0; i < kMessages; ++i)
            log.LogMessage(2, text.c_str(), 0);
    };
    std::thread first(writer, std::string("a"));
    std::thread second(writer, longText);
    // The reader copies the message into its own string, so its check does not depend on a buffer
    // the writers may be changing.
    Orrin::Core::CCharString copy;
    for (int i = 0; i < kMessages; ++i)
    {
        log.CopyLastMessage(copy);
        const std::string seen = copy.GetString();
        // Empty is allowed because the reader can run before either writer has logged. Any other
        // text would mix the one-letter message with the 300-letter one.
        EXPECT_TRUE(seen.empty() || seen == "a" || seen == longText) << seen.size();
        log.Flush();
    }
    first.join();
    second.join();
    // Both writers have been joined, so this Flush covers every line they logged.
    log.Flush();
    const std::string written = CScopedTempDirectory::ReadFile(path);
    // Each pair of messages takes 2 bytes for "a" and its line feed plus 301 for the long line, so
    // 400 pairs make 121200 bytes. A lost or doubled line changes the sum.
    EXPECT_EQ(written.size(), static_cast<size_t>(kMessages) * (2 + longText.size() + 1));
}

TEST(FileMessageLogTest, WritesOnlyToARegularFileAndNeverThroughALinkOrIntoAFifo)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string target = folder.WriteFile("target.txt", "keep\n");
    const std::string link = folder / "link.txt";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A link among the parent folders is followed as usual.
    const std::string linkedFolder = folder / "linked";
    ASSERT_EQ(::symlink(folder.Path().c_str(), linkedFolder.c_str()), 0);

    for (const std::string& path : {link, fifo, folder.Path()})
    {
        // Opening a FIFO without a reader would otherwise wait for one.
        CFileMessageLog log(path.c_str());
        log.LogMessage(0, "x", 0);
        log.Flush();
        // The constructor, Open and Reset can each open the path, so each has to refuse the link,
        // the pipe and the folder.
        log.Open(path.c_str());
        log.LogMessage(0, "y", 0);
        log.Reset();
    }
    EXPECT_EQ(CScopedTempDirectory::ReadFile(target), "keep\n");
    struct stat status {};
    // lstat looks at the link itself, where stat would follow it. This shows that the link was not
    // replaced by a regular file.
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));

    {
        // The linked folder points back to the test folder, so the file appears there as new.txt.
        // The log's destructor writes the line out before the read.
        CFileMessageLog log((linkedFolder + "/new.txt").c_str());
        log.LogMessage(0, "new", 0);
    }
    EXPECT_EQ(CScopedTempDirectory::ReadFile(folder / "new.txt"), "new\n");
}
