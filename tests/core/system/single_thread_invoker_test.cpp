#include "core/system/single_thread_invoker.h"

#include <pthread.h>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mach/stand_in.h"
#include "platform/workgroup/stand_in.h"
#include "tests/core/system/system_test_support.h"

namespace Orrin::System {
namespace {

using Testing::CFlag;
using Testing::CFunctionCommand;
using Kind = StandIn::Workgroup::Call::Kind;

constexpr float kDefaultPriority = -1.0f;

class SingleThreadInvokerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StandIn::Mach::Reset();
        StandIn::Workgroup::Reset();
    }
    void TearDown() override
    {
        StandIn::Workgroup::Reset();
        StandIn::Mach::Reset();
    }
};

TEST_F(SingleThreadInvokerTest, InvokeRunsTheCommandOnItsOwnThreadBeforeReturning)
{
    CSingleThreadInvoker invoker(kDefaultPriority);
    pthread_t ranOn{};
    bool onInvokerThread = false;
    CFunctionCommand command([&] {
        ranOn = pthread_self();
        onInvokerThread = invoker.IsInvokerThread();
    });
    // The first call consumes the thread's ready signal, then waits for its
    // own command.
    EXPECT_TRUE(invoker.Invoke(&command, false));
    EXPECT_EQ(command.runs, 1);
    EXPECT_FALSE(pthread_equal(ranOn, pthread_self()));
    EXPECT_TRUE(onInvokerThread);
    EXPECT_FALSE(invoker.IsInvokerThread());

    for (int i = 0; i < 3; ++i)
        invoker.Invoke(&command, false);
    EXPECT_EQ(command.runs, 4);
}

