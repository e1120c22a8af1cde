#include "core/system/threaded_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/system/message_loop.h"
#include "core/system/timer_with_thread_synchronization.h"
#include "tests/core/system/loop_test_support.h"
#include "tests/core/system/system_test_support.h"

namespace Orrin::System {
namespace {

using Testing::CLambdaCommand;
using Testing::CManualClock;
using Testing::WaitUntil;

// The test thread stands for the target thread: hand-overs wait here until
// the test runs them, so a test that does not run them is a blocked target.
class CQueueInvoker : public IThreadInvoker
{
public:
    ~CQueueInvoker() override
    {
        for (auto& queued : m_queue)
            if (queued.second)
                delete queued.first;
    }

    bool Invoke(Core::ICommand* command, bool deleteIt) override
    {
        if (!IsInvokerThread())
        {
            if (deleteIt)
                delete command;
            return false;
        }
        command->Execute();
        if (deleteIt)
            delete command;
        return true;
    }
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.emplace_back(command, deleteIt);
        ++m_handOvers;
        return true;
    }
    bool IsInvokerThread() const override { return std::this_thread::get_id() == m_thread; }

    // Runs what is queued now, in order, on the calling thread; leaves the
    // first `kept` queued.
    int RunAll(size_t kept = 0)
    {
        std::vector<std::pair<Core::ICommand*, bool>> queue;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queue.size() > kept)
            {
                queue.assign(m_queue.begin() + static_cast<std::ptrdiff_t>(kept), m_queue.end());
                m_queue.resize(kept);
            }
        }
        for (auto& queued : queue)
        {
            queued.first->Execute();
            if (queued.second)
                delete queued.first;
        }
        return static_cast<int>(queue.size());
    }
    size_t GetQueuedCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue.size();
    }
    size_t GetHandOverCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handOvers;
    }

private:
    const std::thread::id m_thread = std::this_thread::get_id();
    std::mutex m_mutex;
    std::vector<std::pair<Core::ICommand*, bool>> m_queue;
    size_t m_handOvers = 0;
};

using CManualSource = Orrin::Testing::CRecordingTimerProvider;

// Ticks every registration once, as the source's loop would.
void TickAll(CManualSource& source)
{
    std::vector<Core::ICommand*> commands;
    for (auto& registration : source.registered)
        commands.push_back(registration.first);
    for (Core::ICommand* command : commands)
        command->Execute();
}

int CountAdditions(const CManualSource& source)
{
    int additions = 0;
    for (const auto& call : source.calls)
        additions += call.add ? 1 : 0;
    return additions;
}

// ---- hand-over and skipping, ticked by hand ------------------------------------

TEST(TimerWithThreadSynchronization, ABlockedTargetGetsOneHandOverAndAnotherEverySeventeenthTick)
{
    CManualSource source;
    CQueueInvoker target;
    int runs = 0;
    CLambdaCommand command([&] { ++runs; });
    {
        CTimerWithThreadSynchronization timer(&source, &target);
        timer.AddTimer(10, &command);
        for (int tick = 1; tick <= 40; ++tick)
        {
            TickAll(source);
            // Ticks 1, 18 and 35 hand over; the 16 between each are skipped.
            EXPECT_EQ(target.GetQueuedCount(), static_cast<size_t>(1 + (tick - 1) / 17)) << "tick " << tick;
        }
        EXPECT_EQ(target.RunAll(), 3);
        EXPECT_EQ(runs, 3);
        // Taken up: the very next tick hands over again.
        TickAll(source);
        EXPECT_EQ(target.GetQueuedCount(), 1u);
        target.RunAll();
        EXPECT_EQ(runs, 4);
    }
    EXPECT_TRUE(source.registered.empty());
}

TEST(TimerWithThreadSynchronization, AResponsiveTargetRunsTheCommandOnEveryTick)
{
    CManualSource source;
    CQueueInvoker target;
    int runs = 0;
    CLambdaCommand command([&] { ++runs; });
    CTimerWithThreadSynchronization timer(&source, &target);
    timer.AddTimer(10, &command);
    for (int tick = 1; tick <= 5; ++tick)
    {
        TickAll(source);
        EXPECT_EQ(target.RunAll(), 1);
        EXPECT_EQ(runs, tick);
    }
}

