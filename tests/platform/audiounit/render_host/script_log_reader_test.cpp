/*
 * Checks two ways of reading a script log into a ScriptLog: ReadScriptLog searches below a folder
 * and picks a log itself, while ReadScriptLogFile reads the path it is handed. On success both
 * fill in the path, the whole text and the last line, and they return false when there is nothing
 * to read. The tests write their files into a scoped temporary directory, so each one starts from
 * an empty tree.
 */
#include "platform/audiounit/render_host/script_log_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/core/scoped_temp_directory.h"

namespace {

using StandIn::RenderHost::ReadScriptLog;
using StandIn::RenderHost::ReadScriptLogFile;
using StandIn::RenderHost::ScriptLog;
using namespace std::chrono_literals;

TEST(ScriptLogReaderTest, TheNewestLogBelowTheFolderIsReadWithItsLastLine)
{
    Orrin::Testing::CScopedTempDirectory home;
    home.MakeDirectory("Documents/Maker/Product/Logs");
    const std::string old = home.WriteFile("Documents/Maker/Product/Logs/dsplog-1.txt", "old\n");
    home.WriteFile("Documents/Maker/Product/Logs/notes.txt", "not a log\n");
    const std::string current = home.WriteFile("Documents/Maker/Product/Logs/dsplog-2.txt",
                                               "Loading script file: /a/default.cxx\n"
                                               "Error: failed to initialize script\n");
    // Both logs are written moments apart, so their time stamps could be too close to order them.
    // Setting the old one an hour behind makes dsplog-2.txt the newest beyond doubt.
    std::filesystem::last_write_time(old, std::filesystem::last_write_time(current) - 1h);

    ScriptLog log;
    ASSERT_TRUE(ReadScriptLog(home.Path(), 0ms, 1000ms, log));
    EXPECT_EQ(log.path, current);
    // The last line comes without its newline, while the text below keeps both newlines as
    // written.
    EXPECT_EQ(log.lastLine, "Error: failed to initialize script");
    EXPECT_EQ(log.text, "Loading script file: /a/default.cxx\nError: failed to initialize script\n");
}

TEST(ScriptLogReaderTest, NoLogIsReportedWithoutWaiting)
{
    Orrin::Testing::CScopedTempDirectory home;
    // The only file here lacks the hyphen and number of names such as dsplog-1.txt, so the search
    // has to pass over it.
    home.WriteFile("dsplog.txt", "no number\n");
    ScriptLog log;
    EXPECT_FALSE(ReadScriptLog(home.Path(), 1ms, 60s, log));
    EXPECT_FALSE(ReadScriptLog(home / "missing", 1ms, 60s, log));
}

// A logs folder that is a link is read through it.
TEST(ScriptLogReaderTest, ALinkedLogFolderIsRead)
{
    Orrin::Testing::CScopedTempDirectory home;
    home.MakeDirectory("elsewhere");
    home.MakeDirectory("Documents/Maker/Product");
    const std::string log = home.WriteFile("elsewhere/dsplog-3.txt", "Script successfully loaded\n");
    std::filesystem::create_directory_symlink(home / "elsewhere", home / "Documents/Maker/Product/Logs");
    ScriptLog found;
    ASSERT_TRUE(ReadScriptLog(home / "Documents", 0ms, 1000ms, found));
    // The path is expected as spelled through the link, not resolved to the elsewhere folder that
    // really holds the file.
    EXPECT_EQ(found.path, home / "Documents/Maker/Product/Logs/dsplog-3.txt");
    EXPECT_EQ(found.lastLine, "Script successfully loaded");
}

// The file a unit names is read as it is, wherever it lies; a path that is
// no file is no log.
TEST(ScriptLogReaderTest, TheNamedFileIsReadWithItsLastLine)
{
    Orrin::Testing::CScopedTempDirectory home;
    const std::string path = home.WriteFile("dsplog-9.txt", "No matching symbol 'exp'\nError: failed to initialize script\n");
    ScriptLog log;
    ASSERT_TRUE(ReadScriptLogFile(path, 0ms, 1000ms, log));
    EXPECT_EQ(log.path, path);
    EXPECT_EQ(log.lastLine, "Error: failed to initialize script");
    EXPECT_EQ(log.text, "No matching symbol 'exp'\nError: failed to initialize script\n");
    EXPECT_FALSE(ReadScriptLogFile(home / "missing.txt", 1ms, 60s, log));
    // A directory exists but is not a file, so existence alone is not enough.
    EXPECT_FALSE(ReadScriptLogFile(home.Path(), 1ms, 60s, log));
}

} // namespace