TEST_F(SingleThreadInvokerTest, InvokeFromInsideACommandRunsInlineAndTheOuterCommandGoesOn)
{
    CSingleThreadInvoker invoker(kDefaultPriority);
    std::vector<int> order;
    CFunctionCommand inner([&] { order.push_back(2); });
    bool innerResult = false;
    CFunctionCommand outer([&] {
        order.push_back(1);
        innerResult = invoker.Invoke(&inner, false);
        order.push_back(3);
    });
    invoker.Invoke(&outer, false);
    EXPECT_TRUE(innerResult);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(SingleThreadInvokerTest, ACallAfterInvokeAsyncWaitsForTheFirstCommandBeforePostingItsOwn)
{
    CSingleThreadInvoker invoker(kDefaultPriority);
    CFlag release;
    std::atomic<int> finished{0};
    std::vector<int> order;
    CFunctionCommand first([&] {
        release.Wait();
        order.push_back(1);
        ++finished;
    });
    CFunctionCommand second([&] { order.push_back(2); });
    CFunctionCommand third([&] { order.push_back(3); });

    EXPECT_TRUE(invoker.InvokeAsync(&first, false));
    EXPECT_EQ(finished.load(), 0); // returned while the command is held up
    release.Set();
    // Both an InvokeAsync and an Invoke first wait for what is pending.
    invoker.InvokeAsync(&second, false);
    invoker.Invoke(&third, false);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(SingleThreadInvokerTest, WaitPendingWaitsOnceForTheLastAsynchronousCommand)
{
    CSingleThreadInvoker invoker(kDefaultPriority);
    invoker.WaitPending(); // only the ready signal is pending
    invoker.WaitPending(); // nothing pending: returns at once

    std::atomic<bool> ran{false};
    CFunctionCommand command([&] { ran = true; });
    invoker.InvokeAsync(&command, false);
    invoker.WaitPending();
    EXPECT_TRUE(ran.load());
    invoker.WaitPending();
    EXPECT_EQ(command.runs, 1);
}

TEST_F(SingleThreadInvokerTest, AnOwnedCommandIsDeletedExactlyOnceWhereverItRan)
{
    // After running on the thread, synchronously and asynchronously.
    {
        CSingleThreadInvoker invoker(kDefaultPriority);
        bool destroyed = false;
        int runs = 0;
        invoker.Invoke(new CFunctionCommand([&] { ++runs; }, &destroyed), true);
        EXPECT_TRUE(destroyed);
        invoker.InvokeAsync(new CFunctionCommand([&] { ++runs; }, &destroyed), true);
        invoker.WaitPending();
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(runs, 2);
    }
    // After running inline on the thread itself.
    {
        CSingleThreadInvoker invoker(kDefaultPriority);
        bool innerDestroyed = false;
        bool destroyedBeforeOuterEnded = false;
        CFunctionCommand outer([&] {
            invoker.Invoke(new CFunctionCommand(nullptr, &innerDestroyed), true);
            destroyedBeforeOuterEnded = innerDestroyed;
        });
        invoker.Invoke(&outer, false);
        EXPECT_TRUE(destroyedBeforeOuterEnded);
    }
    // A command the caller keeps is never deleted.
    {
        bool destroyed = false;
        auto kept = std::make_unique<CFunctionCommand>(nullptr, &destroyed);
        {
            CSingleThreadInvoker invoker(kDefaultPriority);
            invoker.Invoke(kept.get(), false);
        }
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(kept->runs, 1);
    }
}

TEST_F(SingleThreadInvokerTest, DestroyingWaitsForARunningAsynchronousCommand)
{
    std::atomic<bool> finished{false};
    CFlag started;
    CFlag release;
    bool destroyed = false;
    std::unique_ptr<CSingleThreadInvoker> invoker = std::make_unique<CSingleThreadInvoker>(kDefaultPriority);
    invoker->InvokeAsync(new CFunctionCommand(
                             [&] {
                                 started.Set();
                                 release.Wait();
                                 finished = true;
                             },
                             &destroyed),
                         true);
    ASSERT_TRUE(started.Wait());
    std::thread releaser([&] { release.Set(); });
    invoker.reset();
    EXPECT_TRUE(finished.load());
    EXPECT_TRUE(destroyed); // by the thread, once (a second delete would be caught by the sanitizer)
    releaser.join();

    // An idle invoker ends at once, also one that never ran anything.
    CSingleThreadInvoker idle(kDefaultPriority);
}

TEST_F(SingleThreadInvokerTest, PriorityOneGivesTheThreadTheRealTimePolicy)
{
    {
        CSingleThreadInvoker invoker(1.0f);
        CFunctionCommand command(nullptr);
        invoker.Invoke(&command, false);
    }
    const auto calls = StandIn::Mach::GetThreadPolicyCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].flavor, static_cast<thread_policy_flavor_t>(THREAD_TIME_CONSTRAINT_POLICY));

    StandIn::Mach::Reset();
    {
        CSingleThreadInvoker invoker(kDefaultPriority);
    }
    EXPECT_TRUE(StandIn::Mach::GetThreadPolicyCalls().empty());
}

