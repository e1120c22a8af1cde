/*
 * Tests a proxy that shows an action owned by one thread to another thread. Execute goes out
 * through the owner's invoker, while the action's changes come back as posts on the user
 * interface's invoker and take effect when that queue runs. The fixture plays both threads on one:
 * the owner runs work at once and the queue waits for RunPending, so a test can look at the proxy
 * between a change and its arrival. The last test takes the same path with a real message loop
 * thread.
 */
#include "datamodel/values/const_action_mt_proxy.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/system/message_loop.h"
#include "datamodel/wrappers/action_wrapper.h"
#include "tests/datamodel/objects/capture_test_support.h"
#include "tests/datamodel/objects/proxy_test_support.h"

namespace Orrin::DataModel::Objects {
namespace {

int ListenerCount(Core::IEventProvider& event)
{
    return dynamic_cast<Core::CEventProvider&>(event).GetListenerCount();
}

using Orrin::Testing::CEventLog;
using Orrin::Testing::CImmediateInvoker;
using Orrin::Testing::CQueuedInvoker;

// What the action runs: counts its runs and does what the test says.
class CTarget
{
public:
    // The run is counted before the body is called. The check is needed because calling an empty
    // std::function throws.
    void Run()
    {
        ++runs;
        if (body)
            body();
    }

    int runs = 0;
    std::function<void()> body;
};

// An action named "Open" (on the test's thread as its owner) behind a proxy
// whose events are logged: "E" enabled, "R" running, "I" info.
class CActionProxyTest : public testing::Test
{
protected:
    CActionProxyTest() { action.GetWritableInfo().SetName("Open"); }

    // Not done in the fixture's constructor, so that a test can first disable the action or build
    // the proxy in the middle of a run. The log is attached last and does not see the initial
    // copying.
    void MakeProxy()
    {
        proxy = std::make_unique<CConstActionMTProxy>(action, &userInterface, &owner);
        log = std::make_unique<CEventLog>();
        log->Watch(proxy->GetEnabledChangedEvent(), "E");
        log->Watch(proxy->GetRunningChangedEvent(), "R");
        log->Watch(proxy->GetInfo().GetChangedEvent(), "I");
    }

