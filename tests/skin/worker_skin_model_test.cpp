/*
 * Checks how a worker skin model starts, disconnects and is destroyed while its message loop runs
 * on another thread. Each test starts the loop first and then the worker; before checking what
 * Start did, it waits with Flush or polls with WaitFor. The helper commands and the listener keep
 * their results in atomics, since the loop's thread may write them while the test reads.
 */
#include "skin/worker_skin_model.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/ownership.h"

namespace Orrin::AppEngine {
namespace {

class CMark : public Core::ICommand
{
public:
    void Execute() override { done = true; }
    std::atomic<bool> done{false};
};

template <typename Condition>
bool WaitFor(Condition condition)
{
    // Polls for about five seconds at least; the check after the loop catches a change during the
    // last sleep.
    for (int i = 0; i < 5000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

// Waits until the loop ran everything queued before (a synchronous Invoke
// would jump ahead of it).
void Flush(CWorkerSkinModel& worker)
{
    // A failed ASSERT leaves only Flush, not the calling test.
    CMark mark;
    worker.GetLoop().InvokeAsync(&mark, false);
    ASSERT_TRUE(WaitFor([&] { return mark.done.load(); }));
}

class CTick : public Core::ICommand
{
public:
    explicit CTick(System::CMessageLoop& loop) : m_loop(loop) {}
    void Execute() override
    {
        // Once set, the flag stays set, so a single tick on a wrong thread is enough to fail the
        // test.
        if (!m_loop.IsInvokerThread())
            offThread = true;
        ++ticks;
    }
    std::atomic<int> ticks{0};
    std::atomic<bool> offThread{false};

private:
    System::CMessageLoop& m_loop;
};

class CEnableCounter : public Core::INotify
{
public:
    void Notify() override { ++count; }
    std::atomic<int> count{0};
};

TEST(WorkerSkinModelThreadsTest, DisconnectBeforeStartAndASecondStartChangeNothing)
{
    CWorkerSkinModel worker;
    ASSERT_TRUE(worker.GetLoop().Start(-1.0f));
    CEnableCounter enables;
    worker.GetModel().GetEnableEvents()->AddListener(&enables);
    worker.GetModel().Enable(false);
    worker.Disconnect();
    EXPECT_FALSE(worker.GetModel().IsEnabled());
    // The listener was added before Enable(false), so neither that call nor the early Disconnect
    // notified.
    EXPECT_EQ(0, enables.count);

    worker.Start();
    worker.Start();
    Flush(worker);
    EXPECT_TRUE(worker.GetModel().IsEnabled());
    // Two starts give one notification; the Disconnect below brings the second.
    EXPECT_EQ(1, enables.count);
    worker.Disconnect();
    EXPECT_FALSE(worker.GetModel().IsEnabled());
    EXPECT_EQ(2, enables.count);
    // The counter is destroyed before the worker, so it must be taken off the model first.
    worker.GetModel().GetEnableEvents()->RemoveListener(&enables);
}

TEST(WorkerSkinModelThreadsTest, TimersRegisteredBeforeStartTickOnlyAfterItOnTheLoop)
{
    CWorkerSkinModel worker;
    ASSERT_TRUE(worker.GetLoop().Start(-1.0f));
    CTick tick(worker.GetLoop());
    CTick dropped(worker.GetLoop());
    System::ITimerProvider* timers = worker.GetModel().GetTimerProvider();
    timers->AddTimer(1, &tick);
    timers->AddTimer(1, &dropped);
    timers->RemoveTimer(&dropped, false);
    // Twenty trips through the loop give a wrongly running timer the chance to tick.
    for (int i = 0; i < 20; ++i)
        Flush(worker);
    EXPECT_EQ(0, tick.ticks);

    worker.Start();
    EXPECT_TRUE(WaitFor([&] { return tick.ticks >= 3; }));
    EXPECT_FALSE(tick.offThread);
    EXPECT_EQ(0, dropped.ticks);
    // Needed because tick is destroyed before the worker.
    timers->RemoveTimer(&tick, false);
}

// Records whether the loop still ran when the model let go of it.
class CProbe
{
public:
    CProbe(System::CMessageLoop& loop, bool& activeAtDeletion) : m_loop(loop), m_active(activeAtDeletion) {}
    // Reports through a reference, because the probe is gone when the test looks.
    ~CProbe() { m_active = m_loop.IsActive(); }

private:
    System::CMessageLoop& m_loop;
    bool& m_active;
};

TEST(WorkerSkinModelThreadsTest, DeletingAStartedWorkerStopsTheLoopBeforeClearing)
{
    // Starts as true, so the test also fails if the probe is never deleted.
    bool activeAtDeletion = true;
    auto* worker = new CWorkerSkinModel;
    ASSERT_TRUE(worker->GetLoop().Start(-1.0f));
    worker->GetModel().AddOwnedObject(
        new CoreUtilities::TDestroyAdapter<CProbe>(new CProbe(worker->GetLoop(), activeAtDeletion)));
    worker->Start();
    Flush(*worker);
    EXPECT_TRUE(worker->GetModel().IsEnabled());
    delete worker;
    EXPECT_FALSE(activeAtDeletion);
}

} // namespace
} // namespace Orrin::AppEngine
