#include "core/system/worker_threads_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/mach/stand_in.h"
#include "platform/workgroup/stand_in.h"
#include "tests/core/system/loop_test_support.h"
#include "tests/core/system/system_test_support.h"

namespace Orrin::System {
namespace {

using Orrin::Testing::CFlag;
using Testing::CLambdaCommand;
using Testing::WaitUntil;

constexpr float kDefaultPriority = -1.0f;

// The counter is captured by reference, so it must outlive the task that holds the command. It is
// atomic because workers raise it while the test thread reads it.
Core::ICommand* Counting(std::atomic<int>& runs)
{
    return new CLambdaCommand([&runs] { ++runs; });
}

TEST(WorkerThreadsPool, StartsOneThreadPerTaskUpToTheMaximumAndStopsThemAllWithTheLastTask)
{
    struct SCase
    {
        int tasks;
        int threads;
    };
    // Three tasks stay below the maximum of 7 and get a thread each, while ten tasks have to share
    // seven threads.
    for (const SCase& c : {SCase{3, 3}, SCase{10, 7}})
    {
        SCOPED_TRACE(std::to_string(c.tasks) + " tasks");
        CWorkerThreadsPool pool(7, kDefaultPriority);
        std::atomic<int> runs{0};
        std::vector<std::unique_ptr<IPoolWorkerTask>> tasks;
        for (int i = 0; i < c.tasks; ++i)
            tasks.emplace_back(pool.AddTask(Counting(runs), true));
        EXPECT_EQ(pool.GetTaskCount(), c.tasks);
        EXPECT_EQ(pool.GetThreadCount(), c.threads);

        // Removing tasks keeps the threads until the last task goes.
        tasks.resize(1);
        EXPECT_EQ(pool.GetThreadCount(), c.threads);
        tasks.front()->Trigger();
        ASSERT_TRUE(WaitUntil([&] { return runs == 1; }));
        tasks.clear();
        EXPECT_EQ(pool.GetThreadCount(), 0);
        EXPECT_EQ(pool.GetTaskCount(), 0);

        // A pool that has ended its threads is not used up: the next task starts one again.
        std::unique_ptr<IPoolWorkerTask> again(pool.AddTask(Counting(runs), true));
        EXPECT_EQ(pool.GetThreadCount(), 1);
        again->Trigger();
        ASSERT_TRUE(WaitUntil([&] { return runs == 2; }));
    }
}

TEST(WorkerThreadsPool, TheSharedPoolHasOneThreadFewerThanTheLogicalProcessors)
{
    // This must come before the first GetInstance, which creates the pool and fixes its maximum at
    // 8 - 1 = 7. Changing the count again right after shows that the pool does not read it a
    // second time.
    StandIn::Mach::SetLogicalCPUCount(8);
    CWorkerThreadsPool& pool = CWorkerThreadsPool::GetInstance();
    StandIn::Mach::SetLogicalCPUCount(-1);
    EXPECT_EQ(&CWorkerThreadsPool::GetInstance(), &pool);
    EXPECT_EQ(pool.GetMaxThreadCount(), 7);

    std::atomic<int> runs{0};
    std::vector<std::unique_ptr<IPoolWorkerTask>> tasks;
    for (int i = 0; i < 10; ++i)
        tasks.emplace_back(pool.AddTask(Counting(runs), true));
    EXPECT_EQ(pool.GetThreadCount(), 7);
    // The shared pool outlives this test, so its tasks have to go here for its threads to end.
    tasks.clear();
    EXPECT_EQ(pool.GetThreadCount(), 0);
}

TEST(WorkerThreadsPool, WithoutThreadsTasksRunOnlyThroughRunIfPendingAndOncePerTrigger)
{
    // With a maximum of zero no worker can take the task first, so the result of each RunIfPending
    // is certain.
    CWorkerThreadsPool pool(0, kDefaultPriority);
    std::atomic<int> runs{0};
    std::unique_ptr<IWaitablePoolWorkerTask> task(pool.AddWaitableTask(Counting(runs), true));
    EXPECT_EQ(pool.GetThreadCount(), 0);

    EXPECT_FALSE(task->RunIfPending());
    // The second trigger finds a run already pending and adds none, so only one RunIfPending
    // returns true.
    task->Trigger();
    task->Trigger();
    EXPECT_TRUE(task->RunIfPending());
    EXPECT_FALSE(task->RunIfPending());
    EXPECT_EQ(runs, 1);
    task->Wait(); // released by the run on this thread
}

TEST(WorkerThreadsPool, ATaskTriggeredWhileAWorkerRunsItRunsOnceMore)
{
    CWorkerThreadsPool pool(1, kDefaultPriority);
    CFlag gate;
    std::atomic<int> runs{0};
    std::unique_ptr<IPoolWorkerTask> task(pool.AddTask(new CLambdaCommand([&] {
                                                           // Only the first run waits at the gate, which keeps
                                                           // the worker inside the command while the test
                                                           // triggers it again.
                                                           if (++runs == 1)
                                                               gate.Wait();
                                                       }),
                                                       true));
    task->Trigger();
    // The run must have begun before the next triggers. Otherwise they could merge with the first
    // one and there would be no second run.
    ASSERT_TRUE(WaitUntil([&] { return runs == 1; }));
    // Three triggers during the run leave one run pending, so the total is 2 and not 4.
    for (int i = 0; i < 3; ++i)
        task->Trigger();
    gate.Set();
    ASSERT_TRUE(WaitUntil([&] { return runs == 2; }));
    task.reset(); // joins the worker: nothing else can still run
    EXPECT_EQ(runs, 2);
}

TEST(WorkerThreadsPool, TheCallerAndTheWorkersTogetherRunEachTriggerExactlyOnce)
{
    constexpr int kTasks = 6;
    constexpr int kRounds = 200;
    CWorkerThreadsPool pool(3, kDefaultPriority);
    // The vector gets its full size at once because atomics can be neither copied nor moved, so it
    // could not grow later.
    std::vector<std::atomic<int>> runs(kTasks);
    std::atomic<int> runsOnCaller{0};
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::unique_ptr<IWaitablePoolWorkerTask>> tasks;
    // The lambda copies the index, since the loop variable is gone by the time the command runs.
    for (int i = 0; i < kTasks; ++i)
        tasks.emplace_back(pool.AddWaitableTask(new CLambdaCommand([&, i] {
                                                    ++runs[i];
                                                    if (std::this_thread::get_id() == caller)
                                                        ++runsOnCaller;
                                                }),
                                                true));

    int ranByCaller = 0;
    for (int round = 1; round <= kRounds; ++round)
    {
        for (auto& task : tasks)
            task->Trigger();
        // Here the caller competes with the three workers for the same pending runs. How many it
        // wins differs from one execution to the next, so only the sums are checked.
        for (auto& task : tasks)
            ranByCaller += task->RunIfPending() ? 1 : 0;
        // Wait covers runs that a worker took and may not have finished. Without it the counts
        // below could be read too early, and a trigger of the next round could merge with one
        // still pending.
        for (auto& task : tasks)
            task->Wait();
        for (int i = 0; i < kTasks; ++i)
            ASSERT_EQ(runs[i], round) << "task " << i;
    }
    // Destroying the tasks ends the workers, so the counts read below are final and a surplus run
    // would show.
    tasks.clear();
    for (int i = 0; i < kTasks; ++i)
        EXPECT_EQ(runs[i], kRounds);
    // RunIfPending said true exactly for the runs it made itself.
    EXPECT_EQ(ranByCaller, runsOnCaller);
}

TEST(WorkerThreadsPool, WorkersLeaveTheOldWorkgroupAndJoinTheNewOneAtTheirNextWakeUp)
{
    StandIn::Workgroup::Reset();
    os_workgroup_t first = StandIn::Workgroup::Create("first");
    os_workgroup_t second = StandIn::Workgroup::Create("second");
    {
        CWorkerThreadsPool pool(2, kDefaultPriority);
        pool.SetWorkgroup(first);
        // One reference comes from Create and one from the pool, which keeps the workgroup before
        // any worker exists.
        EXPECT_EQ(StandIn::Workgroup::GetRetainCount(first), 2);

        // Each task holds its worker until both run, so both workers wake.
        CFlag gate;
        std::atomic<int> started{0};
        auto holding = [&] {
            return new CLambdaCommand([&] {
                ++started;
                gate.Wait();
            });
        };
        std::unique_ptr<IPoolWorkerTask> a(pool.AddTask(holding(), true));
        std::unique_ptr<IPoolWorkerTask> b(pool.AddTask(holding(), true));
        // Both workers must have joined the first workgroup before it is replaced. A worker
        // starting late could go straight to the second one, and its list of calls would be
        // shorter.
        ASSERT_TRUE(WaitUntil([] { return StandIn::Workgroup::GetCalls().size() == 2; }));

        // The new workgroup is set before the triggers, so the wake-up they cause is the one at
        // which the workers change over.
        pool.SetWorkgroup(second);
        a->Trigger();
        b->Trigger();
        ASSERT_TRUE(WaitUntil([&] { return started == 2; }));
        gate.Set();
        a.reset();
        b.reset(); // the last task: every worker leaves and ends
    }
    EXPECT_EQ(StandIn::Workgroup::GetRetainCount(first), 1);

    using Kind = StandIn::Workgroup::Call::Kind;
    // Calls of different threads interleave in no fixed order, so they are compared per thread,
    // where the order is certain.
    std::map<pthread_t, std::vector<std::string>> byThread;
    for (const auto& call : StandIn::Workgroup::GetCalls())
        byThread[call.thread].push_back(std::string(call.kind == Kind::Join ? "join " : "leave ") +
                                        StandIn::Workgroup::GetName(call.workgroup) +
                                        (call.result == 0 ? "" : " failed"));
    ASSERT_EQ(byThread.size(), 2u);
    // The old workgroup is left before the new one is joined, and a worker leaves its last one
    // before it ends. A failed call would carry a suffix and not match.
    const std::vector<std::string> expected{"join first", "leave first", "join second", "leave second"};
    for (const auto& thread : byThread)
        EXPECT_EQ(thread.second, expected);

    os_release(first);
    os_release(second);
    StandIn::Workgroup::Reset();
}

TEST(WorkerThreadsPool, NullCommandsGiveNoTaskAndTasksMayOutliveTheirPool)
{
    auto* pool = new CWorkerThreadsPool(2, kDefaultPriority);
    EXPECT_EQ(pool->AddTask(nullptr, true), nullptr);
    EXPECT_EQ(pool->AddWaitableTask(nullptr, true), nullptr);

    std::atomic<int> runs{0};
    std::unique_ptr<IPoolWorkerTask> task(pool->AddTask(Counting(runs), true));
    // The task lives on without its pool. No worker is left to take the trigger, so the run stays
    // pending until RunIfPending makes it on this thread.
    delete pool;
    task->Trigger();
    EXPECT_TRUE(task->RunIfPending());
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace Orrin::System
