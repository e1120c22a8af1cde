#include "core/system/thread.h"

#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mach/stand_in.h"
#include "tests/core/system/system_test_support.h"

namespace Orrin::System {
namespace {

using Testing::CFlag;
using Testing::CFunctionCommand;

// The thread function waits until the test lets it go, so the thread is alive
// while the test inspects it.
struct SGate
{
    // The test sets open and the thread sets finished. The gate must outlive the thread, so tests
    // join before it leaves scope.
    CFlag open;
    CFlag finished;
};

void* WaitAtGate(void* argument)
{
    auto* gate = static_cast<SGate*>(argument);
    // The result is ignored on purpose of the bound: if the gate never opens, the thread still
    // ends after kWaitBound instead of hanging the join.
    gate->open.Wait();
    gate->finished.Set();
    return nullptr;
}

class ThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { StandIn::Mach::Reset(); }
    void TearDown() override { StandIn::Mach::Reset(); }

    std::vector<StandIn::Mach::SchedParamCall> SchedCallsFor(pthread_t thread)
    {
        std::vector<StandIn::Mach::SchedParamCall> calls;
        for (const auto& call : StandIn::Mach::GetSchedParamCalls())
            if (pthread_equal(call.thread, thread))
                calls.push_back(call);
        return calls;
    }

    std::vector<StandIn::Mach::ThreadPolicyCall> PolicyCallsFor(pthread_t thread)
    {
        std::vector<StandIn::Mach::ThreadPolicyCall> calls;
        // Policy calls are recorded by Mach thread, not by pthread_t, so the handle is converted
        // before comparing.
        for (const auto& call : StandIn::Mach::GetThreadPolicyCalls())
            if (call.thread == pthread_mach_thread_np(thread))
                calls.push_back(call);
        return calls;
    }

    // Starts a thread at `priority`, lets it finish and returns Start's result.
    int RunAt(float priority, pthread_t& handle)
    {
        SGate gate;
        // The false keeps the constructor from starting the thread, so that Start can be called
        // with a priority and its result seen.
        CThread thread(&WaitAtGate, &gate, false);
        const int result = thread.Start(priority);
        handle = thread.GetHandle();
        // Opened only after Start has returned, so the thread cannot end while its priority is
        // being set.
        gate.open.Set();
        EXPECT_EQ(thread.Wait(-1), 0);
        return result;
    }
};

// The stand-in gives every policy the platform's range 15..47.
TEST_F(ThreadTest, PriorityMapsOntoThePolicyRangeTruncated)
{
    struct SCase
    {
        float priority;
        std::optional<int> schedPriority; // none: the default is kept
        bool timeConstraint;
    };
    // The priority becomes 15 + priority * 32, cut to a whole number: 0.25 gives 23, and 0.99
    // gives 46.68, so 46. A negative priority leaves the scheduling alone, and 1.0 gives 47 plus
    // the time constraint.
    const SCase cases[] = {
        {-1.0f, std::nullopt, false}, {0.0f, 15, false}, {0.25f, 23, false},
        {0.5f, 31, false},            {0.99f, 46, false}, {1.0f, 47, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.priority);
        pthread_t handle = 0;
        EXPECT_EQ(RunAt(c.priority, handle), 0);
        const auto sched = SchedCallsFor(handle);
        if (c.schedPriority)
        {
            ASSERT_EQ(sched.size(), 1u);
            EXPECT_EQ(sched[0].policy, SCHED_OTHER); // the thread's own policy, unchanged
            EXPECT_EQ(sched[0].priority, *c.schedPriority);
        }
        else
            EXPECT_TRUE(sched.empty());
        EXPECT_EQ(PolicyCallsFor(handle).size(), c.timeConstraint ? 1u : 0u);
        // A later thread may get the same handle as a finished one, so old records would be
        // counted for the wrong case.
        StandIn::Mach::Reset();
    }
}

TEST_F(ThreadTest, TimeConstraintIsOneMillisecondInAbsoluteTimeUnits)
{
    struct SCase
    {
        uint32_t numer;
        uint32_t denom;
        integer_t period;
        integer_t computation;
    };
    // One millisecond is 1000000 ns, and units are ns * denom / numer. With 125/3 that is 1000000
    // * 3 / 125 = 24000. The computation is nine tenths of the period: 21600.
    const SCase cases[] = {
        {1, 1, 1000000, 900000},
        {125, 3, 24000, 21600},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.numer);
        StandIn::Mach::Reset();
        StandIn::Mach::SetTimebase(c.numer, c.denom);
        pthread_t handle = 0;
        RunAt(1.0f, handle);
        const auto calls = PolicyCallsFor(handle);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].flavor, THREAD_TIME_CONSTRAINT_POLICY);
        // The words are period, computation, constraint and preemptible; the constraint equals the
        // whole period.
        EXPECT_EQ(calls[0].words, (std::vector<integer_t>{c.period, c.computation, c.period, 0}));
    }
}

