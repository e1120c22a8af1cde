/*
 * Checks the message loop: the order in which it runs commands, starting and stopping, its timers,
 * and loops shared through a singleton holder. Commands are lambdas that run on the loop thread,
 * while the test thread waits with a bounded poll on atomics or a locked log. Tests that compare
 * times stop the clock with CManualClock, move it with Elapse and use Settle to show that nothing
 * more is due. The lambdas refer to locals of the test, so they must have run, and timers must be
 * removed, before those locals go.
 */
#include "core/system/message_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/system/singleton_instance.h"
#include "tests/core/system/loop_test_support.h"
#include "tests/core/system/system_test_support.h"

namespace Orrin::System {
namespace {

using Orrin::Testing::CFlag;
using Testing::CLambdaCommand;
using Testing::CManualClock;
using Testing::WaitUntil;
constexpr uint64_t kMillisecond = CManualClock::kMillisecond;

// A thread-safe record of what ran, in order.
class CLog
{
public:
    void Add(std::string entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    // Returns a copy, so the caller can compare it while the loop thread goes on adding.
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.size();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// The command keeps its own copy of the entry but only a reference to the log, which must outlive
// it. The caller decides by the loop's delete flag who frees the command.
Core::ICommand* Logging(CLog& log, std::string entry, std::atomic<int>* deletions = nullptr)
{
    return new CLambdaCommand([&log, entry] { log.Add(entry); }, deletions);
}

// Holds the loop thread inside a command until the gate opens.
void Block(CMessageLoop& loop, CFlag& gate, std::atomic<bool>& blocked)
{
    // The command refers to the caller's gate and flag, so both must outlive it, and the caller
    // has to open the gate before the loop can go on.
    loop.InvokeAsync(new CLambdaCommand([&] {
                         // Set from inside the command, so once Block returns the loop thread is
                         // held and later commands pile up in the queue.
                         blocked = true;
                         gate.Wait();
                     }),
                     true);
    ASSERT_TRUE(WaitUntil([&] { return blocked.load(); }));
}

// Returns once every command queued with InvokeAsync before the call has run
// and been disposed of: asynchronous commands run in call order.
void Drain(CMessageLoop& loop)
{
    std::atomic<bool> reached{false};
    loop.InvokeAsync(new CLambdaCommand([&] { reached = true; }), true);
    ASSERT_TRUE(WaitUntil([&] { return reached.load(); }));
}

// Moves the manual clock and wakes the loop to look at its timers.
void Elapse(CMessageLoop& loop, uint64_t milliseconds)
{
    // The clock moves first, so that the pass caused by the empty command already sees the new
    // time.
    CManualClock::Advance(milliseconds);
    loop.InvokeAsync(new CLambdaCommand([] {}), true);
}

// Returns once every timer due at the clock's present reading has ticked. A
// timer of period 0 is due at every look the loop takes at its timers, and
// the loop looks again only after running all it found due: the probe's
// second tick comes after every tick that was due when it was registered.
void Settle(CMessageLoop& loop)
{
    std::atomic<int> looks{0};
    CLambdaCommand probe([&] { ++looks; });
    loop.AddPreciseTimer(&probe, 0.0);
    EXPECT_TRUE(WaitUntil([&] { return looks >= 2; }));
    // The loop holds a pointer to a command on this stack, so the timer must go before the
    // function returns, and without deleting the command.
    loop.RemovePreciseTimer(&probe, false);
}

// ---- commands ----------------------------------------------------------------

TEST(MessageLoop, SynchronousInvokeFromAnotherThreadRunsBeforeQueuedAsyncCommands)
{
    CMessageLoopThread loop;
    CLog log;
    CFlag gate;
    std::atomic<bool> blocked{false};
    // With the loop held, all three commands are queued before one of them can run.
    Block(loop, gate, blocked);

    loop.InvokeAsync(Logging(log, "async 1"), true);
    loop.InvokeAsync(Logging(log, "async 2"), true);
    bool invoked = false;
    // Invoke blocks its caller until the command has run, so it needs a thread of its own: the
    // test thread must stay free to open the gate.
    std::thread caller([&] { invoked = loop.Invoke(Logging(log, "sync"), true); });
    // The synchronous command joins the queue last, so its coming first in the log shows that it
    // overtook the other two. The command holding the loop is no longer counted.
    ASSERT_TRUE(WaitUntil([&] { return loop.GetPendingCount() == 3; }));
    gate.Set();
    caller.join();

    EXPECT_TRUE(invoked);
    ASSERT_TRUE(WaitUntil([&] { return log.Size() == 3; }));
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"sync", "async 1", "async 2"}));
}

TEST(MessageLoop, InvokeOnTheLoopThreadRunsInlineAndAsyncRunsAfterTheCommandInHand)
{
    CMessageLoopThread loop;
    CLog log;
    bool insideIsLoopThread = false;
    loop.Invoke(new CLambdaCommand([&] {
                    insideIsLoopThread = loop.IsInvokerThread();
                    log.Add("outer begins");
                    loop.InvokeAsync(Logging(log, "queued from inside"), true);
                    // The loop thread is busy with this very command, so waiting for the queue
                    // would never end; Invoke has to run the nested command at once.
                    EXPECT_TRUE(loop.Invoke(Logging(log, "nested"), true));
                    log.Add("outer ends");
                }),
                true);
    // Invoke returns after the outer command, when the one queued from inside may still be to
    // come, so the test waits for the fourth entry.
    ASSERT_TRUE(WaitUntil([&] { return log.Size() == 4; }));

    EXPECT_TRUE(insideIsLoopThread);
    EXPECT_FALSE(loop.IsInvokerThread());
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"outer begins", "nested", "outer ends", "queued from inside"}));
}

