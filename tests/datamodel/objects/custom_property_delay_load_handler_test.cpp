/*
 * Checks how a handler brings a value that finishes loading later to its target. Register attaches
 * the handler to a value that is still loading; Execute takes the finished value, or null when
 * there is none, and either applies it at once or queues the work for the invoker's thread. The
 * target records what it was given and on which thread, and a count of living values shows that
 * those never applied are freed too.
 */
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "datamodel/objects/custom_property_delay_load_handler.h"
#include "tests/datamodel/objects/proxy_test_support.h"
#include "tests/datamodel/values/model_test_support.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CTestLoad;
using Testing::CTestPropertyValue;

// A target that records the values set and the thread that set them.
struct STarget
{
    void SetValue(const IDynamicPropertyValue& value)
    {
        numbers.push_back(Testing::NumberOf(value));
        thread = std::this_thread::get_id();
    }
    std::vector<int> numbers;
    // Overwritten by each SetValue, so it names the thread of the last one.
    std::thread::id thread;
};

using CHandler = CCustomPropertyDelayLoadHandler<STarget>;

TEST(CustomPropertyDelayLoadHandler, RegistersOnlyWithValuesThatAreStillLoading)
{
    STarget target;
    CHandler handler(&target, nullptr);
    CTestPropertyValue loaded(1);
    handler.Register(&loaded);
    // A loaded value has nothing left to wait for, so the handler does not attach to it.
    EXPECT_FALSE(handler.IsRegistered());

    auto load = std::make_shared<CTestLoad>();
    CTestPropertyValue loading(2, load);
    handler.Register(&loading);
    EXPECT_TRUE(handler.IsRegistered());
    handler.Register(nullptr);
    EXPECT_FALSE(handler.IsRegistered());
    // Registering null let go of the value that was loading, which the load sees as one release.
    EXPECT_EQ(load->releases, 1);
}

TEST(CustomPropertyDelayLoadHandler, OnTheInvokersThreadOrWithoutInvokerItCompletesAtOnce)
{
    Testing::CImmediateInvoker onThread;
    // Both entries must behave alike: no invoker at all, and one whose thread is the current
    // thread.
    System::IThreadInvoker* invokers[] = {nullptr, &onThread};
    for (System::IThreadInvoker* invoker : invokers)
    {
        STarget target;
        CHandler handler(&target, invoker);
        int completions = 0;
        Testing::CActionListener completed([&] { ++completions; });
        handler.GetLoadCompletedEvent().AddListener(&completed);

        // Execute takes ownership of the value, so the test does not delete it.
        handler.Execute(new CTestPropertyValue(3));
        EXPECT_EQ(target.numbers, std::vector<int>{3});
        EXPECT_TRUE(handler.HasSucceeded());

        // A load that ended without a value sets nothing but still completes.
        handler.Execute(nullptr);
        // Still the single 3 from the first call, while completions below counts both calls.
        EXPECT_EQ(target.numbers.size(), 1u);
        EXPECT_FALSE(handler.HasSucceeded());
        EXPECT_EQ(completions, 2);
        // completed is declared after handler and so destroyed before it; it has to leave the
        // event first.
        handler.GetLoadCompletedEvent().RemoveListener(&completed);
    }
}

TEST(CustomPropertyDelayLoadHandler, ACompletionFromAnotherThreadIsAppliedOnTheInvokersThread)
{
    Testing::CQueuedInvoker invoker;
    STarget target;
    CHandler handler(&target, &invoker);
    auto load = std::make_shared<CTestLoad>();
    CTestPropertyValue loading(2, load);
    handler.Register(&loading);

    std::thread::id notifiedOn;
    Testing::CActionListener completed([&] { notifiedOn = std::this_thread::get_id(); });
    handler.GetLoadCompletedEvent().AddListener(&completed);

    std::thread loader([&] { load->Finish(new CTestPropertyValue(6)); });
    // Once joined, the loader has surely finished, so an empty target proves that the value is
    // queued and not just late.
    loader.join();
    EXPECT_TRUE(target.numbers.empty());
    // The registration ends when the queued work runs, not when the load finishes.
    EXPECT_TRUE(handler.IsRegistered());

    // The test's own thread plays the invoker's thread and runs the one queued entry here.
    EXPECT_EQ(invoker.RunPending(), 1);
    EXPECT_EQ(target.numbers, std::vector<int>{6});
    EXPECT_EQ(target.thread, std::this_thread::get_id());
    EXPECT_EQ(notifiedOn, std::this_thread::get_id());
    EXPECT_FALSE(handler.IsRegistered());
    handler.GetLoadCompletedEvent().RemoveListener(&completed);
}

TEST(CustomPropertyDelayLoadHandler, LateOrDroppedCompletionsOnlyDeleteTheirValue)
{
    // Taken as a baseline, so that the final comparison counts just the values made in this test.
    const int aliveBefore = CTestPropertyValue::Alive();
    Testing::CQueuedInvoker invoker;
    STarget target;
    {
        CHandler handler(&target, &invoker);
        // Both calls queue their work, and the handler dies at the closing brace before either
        // entry runs.
        handler.Execute(new CTestPropertyValue(1));
        handler.Execute(new CTestPropertyValue(2));
    }
    EXPECT_EQ(invoker.RunPending(), 2); // the handler is gone
    EXPECT_TRUE(target.numbers.empty());

    {
        CHandler handler(&target, &invoker);
        handler.Execute(new CTestPropertyValue(3));
        invoker.Discard(); // an invoker going away deletes what it holds
    }
    EXPECT_TRUE(target.numbers.empty());
    // Values 1 and 2 were run too late and 3 was discarded; a leak on either path would raise this
    // count.
    EXPECT_EQ(CTestPropertyValue::Alive(), aliveBefore);
}

} // namespace
} // namespace Orrin::DataModel::Objects
