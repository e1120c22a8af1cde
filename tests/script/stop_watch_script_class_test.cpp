#include "script/stop_watch_script_class.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/script/script_test_support.h"

namespace Orrin::System {
namespace {

using Clock = std::chrono::steady_clock;

void SpinFor(double milliseconds)
{
    const auto start = Clock::now();
    while (std::chrono::duration<double, std::milli>(Clock::now() - start).count() < milliseconds)
    {
    }
}

// The engine wrapper registers the class while it sets an engine up.
class StopWatchScriptClass : public AngelScriptEngine::Testing::ScriptEngineTest
{
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        ASSERT_TRUE(engine.RegisterGlobalProperty("double elapsed", &elapsed, nullptr));
        ASSERT_TRUE(engine.AddScriptSection("main", "StopWatch@ watch = StopWatch();", nullptr, 0));
        ASSERT_TRUE(engine.BuildModule(nullptr));
    }

    double Read()
    {
        EXPECT_TRUE(engine.ExecuteScript("elapsed = watch.elapsed;", nullptr));
        return elapsed;
    }

    double elapsed = -1;
};

TEST_P(StopWatchScriptClass, StopWithoutStartKeepsZero)
{
    EXPECT_TRUE(engine.ExecuteScript("watch.Stop();", nullptr));
    EXPECT_EQ(Read(), 0.0);
}

TEST_P(StopWatchScriptClass, MeasuresFromStartToStop)
{
    EXPECT_TRUE(engine.ExecuteScript("watch.Start();", nullptr));
    SpinFor(2.0);
    const double running = Read();
    EXPECT_GE(running, 2.0);
    SpinFor(1.0);
    EXPECT_GT(Read(), running);

    EXPECT_TRUE(engine.ExecuteScript("watch.Stop();", nullptr));
    const double stopped = Read();
    SpinFor(1.0);
    EXPECT_EQ(Read(), stopped);

    // Start while running restarts from now.
    EXPECT_TRUE(engine.ExecuteScript("watch.Start(); watch.Start();", nullptr));
    EXPECT_LT(Read(), stopped);
}

TEST_P(StopWatchScriptClass, ScriptsShareAndReleaseWatches)
{
    EXPECT_TRUE(engine.ExecuteScript("StopWatch@ other = watch; other.Start(); @other = null;\n"
                                     "StopWatch local; local.Start(); local.Stop();",
                                     nullptr));
    SpinFor(1.0);
    EXPECT_GE(Read(), 1.0);
    EXPECT_TRUE(log.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, StopWatchScriptClass, ::testing::Bool(),
                         AngelScriptEngine::Testing::PrintCallingConvention);

} // namespace
} // namespace Orrin::System