TEST(MessageLoop, CommandsAreDeletedOnlyWhenFlaggedAndNullCommandsAreRefused)
{
    CMessageLoopThread loop;
    struct SCase
    {
        bool synchronous;
        bool deleteIt;
    };
    for (const SCase& c : {SCase{true, true}, SCase{true, false}, SCase{false, true}, SCase{false, false}})
    {
        SCOPED_TRACE(std::string(c.synchronous ? "Invoke" : "InvokeAsync") + (c.deleteIt ? " owned" : " not owned"));
        std::atomic<int> runs{0};
        std::atomic<int> deletions{0};
        auto* command = new CLambdaCommand([&] { ++runs; }, &deletions);
        EXPECT_TRUE(c.synchronous ? loop.Invoke(command, c.deleteIt) : loop.InvokeAsync(command, c.deleteIt));
        // After this an asynchronous command has been run and, where flagged, deleted, so both
        // counters can be read.
        Drain(loop);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(deletions, c.deleteIt ? 1 : 0);
        // The loop did not take this command over, so it is still the test's to free.
        if (!c.deleteIt)
            delete command;
    }
    EXPECT_FALSE(loop.Invoke(nullptr, true));
    EXPECT_FALSE(loop.InvokeAsync(nullptr, true));
}

TEST(MessageLoop, EachCallersAsyncCommandsRunInCallOrderAmongConcurrentCallers)
{
    CMessageLoopThread loop;
    constexpr int kThreads = 4;
    constexpr int kCommands = 400;
    // One list for each caller: the order is promised within a caller's own commands, not between
    // callers.
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> ran{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t)
        callers.emplace_back([&, t] {
            for (int i = 0; i < kCommands; ++i)
            {
                // Only the loop thread touches `seen`.
                loop.InvokeAsync(new CLambdaCommand([&, t, i] {
                                     seen[t].push_back(i);
                                     ++ran;
                                 }),
                                 true);
                // True for i = 0, 50, up to 350, so each caller mixes 8 synchronous commands in
                // with its 400 asynchronous ones.
                if (i % 50 == 0)
                    loop.Invoke(new CLambdaCommand([&] { ++ran; }), true);
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    // Four callers with 400 + 400 / 50 = 408 commands each make 1632 runs.
    ASSERT_TRUE(WaitUntil([&] { return ran == kThreads * (kCommands + kCommands / 50); }));
    // The lists have no lock. When this empty command has run, the loop has left the last counted
    // one, and the test thread can read them.
    loop.Invoke(new CLambdaCommand([] {}), true);
    for (int t = 0; t < kThreads; ++t)
    {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kCommands));
        EXPECT_TRUE(std::is_sorted(seen[t].begin(), seen[t].end())) << "caller " << t;
    }
}

// ---- starting and stopping -----------------------------------------------------

TEST(MessageLoop, CommandsQueuedWhileStoppedRunAfterTheNextStart)
{
    CMessageLoop loop;
    CLog log;
    // Nothing serves the queue yet, so the command waits there and the count below is exact.
    loop.InvokeAsync(Logging(log, "queued before start"), true);
    EXPECT_FALSE(loop.IsActive());
    EXPECT_EQ(loop.GetPendingCount(), 1);

    EXPECT_TRUE(loop.Start(-1.0f));
    EXPECT_TRUE(loop.IsActive());
    ASSERT_TRUE(WaitUntil([&] { return log.Size() == 1; }));

    loop.Stop();
    EXPECT_FALSE(loop.IsActive());
    loop.InvokeAsync(Logging(log, "queued while stopped"), true);
    EXPECT_TRUE(loop.Start(-1.0f));
    ASSERT_TRUE(WaitUntil([&] { return log.Size() == 2; }));
    EXPECT_EQ(log.Get().back(), "queued while stopped");
}

TEST(MessageLoop, StopFromInsideACommandReturnsWithoutJoiningAndTheLoopEndsAfterIt)
{
    CMessageLoopThread loop;
    CLog log;
    loop.InvokeAsync(new CLambdaCommand([&] {
                         // On the loop's own thread Stop must not join, since the thread would
                         // wait for itself.
                         loop.Stop();
                         log.Add("stop returned");
                     }),
                     true);
    // Whether this is queued before or after the stop takes effect, it must stay in the queue
    // until the next start.
    loop.InvokeAsync(Logging(log, "after the stop"), true);

    // The loop counts as active until the command in hand has ended, so the log can be read below
    // without another wait.
    ASSERT_TRUE(WaitUntil([&] { return !loop.IsActive(); }));
    EXPECT_EQ(log.Get(), std::vector<std::string>{"stop returned"});
    EXPECT_EQ(loop.GetPendingCount(), 1);

    // The ended thread is joined before a new one starts.
    EXPECT_TRUE(loop.Start(-1.0f));
    ASSERT_TRUE(WaitUntil([&] { return log.Size() == 2; }));
    EXPECT_EQ(log.Get().back(), "after the stop");
}

TEST(MessageLoop, StartOnTheLoopThreadResumesALoopStoppedFromInside)
{
    CMessageLoopThread loop;
    CLog log;
    loop.InvokeAsync(new CLambdaCommand([&] {
                         // Start follows while the stopped thread is still inside this command. It
                         // cannot wait for that thread to end, so it has to take the stop back and
                         // let the loop go on.
                         loop.Stop();
                         loop.Start(-1.0f);
                     }),
                     true);
    loop.InvokeAsync(Logging(log, "still served"), true);
    ASSERT_TRUE(WaitUntil([&] { return log.Size() == 1; }));
    EXPECT_TRUE(loop.IsActive());
}

TEST(MessageLoop, DestroyingTheLoopReleasesASynchronousInvokeThatNeverRan)
{
    auto* loop = new CMessageLoop; // never started: the command cannot run
    std::atomic<int> runs{0};
    std::atomic<int> deletions{0};
    // Stays -1 while the caller is blocked; 0 and 1 are the two answers Invoke can give.
    std::atomic<int> result{-1};
    std::thread caller([&] { result = loop->Invoke(new CLambdaCommand([&] { ++runs; }, &deletions), true) ? 1 : 0; });
    // Makes sure that the command is in the queue, with its caller waiting, before the loop is
    // deleted.
    ASSERT_TRUE(WaitUntil([&] { return loop->GetPendingCount() == 1; }));

    delete loop;
    if (!WaitUntil([&] { return result != -1; }))
    {
        ADD_FAILURE() << "the caller still waits for a command that will never run";
        // Destroying a thread that is still joinable ends the program, and joining a blocked one
        // would hang, so it is let go.
        caller.detach();
        return;
    }
    caller.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(runs, 0);
    // A command handed over for deletion is freed even though it never ran.
    EXPECT_EQ(deletions, 1);
}

TEST(MessageLoop, DestroyFromACommandOnItsOwnThreadDeletesTheLoopElsewhere)
{
    struct SProbe
    {
        std::atomic<bool>* destroyed;
        ~SProbe() { *destroyed = true; }
    };
    // The probe base goes after the loop base, so it reports a loop whose
    // destruction (and join) is complete.
    struct CProbedLoop : SProbe, CMessageLoopThread
    {
        explicit CProbedLoop(std::atomic<bool>* destroyed) : SProbe{destroyed} {}
    };
    std::atomic<bool> destroyed{false};
    std::atomic<bool> returned{false};
    auto* loop = new CProbedLoop(&destroyed);
    loop->InvokeAsync(new CLambdaCommand([&] {
                          // Deleting the loop here would make its thread join itself, so Destroy
                          // has to leave the deletion to another thread.
                          CMessageLoop::Destroy(loop);
                          returned = true;
                      }),
                      true);
    ASSERT_TRUE(WaitUntil([&] { return destroyed.load(); }));
    // The deletion joins the loop thread, which is still inside the command, so it cannot be
    // complete before this flag is set.
    EXPECT_TRUE(returned);
}

// ---- timers ---------------------------------------------------------------------

TEST(MessageLoopTimers, APeriodCountsFromTheStartOfEachTickAndTheFirstTickComesOnePeriodAfterRegistration)
{
    // The second tick moves the clock on from inside, as a tick that works
    // longer than two periods. The tick after it is then due as soon as it
    // ends, since its period counted from the long tick's start; counted
    // from the end it would wait a whole period. No tick is ever early, and
    // none catches up on the periods a long tick covered.
    constexpr uint64_t kPeriod = 30;
    constexpr uint64_t kLongWork = 70;
    CManualClock clock;
    CMessageLoopThread loop;
    std::mutex mutex;
    std::vector<uint64_t> starts;
    std::vector<uint64_t> ends;
    CLambdaCommand tick([&] {
        const uint64_t start = CManualClock::Now();
        bool longTick = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // One start is on record when the second tick begins, so only that tick is the long
            // one.
            longTick = starts.size() == 1;
            starts.push_back(start);
        }
        if (longTick)
            CManualClock::Advance(kLongWork);
        std::lock_guard<std::mutex> lock(mutex);
        ends.push_back(CManualClock::Now());
    });
    // Counts the ends, which a tick records last, so a tick still at work is not included.
    auto ticks = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return ends.size();
    };
    const uint64_t registered = CManualClock::Now();
    loop.AddPreciseTimer(&tick, static_cast<double>(kPeriod));

    // Stops at 29 of 30 ms, when the first tick must not have come.
    Elapse(loop, kPeriod - 1);
    Settle(loop);
    EXPECT_EQ(ticks(), 0u);
    Elapse(loop, 1);
    ASSERT_TRUE(WaitUntil([&] { return ticks() == 1; }));
    // The long tick, and after it the next without the clock moving.
    Elapse(loop, kPeriod);
    // Counted from registration, the second tick starts at 60 ms and moves the clock to 130. The
    // third was due at 90, so it starts at 130 without another move.
    ASSERT_TRUE(WaitUntil([&] { return ticks() == 3; }));
    Settle(loop);
    EXPECT_EQ(ticks(), 3u);
    // The third tick started at 130 ms, so the next is due at 160; at 159 nothing may run.
    Elapse(loop, kPeriod - 1);
    Settle(loop);
    EXPECT_EQ(ticks(), 3u);
    Elapse(loop, 1);
    ASSERT_TRUE(WaitUntil([&] { return ticks() == 4; }));
    loop.RemovePreciseTimer(&tick, false);

    std::lock_guard<std::mutex> lock(mutex);
    // Two periods of 30 ms and 70 ms of work put the end of the long tick at 130 ms after
    // registration.
    const uint64_t longEnd = registered + (2 * kPeriod + kLongWork) * kMillisecond;
    EXPECT_EQ(starts, (std::vector<uint64_t>{registered + kPeriod * kMillisecond,
                                             registered + 2 * kPeriod * kMillisecond, longEnd,
                                             longEnd + kPeriod * kMillisecond}));
    EXPECT_EQ(ends[1], longEnd);
}