TEST_F(SingleThreadInvokerTest, TheThreadFollowsTheRequestedWorkgroupBeforeItsNextCommandOnly)
{
    os_workgroup_t audio = StandIn::Workgroup::Create("audio");
    os_workgroup_t other = StandIn::Workgroup::Create("other");
    {
        CSingleThreadInvoker invoker(kDefaultPriority);
        CFunctionCommand command(nullptr);
        invoker.Invoke(&command, false);
        EXPECT_TRUE(StandIn::Workgroup::GetCalls().empty());

        invoker.SetWorkgroup(audio);
        EXPECT_EQ(StandIn::Workgroup::GetRetainCount(audio), 2);
        // Idle, the thread does not join before it has something to run.
        EXPECT_TRUE(StandIn::Workgroup::GetCalls().empty());
        invoker.Invoke(&command, false);
        // The request and the membership each hold a reference; the same
        // workgroup again changes nothing.
        EXPECT_EQ(StandIn::Workgroup::GetRetainCount(audio), 3);
        invoker.SetWorkgroup(audio);
        EXPECT_EQ(StandIn::Workgroup::GetRetainCount(audio), 3);
        invoker.Invoke(&command, false);

        invoker.SetWorkgroup(other);
        EXPECT_EQ(StandIn::Workgroup::GetRetainCount(audio), 2); // still joined
        invoker.Invoke(&command, false);
        EXPECT_EQ(StandIn::Workgroup::GetRetainCount(audio), 1);

        invoker.SetWorkgroup(nullptr);
        invoker.Invoke(&command, false);
        EXPECT_EQ(StandIn::Workgroup::GetRetainCount(other), 1);

        // A refused join is tried again before the next command.
        StandIn::Workgroup::SetJoinRefusal(EPERM);
        invoker.SetWorkgroup(audio);
        invoker.Invoke(&command, false);
        StandIn::Workgroup::SetJoinRefusal(0);
        invoker.Invoke(&command, false);
    }
    // The thread leaves its workgroup as it ends.
    struct SExpected
    {
        Kind kind;
        os_workgroup_t workgroup;
        bool succeeded;
    };
    const std::vector<SExpected> expected = {
        {Kind::Join, audio, true},   {Kind::Leave, audio, true}, {Kind::Join, other, true},
        {Kind::Leave, other, true},  {Kind::Join, audio, false}, {Kind::Join, audio, true},
        {Kind::Leave, audio, true},
    };
    const auto calls = StandIn::Workgroup::GetCalls();
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].kind, expected[i].kind);
        EXPECT_EQ(calls[i].workgroup, expected[i].workgroup);
        EXPECT_EQ(calls[i].result == 0, expected[i].succeeded);
    }
    EXPECT_EQ(StandIn::Workgroup::GetRetainCount(audio), 1);
    EXPECT_EQ(StandIn::Workgroup::GetRetainCount(other), 1);
    os_release(audio);
    os_release(other);
}

// The audio thread's round: post a block, name the workgroup for the next
// one, wait. The request changes while no signal of the thread is due, so the
// thread never reads it half-written (the sanitizer build checks this), and
// it still takes effect at the next command only.
TEST_F(SingleThreadInvokerTest, WorkgroupChangesBetweenAsynchronousCommandsTakeEffectAtTheNextCommand)
{
    os_workgroup_t audio = StandIn::Workgroup::Create("audio");
    os_workgroup_t other = StandIn::Workgroup::Create("other");
    const os_workgroup_t requests[] = {audio, other, nullptr};
    constexpr int kRounds = 1000;
    pthread_t invokerThread{};
    {
        CSingleThreadInvoker invoker(kDefaultPriority);
        // Plain fields: the events order every access.
        int runs = 0;
        size_t callsAfterCommand = 0;
        bool joinedOnlyAtCommands = true;
        CFunctionCommand command([&] {
            ++runs;
            invokerThread = pthread_self();
            callsAfterCommand = StandIn::Workgroup::GetCalls().size();
        });
        for (int round = 0; round < kRounds; ++round)
        {
            invoker.InvokeAsync(&command, false);
            invoker.SetWorkgroup(requests[round % 3]);
            invoker.WaitPending();
            // The idle thread did not act on the request just made.
            joinedOnlyAtCommands = joinedOnlyAtCommands && StandIn::Workgroup::GetCalls().size() == callsAfterCommand;
        }
        EXPECT_EQ(runs, kRounds);
        EXPECT_TRUE(joinedOnlyAtCommands);
    }
    // Round r runs under the request of round r - 1: join audio, move to
    // other, leave; the last request (audio) never met a command.
    std::vector<std::pair<Kind, os_workgroup_t>> expected;
    for (int round = 1; round < kRounds; ++round)
        switch ((round - 1) % 3)
        {
        case 0:
            expected.push_back({Kind::Join, audio});
            break;
        case 1:
            expected.push_back({Kind::Leave, audio});
            expected.push_back({Kind::Join, other});
            break;
        default:
            expected.push_back({Kind::Leave, other});
            break;
        }
    const auto calls = StandIn::Workgroup::GetCalls();
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].kind, expected[i].first);
        EXPECT_EQ(calls[i].workgroup, expected[i].second);
        EXPECT_EQ(calls[i].result, 0);
        EXPECT_TRUE(pthread_equal(calls[i].thread, invokerThread));
    }
    EXPECT_EQ(StandIn::Workgroup::GetRetainCount(audio), 1);
    EXPECT_EQ(StandIn::Workgroup::GetRetainCount(other), 1);
    os_release(audio);
    os_release(other);
}

