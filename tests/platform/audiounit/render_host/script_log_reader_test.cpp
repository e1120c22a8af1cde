#include "platform/audiounit/render_host/script_log_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/core/scoped_temp_directory.h"

namespace {

using StandIn::RenderHost::ReadScriptLog;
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
    std::filesystem::last_write_time(old, std::filesystem::last_write_time(current) - 1h);

    ScriptLog log;
    ASSERT_TRUE(ReadScriptLog(home.Path(), 0ms, 1000ms, log));
    EXPECT_EQ(log.path, current);
    EXPECT_EQ(log.lastLine, "Error: failed to initialize script");
    EXPECT_EQ(log.text, "Loading script file: /a/default.cxx\nError: failed to initialize script\n");
}

TEST(ScriptLogReaderTest, NoLogIsReportedWithoutWaiting)
{
    Orrin::Testing::CScopedTempDirectory home;
    home.WriteFile("dsplog.txt", "no number\n");
    ScriptLog log;
    EXPECT_FALSE(ReadScriptLog(home.Path(), 1ms, 60s, log));
    EXPECT_FALSE(ReadScriptLog(home / "missing", 1ms, 60s, log));
}

} // namespace