TEST(MessageLoopTimers, ReRegisteringRestartsTheCountAtTheTimeOfReRegistration)
{
    constexpr uint64_t kPeriod = 100;
    CManualClock clock;
    CMessageLoopThread loop;
    std::atomic<int> ticks{0};
    std::atomic<uint64_t> tickedAt{0};
    CLambdaCommand timer([&] {
        tickedAt = CManualClock::Now();
        ++ticks;
    });
    loop.AddPreciseTimer(&timer, static_cast<double>(kPeriod));
    // The first registration would tick at 100 ms. Registered again at 40, the timer is due at 140
    // instead: the clock goes to 40, then to 100 with no tick, then to 140.
    Elapse(loop, 40);
    Settle(loop);

    // Re-registered on the loop thread 40 ms in.
    const uint64_t reRegistered = CManualClock::Now();
    loop.Invoke(new CLambdaCommand([&] { loop.AddPreciseTimer(&timer, static_cast<double>(kPeriod)); }), true);
    // Without the restart it would tick now.
    Elapse(loop, kPeriod - 40);
    Settle(loop);
    EXPECT_EQ(ticks, 0);
    Elapse(loop, 40);
    ASSERT_TRUE(WaitUntil([&] { return ticks == 1; }));
    loop.RemovePreciseTimer(&timer, false);
    EXPECT_EQ(tickedAt, reRegistered + kPeriod * kMillisecond);
}

