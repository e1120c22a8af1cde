/*
 * Drives CThreadInvokerSerializer against a recording target and a recording timer provider, so
 * the test decides when a hand-over or a tick happens. InvokeAsync queues a command, and the
 * serializer either posts itself to the target or waits for its timer; its Execute then drains the
 * queue in order. Start and Stop decide whether draining is allowed, and the refresh time decides
 * between post and timer. The last test replaces the target with a counting one and feeds the
 * serializer from a second thread.
 */
#include "core/system/thread_invoker_serializer.h"

#include <atomic>
#include <climits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/core/system/system_test_support.h"

namespace Orrin::System {
namespace {

using Testing::CFunctionCommand;
using Testing::CRecordingInvoker;
using Testing::CRecordingTimerProvider;

TEST(ThreadInvokerSerializerTest, ThreeAsyncCallsMakeOnePostThatRunsThemInOrder)
{
    CRecordingInvoker target;
    // Without a timer provider the refresh time of 50 has no effect: the serializer still posts.
    CThreadInvokerSerializer serializer(&target, nullptr, 50);
    serializer.Start();
    EXPECT_TRUE(target.posts.empty()); // nothing queued yet
    std::string log;
    CFunctionCommand a([&] { log += "a"; });
    CFunctionCommand b([&] { log += "b"; });
    bool cDestroyed = false;
    for (Core::ICommand* command : {static_cast<Core::ICommand*>(&a), static_cast<Core::ICommand*>(&b)})
        EXPECT_TRUE(serializer.InvokeAsync(command, false));
    EXPECT_TRUE(serializer.InvokeAsync(new CFunctionCommand([&] { log += "c"; }, &cDestroyed), true));
    // Only a command that finds the queue empty causes a post. Here that is a; b and c join a
    // queue whose post is already on its way.
    ASSERT_EQ(target.posts.size(), 1u);
    EXPECT_EQ(target.posts[0], &serializer);
    EXPECT_EQ(log, "");
    target.RunPosts();
    EXPECT_EQ(log, "abc");
    EXPECT_TRUE(cDestroyed);
}

TEST(ThreadInvokerSerializerTest, CommandsQueuedDuringABatchRunInIt)
{
    CRecordingInvoker target;
    CThreadInvokerSerializer serializer(&target, nullptr, 0);
    serializer.Start();
    std::string log;
    CFunctionCommand second([&] { log += "2"; });
    CFunctionCommand first([&] {
        log += "1";
        serializer.InvokeAsync(&second, false);
    });
    serializer.InvokeAsync(&first, false);
    // RunPosts takes the recorded list before running it, so a post made during the batch is left
    // for the next call. The "2" therefore comes from the same Execute that ran the first command.
    target.RunPosts();
    EXPECT_EQ(log, "12");
    // The queue was empty when the second arrived, so it posted again; that
    // post finds nothing left.
    target.RunPosts();
    EXPECT_EQ(log, "12");
}

TEST(ThreadInvokerSerializerTest, StoppedItRunsNothingAndStartRunsTheQueue)
{
    CRecordingInvoker target;
    CThreadInvokerSerializer serializer(&target, nullptr, 0);
    CFunctionCommand command(nullptr);
    serializer.InvokeAsync(&command, false);
    target.RunPosts();
    EXPECT_EQ(command.runs, 0);
    serializer.Start();
    // RunPosts cleared the record above, so this post comes from Start itself. Without it the
    // waiting command would be stuck, since later commands find the queue non-empty and do not
    // post.
    ASSERT_EQ(target.posts.size(), 1u);
    target.RunPosts();
    EXPECT_EQ(command.runs, 1);

    serializer.Stop();
    serializer.InvokeAsync(&command, false);
    target.RunPosts();
    EXPECT_EQ(command.runs, 1); // stays queued
    serializer.Start();
    target.RunPosts();
    EXPECT_EQ(command.runs, 2);
}

TEST(ThreadInvokerSerializerTest, WithATimerItPostsNothingAndDrainsOnTheTick)
{
    CRecordingInvoker target;
    CRecordingTimerProvider provider;
    CThreadInvokerSerializer serializer(&target, &provider, 50);
    serializer.Start();
    // The serializer registers itself as the timer's command, so a tick is simply a call of its
    // Execute.
    EXPECT_TRUE(provider.IsRegistered(&serializer, 50));
    std::string log;
    CFunctionCommand a([&] { log += "a"; });
    CFunctionCommand b([&] { log += "b"; });
    serializer.InvokeAsync(&a, false);
    serializer.InvokeAsync(&b, false);
    EXPECT_TRUE(target.posts.empty());
    serializer.Execute(); // the tick
    EXPECT_EQ(log, "ab");

    // Dropping the timer while commands wait hands them to the target instead.
    serializer.InvokeAsync(&a, false);
    // The command queued above counted on a tick and made no post. Once the timer is gone, only a
    // post made here can get it run.
    serializer.SetRefreshTime(0);
    EXPECT_EQ(serializer.GetRefreshTime(), 0u);
    EXPECT_TRUE(provider.registered.empty());
    ASSERT_EQ(target.posts.size(), 1u);
    target.RunPosts();
    EXPECT_EQ(log, "aba");

    // While started, a new non-zero time is registered at once, without another Start.
    serializer.SetRefreshTime(20);
    EXPECT_TRUE(provider.IsRegistered(&serializer, 20));
    serializer.Stop();
    EXPECT_TRUE(provider.registered.empty());
}

TEST(ThreadInvokerSerializerTest, CommandsPostedDuringExecuteAndFlushAreRefusedAndDeleted)
{
    CRecordingInvoker target;
    CThreadInvokerSerializer serializer(&target, nullptr, 0);
    serializer.Start();
    bool refusedDestroyed = false;
    bool refused = true;
    CFunctionCommand kept(nullptr);
    bool keptRefused = true;
    CFunctionCommand poster([&] {
        // The deleteIt flag settles who cleans up after a refusal. The command passed with true is
        // already deleted when the call returns false, so the caller must not touch it; kept,
        // passed with false, stays with the caller.
        refused = !serializer.InvokeAsync(
            new CFunctionCommand([] { ADD_FAILURE() << "refused command ran"; }, &refusedDestroyed), true);
        keptRefused = !serializer.InvokeAsync(&kept, false);
    });
    serializer.InvokeAsync(&poster, false);
    serializer.ExecuteAndFlush();
    EXPECT_EQ(poster.runs, 1);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(refusedDestroyed); // the invoker owned it from the call on
    EXPECT_TRUE(keptRefused);
    EXPECT_EQ(kept.runs, 0);

    // Accepting again afterwards.
    EXPECT_TRUE(serializer.InvokeAsync(&kept, false));
    // Calls Execute directly instead of running the recorded posts, which is enough to drain the
    // queue.
    serializer.Execute();
    EXPECT_EQ(kept.runs, 1);
}

TEST(ThreadInvokerSerializerTest, FlushDropsWithoutRunningAndInvokeBypassesTheQueue)
{
    CRecordingInvoker target;
    bool destroyed = false;
    {
        CThreadInvokerSerializer serializer(&target, nullptr, 0);
        // The serializer is never started, so this command stays queued; leaving the scope must
        // delete it without running it.
        serializer.InvokeAsync(new CFunctionCommand([] { ADD_FAILURE() << "flushed command ran"; }, &destroyed),
                               true);
        CFunctionCommand direct(nullptr);
        // Invoke goes straight to the target, so it works although the serializer is stopped and
        // another command is queued ahead.
        EXPECT_TRUE(serializer.Invoke(&direct, false));
        EXPECT_EQ(direct.runs, 1);
        EXPECT_EQ(target.invokes, 1);
        target.onThread = true;
        EXPECT_TRUE(serializer.IsInvokerThread());
    }
    EXPECT_TRUE(destroyed);
    target.posts.clear(); // the post refers to the destroyed serializer

    CThreadInvokerSerializer orphan(nullptr, nullptr, 0);
    EXPECT_FALSE(orphan.IsInvokerThread());
    bool orphanDestroyed = false;
    // With no target nothing can run, yet an owned command is still deleted, so a false result
    // leaves the caller nothing to free.
    EXPECT_FALSE(orphan.Invoke(new CFunctionCommand(nullptr, &orphanDestroyed), true));
    EXPECT_TRUE(orphanDestroyed);
}

TEST(ThreadInvokerSerializerTest, RefreshTimesBeyondTheIntRangeSaturate)
{
    CRecordingInvoker target;
    CRecordingTimerProvider provider;
    // 0x80000000 is 2147483648, one more than INT_MAX, while AddTimer takes an int period. The
    // registration is capped at INT_MAX, but GetRefreshTime keeps reporting the value that was
    // set.
    CThreadInvokerSerializer serializer(&target, &provider, 0x80000000u);
    serializer.Start();
    EXPECT_TRUE(provider.IsRegistered(&serializer, INT_MAX));
    serializer.SetRefreshTime(0xFFFFFFFFu);
    EXPECT_TRUE(provider.IsRegistered(&serializer, INT_MAX));
    EXPECT_EQ(serializer.GetRefreshTime(), 0xFFFFFFFFu);
    serializer.Stop();
}

// Commands fed and run on another thread while the owner changes the refresh
// time: a command that finds the queue empty reads the time to choose between
// posting and waiting for the timer.
TEST(ThreadInvokerSerializerTest, RefreshTimeChangesWhileAnotherThreadFeedsIt)
{
    class CCountingInvoker : public IThreadInvoker
    {
    public:
        bool Invoke(Core::ICommand* command, bool) override
        {
            command->Execute();
            return true;
        }
        bool InvokeAsync(Core::ICommand*, bool) override
        {
            ++posts;
            return true;
        }
        bool IsInvokerThread() const override { return false; }

        // Atomic because posts can come from the feeder and, when SetRefreshTime(0) finds commands
        // waiting, from the test thread too.
        std::atomic<int> posts{0};
    };

    CCountingInvoker target;
    CRecordingTimerProvider provider;
    CThreadInvokerSerializer serializer(&target, &provider, 0);
    serializer.Start();
    std::atomic<int> fed{0};
    std::atomic<bool> stop{false};
    std::atomic<int> ran{0};
    CFunctionCommand command([&] { ++ran; });
    std::thread feeder([&] {
        while (!stop.load())
        {
            EXPECT_TRUE(serializer.InvokeAsync(&command, false));
            ++fed;
            // Run as the target would, so the next command finds the queue
            // empty and must choose.
            serializer.Execute();
        }
    });
    // Both sides overlap: the changes start once feeding has begun and
    // feeding ends only after the last change.
    while (fed.load() == 0)
        std::this_thread::yield();
    // The last pass has i = 199, which is odd, so the time ends at 50 as the checks below expect.
    for (unsigned i = 0; i < 200; ++i)
        serializer.SetRefreshTime(i % 2 ? 50 : 0);
    stop.store(true);
    feeder.join();
    EXPECT_EQ(serializer.GetRefreshTime(), 50u);
    EXPECT_TRUE(provider.IsRegistered(&serializer, 50));
    serializer.Execute();
    // Equal counts mean that no accepted command was lost or run twice while the refresh time
    // changed.
    EXPECT_EQ(ran.load(), fed.load());
    serializer.Stop();
}

} // namespace
} // namespace Orrin::System
