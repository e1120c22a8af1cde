#include "core/events/event_provider_mt_proxy.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/events/mt_event_provider.h"
#include "core/system/mutex_thread_invoker.h"
#include "core/system/osx_thread_invoker.h"
#include "tests/core/system/loop_test_support.h"
#include "tests/core/system/system_test_support.h"
#include "tests/core/system/thread_state.h"

namespace Orrin {
namespace {

using Testing::PumpUntil;

// Counts its calls and the threads they came on; runs an optional action.
class CListener : public Core::INotify
{
public:
    void Notify() override
    {
        threads.push_back(std::this_thread::get_id());
        ++calls;
        if (action)
            action();
    }

    std::atomic<int> calls{0};
    std::vector<std::thread::id> threads;
    std::function<void()> action;
};

TEST(EventProviderMTProxyTest, WithoutTargetInvokerRefiresAtOnce)
{
    Core::CEventProvider source;
    System::CMutexThreadInvoker sourceInvoker;
    CListener listener;
    {
        DataModel::CEventProviderMTProxy proxy(&source, nullptr, &sourceInvoker);
        EXPECT_EQ(source.GetListenerCount(), 1);
        proxy.AddListener(&listener);
        source.Notify();
        source.Notify();
        EXPECT_EQ(listener.calls, 2);
    }
    EXPECT_EQ(source.GetListenerCount(), 0); // removed through the source invoker
}

TEST(EventProviderMTProxyTest, RefiresEachWorkerEventOnceOnTheMainThread)
{
    Core::CEventProvider source;
    System::CMutexThreadInvoker sourceInvoker;
    GUI::CMainThreadInvoker mainInvoker;
    DataModel::CEventProviderMTProxy proxy(&source, &mainInvoker, &sourceInvoker);
    CListener listener;
    proxy.AddListener(&listener);

    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            source.Notify();
    }).join();
    EXPECT_EQ(listener.calls, 0); // nothing until the main run loop turns
    EXPECT_TRUE(PumpUntil([&] { return listener.calls == 3; }));
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_EQ(listener.calls, 3);
    for (std::thread::id thread : listener.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());

    // An event on the target thread itself is not deferred.
    source.Notify();
    EXPECT_EQ(listener.calls, 4);
}

// Exposes the provider's lock, to see it held through a pass.
class CExposedMTEventProvider : public System::CMTEventProvider
{
public:
    Core::ILock& GetLock() { return m_lock; }
};

TEST(MTEventProviderTest, AnotherThreadWaitsForThePassAndItsListenerIsNotCalledInIt)
{
    CExposedMTEventProvider provider;
    CListener late;
    CListener first;
    bool lockHeldDuringPass = false;
    std::atomic<pid_t> adderId{0};
    std::atomic<bool> added{false};
    bool addedDuringPass = true;
    std::thread adder;
    first.action = [&] {
        std::thread([&] {
            lockHeldDuringPass = !provider.GetLock().TryLock();
            if (!lockHeldDuringPass)
                provider.GetLock().Unlock();
        }).join();
        adder = std::thread([&] {
            adderId = System::Testing::CurrentThreadId();
            provider.AddListener(&late);
            added = true;
        });
        // The adder either finishes its add inside the pass (wrong) or falls
        // asleep on the provider's lock until the pass is over.
        EXPECT_TRUE(System::Testing::WaitUntil(
            [&] { return added || (adderId != 0 && System::Testing::IsThreadAsleep(adderId)); }));
        addedDuringPass = added;
    };
    provider.AddListener(&first);
    provider.Notify();
    adder.join();
    EXPECT_TRUE(lockHeldDuringPass);
    EXPECT_FALSE(addedDuringPass);
    EXPECT_EQ(late.calls, 0);
    EXPECT_EQ(provider.GetListenerCount(), 2);

    first.action = nullptr;
    provider.Notify();
    EXPECT_EQ(late.calls, 1);
}

TEST(MTEventProviderTest, ListenersMayChangeTheListFromInsideAPass)
{
    System::CMTEventProvider provider;
    CListener first;
    CListener tail;
    CListener late;
    first.action = [&] {
        provider.RemoveListener(&first);
        provider.AttachListener(&late);
    };
    provider.AddListener(&first);
    provider.AddListener(&tail);
    provider.Notify();
    EXPECT_EQ(late.calls, 1); // appended during the pass, reached in it
    provider.Notify();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(tail.calls, 2);
    EXPECT_EQ(late.calls, 2);
}

// A listener may destroy the provider whose pass called it, also from a pass
// nested in another or run for a notification another thread left pending:
// the pass went on to unlock the freed provider.
TEST(MTEventProviderTest, AListenerMayDestroyTheProviderDuringAPass)
{
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "from a nested pass" : "from the pass");
        auto provider = std::make_unique<System::CMTEventProvider>();
        CListener outer;
        CListener destroyer;
        bool destroy = false;
        outer.action = [&] {
            destroy = true;
            if (nested)
                provider->Notify();
        };
        destroyer.action = [&] {
            if (destroy)
                provider.reset();
        };
        provider->AddListener(&outer);
        provider->AddListener(&destroyer);
        System::CMTEventProvider* raw = provider.get();
        raw->Notify();
        EXPECT_EQ(provider, nullptr);
        EXPECT_EQ(destroyer.calls, 1);
    }
    // A listener that owns its provider, deleted by it.
    struct COwner : Core::INotify
    {
        System::CMTEventProvider* provider = new System::CMTEventProvider;
        ~COwner() override { delete provider; }
        void Notify() override {}
    };
    Core::INotify* owner = new COwner;
    System::CMTEventProvider* provider = static_cast<COwner*>(owner)->provider;
    provider->AddListener(owner);
    provider->RemoveListener(owner, true);
    EXPECT_EQ(owner, nullptr);
}

} // namespace
} // namespace Orrin