TEST(MessageLoopTimers, ReRegisteringDropsADueTick)
{
    CManualClock clock;
    CMessageLoopThread loop;
    CFlag gate;
    std::atomic<bool> blocked{false};
    Block(loop, gate, blocked);

    // Both timers fall due while the loop is held; whichever ticks first
    // re-registers the other, whose due tick must then not run.
    std::atomic<int> ticks{0};
    // Filled in once both commands exist, because the body they share needs pointers to both.
    CLambdaCommand* timers[2] = {nullptr, nullptr};
    // Both are pushed far away, so only a due tick left behind could run.
    auto pushAway = [&] {
        // Holds for the first tick alone, so a second tick would raise the count but not register
        // anything again.
        if (ticks++ == 0)
            for (CLambdaCommand* timer : timers)
                loop.AddPreciseTimer(timer, 10000.0);
    };
    CLambdaCommand a(pushAway);
    CLambdaCommand b(pushAway);
    timers[0] = &a;
    timers[1] = &b;
    loop.AddPreciseTimer(&a, 10.0);
    loop.AddPreciseTimer(&b, 10.0);
    // The held loop cannot look at its timers, so one move past both 10 ms periods leaves two
    // ticks due when the gate opens.
    CManualClock::Advance(15);
    gate.Set();

    ASSERT_TRUE(WaitUntil([&] { return ticks > 0; }));
    // A due tick left in the list would run before the loop looks again.
    Settle(loop);
    EXPECT_EQ(ticks, 1);
    loop.RemovePreciseTimer(&a, false);
    loop.RemovePreciseTimer(&b, false);
}