    // Members are destroyed in reverse order: the log goes first, then the proxy, both before the
    // invokers and the action they depend on.
    CTarget target;
    TActionWrapper<CTarget> action{&target, &CTarget::Run};
    CImmediateInvoker owner;
    CQueuedInvoker userInterface;
    std::unique_ptr<CConstActionMTProxy> proxy;
    std::unique_ptr<CEventLog> log;
};

TEST_F(CActionProxyTest, CopiesTheActionAtConstruction)
{
    action.SetEnabled(false);
    MakeProxy();
    EXPECT_FALSE(proxy->IsEnabled());
    EXPECT_FALSE(proxy->IsRunning());
    EXPECT_STREQ(proxy->GetInfo().GetName(), "Open");
}

TEST_F(CActionProxyTest, ADisabledProxyExecutesNothingAndRaisesNothing)
{
    action.SetEnabled(false);
    MakeProxy();
    // Compared with a starting count, because building the proxy may itself have used the owner.
    const int invokes = owner.invokes;
    proxy->Execute();
    EXPECT_EQ(target.runs, 0);
    EXPECT_EQ(owner.invokes, invokes);
    EXPECT_EQ(userInterface.RunPending(), 0);
    EXPECT_EQ(log->Take(), "");
}

TEST_F(CActionProxyTest, ItsOwnExecutionCountsOnceWhateverTheActionAnnounces)
{
    MakeProxy();
    bool runningInside = false;
    target.body = [&] { runningInside = proxy->IsRunning(); };
    proxy->Execute();
    EXPECT_EQ(target.runs, 1);
    EXPECT_TRUE(runningInside);
    EXPECT_FALSE(proxy->IsRunning());
    EXPECT_EQ(log->Take(), "R R");
    // The action's own running notifications were not posted.
    EXPECT_EQ(userInterface.RunPending(), 0);
    EXPECT_EQ(log->Take(), "");
}

TEST_F(CActionProxyTest, RunsStartedElsewhereArriveThroughTheUserInterfaceThread)
{
    MakeProxy();
    // The whole run is over before the proxy hears of it. RunPending then replays it as two posts,
    // and the proxy goes to running and back.
    action.Execute();
    EXPECT_FALSE(proxy->IsRunning());
    EXPECT_EQ(log->Take(), "");
    // Start and stop are posted one by one, not merged.
    EXPECT_EQ(userInterface.RunPending(), 2);
    EXPECT_EQ(log->Take(), "R R");
    EXPECT_FALSE(proxy->IsRunning());
}

TEST_F(CActionProxyTest, AnActionAlreadyRunningMakesTheProxyRunning)
{
    // The proxy is built in the middle of the run, so it copies the running state and misses the
    // start. It still reports running after Execute returns, because the stop waits in the queue,
    // and that stop gives the single "R".
    target.body = [&] { MakeProxy(); };
    action.Execute();
    EXPECT_TRUE(proxy->IsRunning());
    // The stop that followed reaches the proxy through its thread.
    userInterface.RunPending();
    EXPECT_EQ(log->Take(), "R");
    EXPECT_FALSE(proxy->IsRunning());
}

TEST_F(CActionProxyTest, EnabledAndInfoChangesAreCopiedByTheUpdate)
{
    MakeProxy();
    action.SetEnabled(false);
    action.GetWritableInfo().SetName("Close");
    EXPECT_TRUE(proxy->IsEnabled());
    EXPECT_STREQ(proxy->GetInfo().GetName(), "Open");
    // The two changes share one posted update.
    EXPECT_EQ(userInterface.RunPending(), 1);
    EXPECT_EQ(log->Take(), "E I");
    EXPECT_FALSE(proxy->IsEnabled());
    EXPECT_STREQ(proxy->GetInfo().GetName(), "Close");
    EXPECT_EQ(proxy->GetInfo().GetObjectsFactory(), action.GetInfo().GetObjectsFactory());

    // The copied state now blocks the proxy's Execute. Until the update arrives, the proxy goes by
    // its old copy.
    proxy->Execute();
    EXPECT_EQ(target.runs, 0);
}

TEST_F(CActionProxyTest, HeldUpdatesStayPendingUntilUpdateValueRunsWithUpdatesEnabled)
{
    MakeProxy();
    proxy->EnableUpdate(false);
    action.SetEnabled(false);
    action.GetWritableInfo().SetName("Close");
    // The posted update runs while updates are held. It applies nothing and must not lose the
    // changes.
    userInterface.RunPending();
    proxy->UpdateValue();
    EXPECT_EQ(log->Take(), "");
    EXPECT_TRUE(proxy->IsEnabled());
    EXPECT_STREQ(proxy->GetInfo().GetName(), "Open");

    // Enabling updates applies nothing by itself; the pending changes wait for the next
    // UpdateValue. The call after that finds nothing left to do.
    proxy->EnableUpdate(true);
    EXPECT_EQ(log->Take(), "");
    proxy->UpdateValue();
    EXPECT_EQ(log->Take(), "E I");
    EXPECT_FALSE(proxy->IsEnabled());
    EXPECT_STREQ(proxy->GetInfo().GetName(), "Close");
    proxy->UpdateValue();
    EXPECT_EQ(log->Take(), "");
}

TEST_F(CActionProxyTest, AnEnabledStateThatCameBackRaisesNothing)
{
    MakeProxy();
    // When the update runs, the action is enabled again and matches the proxy's copy, so there is
    // no change to announce.
    action.SetEnabled(false);
    action.SetEnabled(true);
    userInterface.RunPending();
    EXPECT_EQ(log->Take(), "");
    EXPECT_TRUE(proxy->IsEnabled());
}

TEST_F(CActionProxyTest, PostsQueuedWhenTheProxyGoesDoNothing)
{
    MakeProxy();
    action.Execute();
    action.SetEnabled(false);
    // Two posts for the start and stop of the run, and one for the enabled change.
    EXPECT_EQ(userInterface.GetQueuedCount(), 3);
    // The log watches the proxy's events, so it has to go first.
    log.reset();
    proxy.reset();
    EXPECT_EQ(ListenerCount(action.GetRunningChangedEvent()), 0);
    // The posts outlive the proxy and still run, so they must be able to tell that it has gone.
    EXPECT_EQ(userInterface.RunPending(), 3);
}

// The action lives on a message loop's thread; the test's thread is the user
// interface. Execute runs the action there and waits; the action's changes
// come back through the user interface's queue.
TEST(CConstActionMTProxy, ExecutesTheActionOnItsOwnThread)
{
    System::CMessageLoopThread loop;
    // The bodies capture the test's locals by reference and their results are used right away, so
    // each call has to wait for the loop. A failed assertion here leaves only the lambda, not the
    // test.
    auto onLoop = [&loop](std::function<void()> body) {
        ASSERT_TRUE(loop.Invoke(new Orrin::Testing::CActionCommand(std::move(body)), true));
    };
    CTarget target;
    std::unique_ptr<TActionWrapper<CTarget>> action;
    onLoop([&] { action = std::make_unique<TActionWrapper<CTarget>>(&target, &CTarget::Run); });
    std::thread::id ranOn;
    target.body = [&] { ranOn = std::this_thread::get_id(); };

    CQueuedInvoker userInterface;
    {
        CConstActionMTProxy proxy(*action, &userInterface, &loop);
        CEventLog log;
        log.Watch(proxy.GetRunningChangedEvent(), "R");
        log.Watch(proxy.GetEnabledChangedEvent(), "E");

        proxy.Execute();
        EXPECT_EQ(target.runs, 1);
        // Reading ranOn without a lock relies on Execute having waited for the run to finish.
        EXPECT_NE(ranOn, std::this_thread::get_id());
        EXPECT_EQ(log.Take(), "R R");

        onLoop([&] {
            action->SetEnabled(false);
            action->Execute();
        });
        userInterface.RunPending();
        // The enabled change was posted first, then the start and the stop. The action itself
        // still runs when executed directly while disabled.
        EXPECT_EQ(log.Take(), "E R R");
        EXPECT_FALSE(proxy.IsEnabled());
    }
    onLoop([&] { action.reset(); });
}

} // namespace
} // namespace Orrin::DataModel::Objects