// The filter names the workgroup before its first block, possibly while the
// thread is still starting and about to read the request.
TEST_F(SingleThreadInvokerTest, AWorkgroupSetRightAfterConstructionIsJoinedBeforeTheFirstCommand)
{
    os_workgroup_t audio = StandIn::Workgroup::Create("audio");
    constexpr int kInvokers = 50;
    for (int i = 0; i < kInvokers; ++i)
    {
        CSingleThreadInvoker invoker(kDefaultPriority);
        invoker.SetWorkgroup(audio);
        bool joinedFirst = false;
        CFunctionCommand command([&] {
            const auto calls = StandIn::Workgroup::GetCalls();
            joinedFirst = !calls.empty() && calls.back().kind == Kind::Join && calls.back().workgroup == audio &&
                          pthread_equal(calls.back().thread, pthread_self());
        });
        invoker.Invoke(&command, false);
        EXPECT_TRUE(joinedFirst);
    }
    // Each thread joined once, then left as it ended.
    const auto calls = StandIn::Workgroup::GetCalls();
    ASSERT_EQ(calls.size(), size_t{2 * kInvokers});
    for (size_t i = 0; i < calls.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].kind, i % 2 ? Kind::Leave : Kind::Join);
        EXPECT_EQ(calls[i].result, 0);
    }
    EXPECT_EQ(StandIn::Workgroup::GetRetainCount(audio), 1);
    os_release(audio);
}

TEST_F(SingleThreadInvokerTest, WithoutAThreadCommandsRunOnTheCallerAndNothingWaits)
{
    os_workgroup_t audio = StandIn::Workgroup::Create("audio");
    {
        Testing::CThreadCreationRefusal refusal;
        ASSERT_TRUE(refusal.IsActive());
        std::optional<CSingleThreadInvoker> invoker;
        invoker.emplace(1.0f);
        refusal.End();

        const pthread_t caller = pthread_self();
        std::vector<int> order;
        bool ranHere = false;
        CFunctionCommand inner([&] { order.push_back(2); });
        CFunctionCommand outer([&] {
            ranHere = pthread_equal(pthread_self(), caller) && !invoker->IsInvokerThread();
            order.push_back(1);
            invoker->Invoke(&inner, false);
            order.push_back(3);
        });
        pthread_t ranOn{};
        CFunctionCommand where([&] { ranOn = pthread_self(); });

        EXPECT_TRUE(invoker->Invoke(&where, false));
        EXPECT_TRUE(pthread_equal(ranOn, caller));
        EXPECT_TRUE(invoker->Invoke(&outer, false));
        EXPECT_TRUE(ranHere);
        EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

        bool destroyed = false;
        EXPECT_TRUE(invoker->InvokeAsync(new CFunctionCommand(nullptr, &destroyed), true));
        EXPECT_TRUE(destroyed); // ran and deleted before the call returned
        invoker->WaitPending();
        invoker->SetWorkgroup(audio);
        invoker->SetWorkgroup(nullptr);
        invoker->SetWorkgroup(audio);
        EXPECT_TRUE(invoker->Invoke(new CFunctionCommand(nullptr, &destroyed), true));
        EXPECT_TRUE(destroyed);
        invoker.reset();
    }
    // The caller is never made to join, and the request is released.
    EXPECT_TRUE(StandIn::Workgroup::GetCalls().empty());
    EXPECT_EQ(StandIn::Workgroup::GetRetainCount(audio), 1);
    // No real-time policy was applied to a thread that does not exist.
    EXPECT_TRUE(StandIn::Mach::GetThreadPolicyCalls().empty());
    os_release(audio);
}

} // namespace
} // namespace Orrin::System