TEST(MessageLoopTimers, ATimerWithoutAPeriodTicksEveryMillisecondNotEveryPass)
{
    // AddTimer takes a zero or negative period as one millisecond, whereas a precise timer of
    // period 0, as in Settle, ticks at each look.
    for (int period : {0, -5})
    {
        SCOPED_TRACE(period);
        CManualClock clock;
        CMessageLoopThread loop;
        std::atomic<int> ticks{0};
        CLambdaCommand timer([&] { ++ticks; });
        loop.AddTimer(period, &timer);
        // The loop passes over its timers again and again while the clock
        // stands still: nothing is due.
        Settle(loop);
        Settle(loop);
        EXPECT_EQ(ticks, 0);
        for (int elapsed = 1; elapsed <= 3; ++elapsed)
        {
            Elapse(loop, 1);
            Settle(loop);
            // Gives the loop more passes at the same clock reading, which must not add a second
            // tick.
            Settle(loop);
            EXPECT_EQ(ticks, elapsed);
        }
        loop.RemoveTimer(&timer, false);
    }
}

TEST(MessageLoopTimers, RemovingATimerWaitsForItsRunningTickThenDeletesTheCommand)
{
    CMessageLoopThread loop;
    CFlag gate;
    std::atomic<bool> inTick{false};
    std::atomic<int> ticks{0};
    std::atomic<bool> deletedDuringTick{false};
    struct CTimerCommand : Core::ICommand
    {
        std::function<void()> body;
        std::atomic<bool>* inTick;
        std::atomic<bool>* deletedDuringTick;
        void Execute() override { body(); }
        // Notes whether the tick was still under way at the moment the command was deleted.
        ~CTimerCommand() override { *deletedDuringTick = inTick->load(); }
    };
    auto* command = new CTimerCommand;
    command->inTick = &inTick;
    command->deletedDuringTick = &deletedDuringTick;
    command->body = [&] {
        inTick = true;
        ++ticks;
        gate.Wait();
        inTick = false;
    };
    loop.AddTimer(10, command);
    ASSERT_TRUE(WaitUntil([&] { return inTick.load(); }));

    std::atomic<bool> removing{false};
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        removing = true;
        loop.RemoveTimer(command, true);
        removed = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return removing.load(); }));
    // Holds however far the remover has got, since the tick cannot end before the gate opens and
    // the removal has to wait for it.
    EXPECT_FALSE(removed);
    gate.Set();
    remover.join();

    EXPECT_FALSE(deletedDuringTick);
    // Sends one more command through the loop, after which the count must still be one.
    loop.Invoke(new CLambdaCommand([] {}), true);
    EXPECT_EQ(ticks, 1);
}