TEST(TimerWithThreadSynchronization, ATickDuringTheCommandQueuesTheNextHandOverBehindIt)
{
    CManualSource source;
    CQueueInvoker target;
    int runs = 0;
    size_t queuedDuringRun = 0;
    CLambdaCommand command([&] {
        ++runs;
        TickAll(source);
        queuedDuringRun = target.GetQueuedCount();
    });
    CTimerWithThreadSynchronization timer(&source, &target);
    timer.AddTimer(10, &command);
    TickAll(source);
    target.RunAll();
    EXPECT_EQ(queuedDuringRun, 1u);
}

TEST(TimerWithThreadSynchronization, AQueuedHandOverRunsNothingOnceItsCommandOrTheProviderIsGone)
{
    for (const bool destroyProvider : {false, true})
    {
        SCOPED_TRACE(destroyProvider ? "provider destroyed" : "command removed");
        CManualSource source;
        CQueueInvoker target;
        int runs = 0;
        CLambdaCommand command([&] { ++runs; });
        auto* timer = new CTimerWithThreadSynchronization(&source, &target);
        timer->AddTimer(10, &command);
        TickAll(source);
        ASSERT_EQ(target.GetQueuedCount(), 1u);

        if (destroyProvider)
        {
            delete timer;
            timer = nullptr;
        }
        else
            timer->RemoveTimer(&command, false);
        EXPECT_TRUE(source.registered.empty());
        EXPECT_EQ(target.RunAll(), 1);
        EXPECT_EQ(runs, 0);
        delete timer;
    }
}

TEST(TimerWithThreadSynchronization, AHandOverLeftFromARemovedRegistrationNeverReachesTheNextOne)
{
    CManualSource source;
    CQueueInvoker target;
    int runs = 0;
    CLambdaCommand command([&] { ++runs; });
    CTimerWithThreadSynchronization timer(&source, &target);
    timer.AddTimer(10, &command);
    TickAll(source);
    ASSERT_EQ(target.GetQueuedCount(), 1u);

    // Removed and registered again at the same address (as a new command
    // allocated where a deleted one was) before the hand-over arrives.
    timer.RemoveTimer(&command, false);
    timer.AddTimer(10, &command);
    EXPECT_EQ(target.RunAll(), 1);
    EXPECT_EQ(runs, 0);

    // The new registration's own ticks run it.
    TickAll(source);
    EXPECT_EQ(target.RunAll(), 1);
    EXPECT_EQ(runs, 1);
}

TEST(TimerWithThreadSynchronization, RegisteringACommandAgainChangesItsPeriodOnly)
{
    CManualSource source;
    CQueueInvoker target;
    std::atomic<int> deletions{0};
    auto* command = new CLambdaCommand([] {}, &deletions);
    CTimerWithThreadSynchronization timer(&source, &target);
    timer.AddTimer(10, nullptr);
    EXPECT_EQ(CountAdditions(source), 0);

    timer.AddTimer(10, command);
    timer.AddTimer(30, command);
    ASSERT_EQ(source.registered.size(), 1u);
    EXPECT_EQ(source.registered.begin()->second, 30);
    EXPECT_EQ(CountAdditions(source), 2);

    timer.RemoveTimer(command, true);
    EXPECT_TRUE(source.registered.empty());
    EXPECT_EQ(deletions, 1);
}

// ---- threaded timers on their own loop ------------------------------------------

// Lets real time pass by counting the ticks of an unrelated loop's timer.
void LetTicksPass(int ticks, int periodMilliseconds)
{
    CMessageLoopThread clock;
    std::atomic<int> count{0};
    CLambdaCommand tick([&] { ++count; });
    clock.AddTimer(periodMilliseconds, &tick);
    ASSERT_TRUE(WaitUntil([&] { return count >= ticks; }));
    clock.RemoveTimer(&tick, false);
}

class CCountingListener : public Core::INotify
{
public:
    void Notify() override { ++count; }
    int count = 0;
};

