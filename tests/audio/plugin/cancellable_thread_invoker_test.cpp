/*
 * Puts a cancellable invoker in front of a queue-backed target thread and checks that a command
 * runs once, whether the target or a flush on the test's own thread reaches it first. Counting
 * commands record runs and deletions, so a test compares totals instead of watching threads. Tests
 * fix the order by when they start the target: what is queued before Start waits there, and Stop
 * drains the queue and joins, so counts read after Stop are final.
 */
#include "audio/plugin/cancellable_thread_invoker.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Orrin::System {
namespace {

// A target thread with a queue; it runs commands while started.
class CQueueInvoker : public IThreadInvoker
{
public:
    ~CQueueInvoker() override
    {
        // Joining first leaves the queue to this thread alone. If the target was never started,
        // Stop joins nothing and the loop below deletes the owned commands still queued.
        Stop();
        for (auto& [command, owned] : m_queue)
            if (owned)
                delete command;
    }
    void Start()
    {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (true)
            {
                // Stopping does not end the loop by itself: the thread returns only when it wakes
                // to an empty queue, so commands queued before Stop still run.
                m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                auto [command, owned] = m_queue.front();
                m_queue.pop_front();
                // The command runs unlocked because the mutex is not recursive: a command that
                // queued another one here would otherwise deadlock.
                lock.unlock();
                command->Execute();
                if (owned)
                    delete command;
                lock.lock();
            }
        });
    }
    // Runs what is queued, then ends the thread.
    void Stop()
    {
        {
            // The flag changes under the mutex so that the thread cannot check it, miss the change
            // and then sleep through the notification.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    // Runs on the caller's thread at once and bypasses the queue.
    bool Invoke(Core::ICommand* command, bool deleteIt) override
    {
        command->Execute();
        if (deleteIt)
            delete command;
        return true;
    }
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (refuse)
            {
                // A refusal still consumes an owned command, so the caller must not touch it after
                // false.
                if (deleteIt)
                    delete command;
                return false;
            }
            m_queue.emplace_back(command, deleteIt);
        }
        m_wake.notify_one();
        return true;
    }
    // Before Start and after Stop the thread has the id of no running thread, so the answer is
    // false for every caller.
    bool IsInvokerThread() const override { return std::this_thread::get_id() == m_thread.get_id(); }
    bool refuse = false;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<Core::ICommand*, bool>> m_queue;
    bool m_stop = false;
    std::thread m_thread;
};

// Borrows its counters, which must outlive it; they are atomic because the target and the flushing
// thread may both count.
class CCounting : public Core::ICommand
{
public:
    CCounting(std::atomic<int>& runs, std::atomic<int>* deleted = nullptr) : m_runs(runs), m_deleted(deleted) {}
    ~CCounting() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    void Execute() override { ++m_runs; }

private:
    std::atomic<int>& m_runs;
    std::atomic<int>* m_deleted;
};

TEST(CancellableThreadInvokerTest, AFlushRacingTheTargetRunsEveryCommandExactlyOnce)
{
    // The interleaving differs from run to run, so the race is repeated: 50 rounds of 40 commands.
    constexpr int kRounds = 50;
    constexpr int kCommands = 40;
    for (int round = 0; round < kRounds; ++round)
    {
        CQueueInvoker target;
        auto invoker = std::make_unique<CCancellableThreadInvoker>(&target);
        std::vector<std::atomic<int>> runs(kCommands);
        std::atomic<int> deleted{0};
        target.Start();
        for (int i = 0; i < kCommands; ++i)
            ASSERT_TRUE(invoker->InvokeAsync(new CCounting(runs[static_cast<size_t>(i)], &deleted), true));
        // Once disabled, the invoker refuses new commands, so the flush faces a fixed set.
        invoker->SetEnabled(false);
        invoker->FlushPendingCommands();
        // Wrappers still queued must not reach the deleted invoker.
        invoker.reset();
        target.Stop();
        for (int i = 0; i < kCommands; ++i)
            EXPECT_EQ(runs[static_cast<size_t>(i)].load(), 1) << round << " " << i;
        // Each command was handed over as owned, so 40 deletions are due whichever thread ran it.
        EXPECT_EQ(deleted.load(), kCommands);
    }
}

TEST(CancellableThreadInvokerTest, CommandsRunOnTheTargetAreNotRunAgainByTheFlush)
{
    CQueueInvoker target;
    CCancellableThreadInvoker invoker(&target);
    std::atomic<int> runs{0};
    // A stack object, therefore passed with false so that nobody deletes it.
    CCounting command(runs);
    ASSERT_TRUE(invoker.InvokeAsync(&command, false));
    target.Start();
    target.Stop();
    EXPECT_EQ(runs.load(), 1);
    invoker.FlushPendingCommands();
    EXPECT_EQ(runs.load(), 1);
}

TEST(CancellableThreadInvokerTest, ACommandFlushedFirstRunsThereAndItsQueuedWrapperDoesNothing)
{
    CQueueInvoker target;
    CCancellableThreadInvoker invoker(&target);
    std::atomic<int> runs{0};
    CCounting command(runs);
    ASSERT_TRUE(invoker.InvokeAsync(&command, false));
    // The target has not started, so only the flush can have run the command; starting it
    // afterwards lets the leftover wrapper through.
    invoker.FlushPendingCommands();
    EXPECT_EQ(runs.load(), 1);
    target.Start();
    target.Stop();
    EXPECT_EQ(runs.load(), 1);
}

TEST(CancellableThreadInvokerTest, RefusedCommandsAreDeletedWhenOwnedAndLeftToTheCallerOtherwise)
{
    CQueueInvoker target;
    CCancellableThreadInvoker invoker(&target);
    std::atomic<int> runs{0};
    std::atomic<int> deleted{0};
    invoker.SetEnabled(false);
    EXPECT_FALSE(invoker.InvokeAsync(new CCounting(runs, &deleted), true));
    EXPECT_EQ(deleted.load(), 1);
    CCounting kept(runs, &deleted);
    EXPECT_FALSE(invoker.InvokeAsync(&kept, false));
    EXPECT_EQ(deleted.load(), 1);

    // A target that refuses: nothing stays pending for the flush.
    invoker.SetEnabled(true);
    target.refuse = true;
    EXPECT_FALSE(invoker.InvokeAsync(new CCounting(runs, &deleted), true));
    EXPECT_EQ(deleted.load(), 2);
    invoker.FlushPendingCommands();
    EXPECT_EQ(runs.load(), 0);
}

} // namespace
} // namespace Orrin::System