TEST(MessageLoopTimers, ATickMayRemoveItsOwnTimerAndItNeverTicksAgain)
{
    CMessageLoopThread loop;
    std::atomic<int> ownTicks{0};
    std::atomic<int> clockTicks{0};
    // The body needs the address of its own command, so it reads this pointer, which is set before
    // the timer is added.
    CLambdaCommand* self = nullptr;
    CLambdaCommand once([&] {
        // Called from inside the tick, so the removal cannot wait for the tick to end as it does
        // for another thread.
        loop.RemovePreciseTimer(self, false);
        ++ownTicks; // the entry must still be valid after its removal
    });
    self = &once;
    CLambdaCommand clock([&] { ++clockTicks; });
    loop.AddTimer(10, &once);
    loop.AddTimer(10, &clock);
    // Five ticks of a second timer with the same period give the removed one ample time to tick
    // again if it were still registered.
    ASSERT_TRUE(WaitUntil([&] { return clockTicks >= 5; }));
    loop.RemoveTimer(&clock, false);
    EXPECT_EQ(ownTicks, 1);
}

TEST(MessageLoopTimers, RemovalDeletesFlaggedCommandsRegisteredOrNotAndIgnoresNull)
{
    CMessageLoopThread loop;
    std::atomic<int> deletions{0};
    // This command was never a timer, yet the flag still has it deleted before the call returns.
    loop.RemoveTimer(new CLambdaCommand([] {}, &deletions), true);
    EXPECT_EQ(deletions, 1);
    // Null is ignored both when adding and when removing, even with the delete flag set.
    loop.AddTimer(1000, nullptr);
    loop.RemoveTimer(nullptr, true);

    std::atomic<int> ticks{0};
    auto* command = new CLambdaCommand([&] { ++ticks; }, &deletions);
    loop.AddTimer(1000, command);
    loop.RemoveTimer(command, true);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(ticks, 0);
}

TEST(MessageLoopTimers, ClearForgetsTimersWithoutDeletingTheirCommands)
{
    CMessageLoopThread loop;
    std::atomic<int> deletions{0};
    std::atomic<int> ticks{0};
    // Lives on the stack, so Clear must not delete it; the counter would show an attempt.
    CLambdaCommand timer([&] { ++ticks; }, &deletions);
    loop.AddTimer(10, &timer);
    ASSERT_TRUE(WaitUntil([&] { return ticks > 0; }));
    // With the loop stopped no tick is under way, so the count taken after Clear is final.
    loop.Stop();
    loop.Clear();
    const int before = ticks;

    std::atomic<int> clockTicks{0};
    CLambdaCommand clock([&] { ++clockTicks; });
    loop.Start(-1.0f);
    loop.AddTimer(10, &clock);
    // Three ticks of a new timer with the same period show that the loop serves timers again while
    // the cleared one stays silent.
    ASSERT_TRUE(WaitUntil([&] { return clockTicks >= 3; }));
    loop.RemoveTimer(&clock, false);
    EXPECT_EQ(ticks, before);
    EXPECT_EQ(deletions, 0);
}

