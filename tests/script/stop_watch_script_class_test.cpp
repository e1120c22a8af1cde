/*
 * Drives a StopWatch from scripts while the test moves a manual clock, and reads the elapsed
 * milliseconds back through a host variable. The watch is a global of the script module, so it
 * keeps its state from one ExecuteScript call to the next.
 */
#include "script/stop_watch_script_class.h"

#include <gtest/gtest.h>

#include "platform/mach/stand_in.h"
#include "tests/script/script_test_support.h"

namespace Orrin::System {
namespace {

// The watch reads Mach time: a manual clock makes every reading exact,
// however loaded the machine is.
void SpinFor(double milliseconds)
{
    // One millisecond is 1e6 clock units, so 0.5 advances the clock by 500000.
    StandIn::Mach::AdvanceClock(static_cast<uint64_t>(milliseconds * 1e6));
}

// The engine wrapper registers the class while it sets an engine up.
class StopWatchScriptClass : public AngelScriptEngine::Testing::ScriptEngineTest
{
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        StandIn::Mach::UseManualClock();
        // Comes after the base set-up, which creates the engine that the property and the module
        // are added to.
        ASSERT_TRUE(engine.RegisterGlobalProperty("double elapsed", &elapsed, nullptr));
        ASSERT_TRUE(engine.AddScriptSection("main", "StopWatch@ watch = StopWatch();", nullptr, 0));
        ASSERT_TRUE(engine.BuildModule(nullptr));
    }

    void TearDown() override
    {
        // The manual clock is switched off again so that it does not stay in force for later
        // tests.
        StandIn::Mach::UseSystemClock();
        ScriptEngineTest::TearDown();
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
    EXPECT_DOUBLE_EQ(running, 2.0);
    SpinFor(1.0);
    EXPECT_DOUBLE_EQ(Read(), 3.0);

    EXPECT_TRUE(engine.ExecuteScript("watch.Stop();", nullptr));
    const double stopped = Read();
    SpinFor(1.0);
    // The clock has moved on by 1 ms, but a stopped watch must give the very same value.
    EXPECT_EQ(Read(), stopped);

    // Start while running restarts from now.
    SpinFor(1.0);
    EXPECT_TRUE(engine.ExecuteScript("watch.Start(); watch.Start();", nullptr));
    EXPECT_EQ(Read(), 0.0);
    SpinFor(0.5);
    EXPECT_DOUBLE_EQ(Read(), 0.5);
}

TEST_P(StopWatchScriptClass, ScriptsShareAndReleaseWatches)
{
    // Both handles refer to one watch: starting it through the second shows in the first, and
    // dropping the second must not destroy it.
    EXPECT_TRUE(engine.ExecuteScript("StopWatch@ other = watch; other.Start(); @other = null;\n"
                                     "StopWatch local; local.Start(); local.Stop();",
                                     nullptr));
    SpinFor(1.0);
    EXPECT_DOUBLE_EQ(Read(), 1.0);
    EXPECT_TRUE(log.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, StopWatchScriptClass, ::testing::Bool(),
                         AngelScriptEngine::Testing::PrintCallingConvention);

} // namespace
} // namespace Orrin::System