// On the manual clock: returns once every tick due at the clock's present
// reading has run and handed over, serving every hand-over but the first
// `kept`. A probe timer of 1 ms registered now ticks once per millisecond the
// clock is moved; the loop looks at its timers again only after running all
// it found due, so the probe's second tick, a millisecond later, is handed
// over after every tick that was due when it was registered. The clock ends
// 2 ms further on: tests move it by whole periods, longer than that.
bool Settle(CThreadedTimer& timer, CQueueInvoker& target, size_t kept)
{
    int looks = 0;
    CLambdaCommand sync([&] { ++looks; });
    timer.AddTimer(1, &sync);
    bool settled = true;
    for (int look = 1; look <= 2 && settled; ++look)
    {
        CManualClock::Advance(1);
        settled = WaitUntil([&] {
            target.RunAll(kept);
            return looks >= look;
        });
    }
    timer.RemoveTimer(&sync, false);
    // Its hand-overs still queued find it removed and run nothing.
    target.RunAll(kept);
    return settled;
}

TEST(ThreadedTimer, WithABlockedTargetASecondHandOverQueuesSeventeenPeriodsAfterTheFirst)
{
    constexpr int kPeriod = 10;
    CManualClock clock;
    CQueueInvoker target;
    int runs = 0;
    CLambdaCommand command([&] { ++runs; });
    CThreadedTimer timer(&target, true);
    timer.AddTimer(kPeriod, &command);
    CManualClock::Advance(kPeriod);
    ASSERT_TRUE(WaitUntil([&] { return target.GetQueuedCount() == 1; }));

    // The target never takes up the first hand-over.
    for (int tick = 2; tick <= 18; ++tick)
    {
        CManualClock::Advance(kPeriod);
        ASSERT_TRUE(Settle(timer, target, 1)) << "tick " << tick;
        // Ticks 2 to 17 are skipped; the 18th hands over behind the first.
        EXPECT_EQ(runs, tick == 18 ? 1 : 0) << "tick " << tick;
    }
    timer.SetEnabled(false);
    EXPECT_EQ(target.GetQueuedCount(), 1u);
    EXPECT_EQ(target.RunAll(), 1);
    EXPECT_EQ(runs, 2);
}

TEST(ThreadedTimer, AResponsiveTargetRunsTheCommandOnItsOwnThreadEveryPeriod)
{
    constexpr int kPeriod = 10;
    CManualClock clock;
    CQueueInvoker target;
    int runs = 0;
    bool onTarget = true;
    CLambdaCommand command([&] {
        ++runs;
        onTarget = onTarget && target.IsInvokerThread();
    });
    CThreadedTimer timer(&target, true);
    timer.AddTimer(kPeriod, &command);
    for (int tick = 1; tick <= 5; ++tick)
    {
        CManualClock::Advance(kPeriod);
        ASSERT_TRUE(Settle(timer, target, 0)) << "tick " << tick;
        // Each hand-over was taken up before the next tick, so none was skipped.
        EXPECT_EQ(runs, tick);
    }
    timer.RemoveTimer(&command, false);
    EXPECT_TRUE(onTarget);
    EXPECT_EQ(target.GetQueuedCount(), 0u);
}

TEST(ThreadedTimer, WhileDisabledTimersStaySilentAndResumeWhenEnabledWithoutReRegistration)
{
    CQueueInvoker target;
    int runs = 0;
    CLambdaCommand command([&] { ++runs; });
    CThreadedTimer timer(&target, false);
    CCountingListener listener;
    timer.GetEnabledChangedEvent().AddListener(&listener);
    EXPECT_FALSE(timer.IsEnabled());
    timer.AddTimer(10, &command);

    LetTicksPass(5, 10);
    EXPECT_EQ(target.GetHandOverCount(), 0u);

    timer.SetEnabled(true);
    timer.SetEnabled(true); // unchanged: no event
    ASSERT_TRUE(WaitUntil([&] {
        target.RunAll();
        return runs >= 3;
    }));

    timer.SetEnabled(false);
    target.RunAll(); // hand-overs queued before the loop stopped
    const size_t handOvers = target.GetHandOverCount();
    LetTicksPass(5, 10);
    EXPECT_EQ(target.GetHandOverCount(), handOvers);

    const int before = runs;
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] {
        target.RunAll();
        return runs >= before + 3;
    }));
    EXPECT_EQ(listener.count, 3);
    timer.GetEnabledChangedEvent().RemoveListener(&listener);
}

} // namespace
} // namespace Orrin::System