TEST(MessageLoopTimers, TimerSerializerMultiplexesOntoOneLoopTimer)
{
    CMessageLoopThread loop;
    std::atomic<int> fast{0};
    std::atomic<int> slow{0};
    CLambdaCommand fastCommand([&] { ++fast; });
    CLambdaCommand slowCommand([&] { ++slow; });
    // The serializer is used from commands, so that its timers are added and removed on the loop
    // thread.
    loop.Invoke(new CLambdaCommand([&] {
                    loop.GetTimerSerializer().AddTimer(10, &fastCommand);
                    loop.GetTimerSerializer().AddTimer(30, &slowCommand);
                }),
                true);
    ASSERT_TRUE(WaitUntil([&] { return slow >= 3; }));
    loop.Invoke(new CLambdaCommand([&] {
                    loop.GetTimerSerializer().RemoveTimer(&fastCommand, false);
                    loop.GetTimerSerializer().RemoveTimer(&slowCommand, false);
                }),
                true);
    // Read after both timers are gone. A period of 30 ms spans three of 10 ms, so 3 slow ticks
    // need at least 9 fast ones.
    EXPECT_GE(fast, slow * 3);
}

// ---- shared loops ----------------------------------------------------------------

struct SProbeCounts
{
    std::atomic<int> made{0};
    std::atomic<int> destroyed{0};
};

// Counts its end after the loop base is gone (bases die in reverse order).
struct SDestroyProbe
{
    SProbeCounts* counts;
    ~SDestroyProbe() { ++counts->destroyed; }
};

struct CProbeLoopThread : SDestroyProbe, CMessageLoopThread
{
    explicit CProbeLoopThread(SProbeCounts* counts) : SDestroyProbe{counts} { ++counts->made; }
};

template <typename Owner>
class TProbeHolder : public Core::TSingletonInstance<CMessageLoopThread, Owner>
{
public:
    // Each Owner type makes a class of its own with its own counts, so the two tests below do not
    // disturb each other.
    static SProbeCounts counts;

protected:
    CMessageLoopThread* CreateInstance() override { return new CProbeLoopThread(&counts); }
};
template <typename Owner>
SProbeCounts TProbeHolder<Owner>::counts;

// Serve only as template arguments, so they need no definition.
struct SOwnerA;
struct SOwnerB;

TEST(SharedMessageLoop, HoldersShareOneLoopUntilTheLastGoesAndTheNextUserGetsANewOne)
{
    using Holder = TProbeHolder<SOwnerA>;
    // The counts are static and would carry over if the test ran again in the same process.
    Holder::counts.made = 0;
    Holder::counts.destroyed = 0;
    auto first = std::make_unique<Holder>();
    auto second = std::make_unique<Holder>();
    CMessageLoopThread* loop = first->GetInstance();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(second->GetInstance(), loop);
    EXPECT_EQ(first->GetInstance(), loop);
    EXPECT_TRUE(loop->IsActive());
    EXPECT_EQ(Holder::counts.made, 1);

    first.reset();
    // The second holder still uses the loop, so the first one's end must not delete it.
    EXPECT_EQ(Holder::counts.destroyed, 0);
    EXPECT_TRUE(second->GetInstance()->Invoke(new CLambdaCommand([] {}), true));
    second.reset();
    // Deleted, its thread joined, before the release returned.
    EXPECT_EQ(Holder::counts.destroyed, 1);

    Holder third;
    EXPECT_TRUE(third.GetInstance()->IsActive());
    EXPECT_EQ(Holder::counts.made, 2);
}

TEST(SharedMessageLoop, ALastReleaseOnTheLoopsOwnThreadDeletesItElsewhere)
{
    using Holder = TProbeHolder<SOwnerB>;
    Holder::counts.made = 0;
    Holder::counts.destroyed = 0;
    auto* holder = new Holder;
    std::atomic<bool> released{false};
    holder->GetInstance()->InvokeAsync(new CLambdaCommand([&] {
                                           // The last holder goes on the loop's own thread, which
                                           // cannot join itself, so the loop must be deleted from
                                           // another.
                                           delete holder;
                                           released = true;
                                       }),
                                       true);
    ASSERT_TRUE(WaitUntil([&] { return Holder::counts.destroyed == 1; }));
    // The loop counts as destroyed only after its thread is joined, and that thread sets this flag
    // before it can end.
    EXPECT_TRUE(released);

    // A holder made after the last release gets a newly made loop, which brings the count to two.
    Holder next;
    EXPECT_TRUE(next.GetInstance()->IsActive());
    EXPECT_EQ(Holder::counts.made, 2);
}

} // namespace
} // namespace Orrin::System