TEST_F(ThreadTest, OlderSystemsGetTheTopOfTheRangeWithoutTimeConstraint)
{
    StandIn::Mach::SetSystemVersion("10.15.7");
    StandIn::Mach::SetThreadPolicyResult(KERN_FAILURE); // would show if it were called
    pthread_t handle = 0;
    EXPECT_EQ(RunAt(1.0f, handle), 0);
    ASSERT_EQ(SchedCallsFor(handle).size(), 1u);
    EXPECT_EQ(SchedCallsFor(handle)[0].priority, 47);
    EXPECT_TRUE(PolicyCallsFor(handle).empty());
}

TEST_F(ThreadTest, StartReturnsTheLastSystemCallsResult)
{
    pthread_t handle = 0;
    StandIn::Mach::SetThreadPolicyResult(KERN_FAILURE);
    // The policy call is the last step, so its failure becomes Start's result although the thread
    // exists and RunAt still joins it.
    EXPECT_EQ(RunAt(1.0f, handle), KERN_FAILURE);

    // Without the parameters the priority step is skipped.
    StandIn::Mach::Reset();
    StandIn::Mach::SetSchedParamReadFails(true);
    // The failed read is the last call made here, so its error is returned; the thread runs all
    // the same.
    EXPECT_EQ(RunAt(0.5f, handle), ESRCH);
    EXPECT_TRUE(SchedCallsFor(handle).empty());
}

TEST_F(ThreadTest, FiniteWaitReturnsAtOnceAndMinusOneJoins)
{
    SGate gate;
    CThread thread(&WaitAtGate, &gate, true);
    // A finite timeout returns 0 even though the gate is closed and the thread still running, so 0
    // means "ended" only after Wait(-1).
    EXPECT_EQ(thread.Wait(5000), 0);
    EXPECT_FALSE(gate.finished.IsSet());
    gate.open.Set();
    EXPECT_EQ(thread.Wait(-1), 0);
    EXPECT_TRUE(gate.finished.IsSet());
}

TEST_F(ThreadTest, FailedCreationIsReportedAndSkipsThePrioritySteps)
{
    Testing::CThreadCreationRefusal refusal;
    ASSERT_TRUE(refusal.IsActive());
    SGate gate;
    CThread thread(&WaitAtGate, &gate, false);
    const int result = thread.Start(1.0f);
    // Ended right after the attempt, because the refusal changes the default attributes for the
    // whole process.
    refusal.End();

    EXPECT_NE(result, 0);
    // An empty handle marks that there is no thread, and Wait(-1) then answers ESRCH instead of
    // joining.
    EXPECT_EQ(thread.GetHandle(), pthread_t{});
    EXPECT_TRUE(StandIn::Mach::GetSchedParamCalls().empty());
    EXPECT_TRUE(StandIn::Mach::GetThreadPolicyCalls().empty());
    EXPECT_EQ(thread.Wait(-1), ESRCH);
}

TEST_F(ThreadTest, WaitOnAThreadNeverStartedDoesNotJoin)
{
    CThread thread(&WaitAtGate, nullptr, false);
    EXPECT_EQ(thread.GetHandle(), pthread_t{});
    EXPECT_EQ(thread.Wait(-1), ESRCH);
}

TEST_F(ThreadTest, CommandThreadRunsItsCommandOnItsThreadAndOwnsIt)
{
    bool destroyed = false;
    std::atomic<bool> ranOnItsThread{false};
    CCommandThread* thread = nullptr;
    CFlag created;
    auto* command = new CFunctionCommand(
        [&] {
            // The new thread can reach this point before the constructor has returned and thread
            // is assigned, so it waits for created before using the pointer.
            created.Wait();
            ranOnItsThread = thread->IsCurrentThread();
        },
        &destroyed);
    thread = new CCommandThread(command, true, true);
    created.Set();
    EXPECT_EQ(thread->Wait(-1), 0);
    // The command can still be read after the join, because it is deleted with the thread object
    // and not when it finishes.
    EXPECT_EQ(command->runs, 1);
    EXPECT_TRUE(ranOnItsThread);
    EXPECT_FALSE(thread->IsCurrentThread());
    delete thread;
    EXPECT_TRUE(destroyed);
}

TEST_F(ThreadTest, LogicalCPUCount)
{
    EXPECT_EQ(GetLogicalCPUCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    StandIn::Mach::SetLogicalCPUCount(8);
    EXPECT_EQ(GetLogicalCPUCount(), 8);
    StandIn::Mach::SetLogicalCPUQueryFails(true);
    // A failed query falls back to 1, not to the 8 set before.
    EXPECT_EQ(GetLogicalCPUCount(), 1);
}

TEST_F(ThreadTest, ThreadHandleFunctions)
{
    EXPECT_TRUE(IsSameThread(GetCurrentThreadHandle(), pthread_self()));
    SGate gate;
    // Opened in advance, so the thread runs straight through; its handle stays valid until it is
    // joined below.
    gate.open.Set();
    CThread thread(&WaitAtGate, &gate, true);
    EXPECT_FALSE(IsSameThread(thread.GetHandle(), GetCurrentThreadHandle()));
    EXPECT_EQ(JoinThread(thread.GetHandle()), 0);
    EXPECT_TRUE(gate.finished.IsSet());
}

} // namespace
} // namespace Orrin::System
