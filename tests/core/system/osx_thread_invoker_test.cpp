/*
 * Sends commands through invokers bound to the main thread, to a worker or to no thread, and
 * checks where, when and how often they run and who deletes them. InvokeAsync queues a delivery
 * for the target's run loop, while Invoke returns once the command has run. The main-thread tests
 * turn that loop by hand, and the worker tests use a thread with a loop of its own. A true second
 * argument hands the command over to the invoker, even if it is refused; with false the caller
 * keeps it.
 */
#include "core/system/osx_thread_invoker.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/system/objc_classes.h"
#include "platform/objc/stand_in.h"
#include "tests/core/system/run_loop_thread.h"
#include "tests/core/system/system_test_support.h"

namespace Orrin::GUI {
namespace {

using Testing::CFunctionCommand;
using Testing::PumpUntil;

// Callers compare this count with one taken earlier in the same test, so a difference means that a
// delivery left its callback object behind.
long LiveCallbackObjects()
{
    return StandIn::ObjC::GetInstanceCount(COSXThreadInvoker::GetCallbackClass());
}

// One pass of the main thread's run loop in `mode`.
void TurnRunLoop(CFRunLoopMode mode)
{
    // Zero seconds lets the loop handle what is ready and return without waiting for more.
    CFRunLoopRunInMode(mode, 0, false);
}

TEST(MainThreadInvokerTest, InvokeOnTheMainThreadRunsBeforeReturning)
{
    CMainThreadInvoker invoker;
    EXPECT_TRUE(invoker.IsInvokerThread());
    const long before = LiveCallbackObjects();
    int runs = 0;
    bool destroyed = false;
    EXPECT_TRUE(invoker.Invoke(new CFunctionCommand([&] { ++runs; }, &destroyed), true));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(destroyed);

    // This command lives on the stack, so it has to be passed with false; with true the invoker
    // would delete it.
    CFunctionCommand kept([&] { ++runs; });
    EXPECT_TRUE(invoker.Invoke(&kept, false));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(LiveCallbackObjects(), before);
}

TEST(MainThreadInvokerTest, AsyncToItselfWaitsOutMouseTracking)
{
    struct SCase
    {
        CFRunLoopMode mode;
        bool runs;
    };
    // A command that the main thread queues to itself is not delivered in the event tracking mode,
    // but it is in the modal panel and default modes.
    const SCase cases[] = {
        {NSEventTrackingRunLoopMode, false},
        {NSModalPanelRunLoopMode, true},
        {kCFRunLoopDefaultMode, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(CFStringGetCStringPtr(c.mode, kCFStringEncodingUTF8));
        CMainThreadInvoker invoker;
        CFunctionCommand command(nullptr);
        EXPECT_TRUE(invoker.InvokeAsync(&command, false));
        EXPECT_EQ(command.runs, 0); // never inside the call
        TurnRunLoop(c.mode);
        EXPECT_EQ(command.runs, c.runs ? 1 : 0);
        // For the tracking case this turn delivers what was held back, taking runs from 0 to 1.
        // For the other two it shows that a command already run does not run again.
        TurnRunLoop(kCFRunLoopDefaultMode);
        EXPECT_EQ(command.runs, 1);
    }
}

TEST(MainThreadInvokerTest, AsyncFromAnotherThreadUsesTheCommonModes)
{
    CMainThreadInvoker invoker;
    std::thread::id ranOn;
    CFunctionCommand command([&] { ranOn = std::this_thread::get_id(); });
    bool handedOver = false;
    bool invokerThreadThere = true;
    // The thread is joined before its results are read, so the plain bools need no lock. The
    // command itself is still waiting in the main run loop at that point.
    std::thread([&] {
        invokerThreadThere = invoker.IsInvokerThread();
        handedOver = invoker.InvokeAsync(&command, false);
    }).join();
    EXPECT_TRUE(handedOver);
    EXPECT_FALSE(invokerThreadThere);
    // The event tracking mode is chosen because it holds back commands that the main thread sends
    // to itself. One sent from another thread must get through.
    TurnRunLoop(NSEventTrackingRunLoopMode);
    EXPECT_EQ(command.runs, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MainThreadInvokerTest, InvokeFromAnotherThreadWaitsForTheMainRunLoop)
{
    CMainThreadInvoker invoker;
    std::thread::id ranOn;
    bool destroyed = false;
    auto* command = new CFunctionCommand([&] { ranOn = std::this_thread::get_id(); }, &destroyed);
    Testing::CFlag returned;
    std::thread caller([&] {
        EXPECT_TRUE(invoker.Invoke(command, true));
        EXPECT_TRUE(destroyed); // run and deleted before Invoke returned
        returned.Set();
    });
    // The caller is blocked in Invoke until the main run loop delivers the command. Joining it
    // before pumping the loop would deadlock.
    EXPECT_TRUE(PumpUntil([&] { return returned.IsSet(); }));
    caller.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MainThreadInvokerTest, CancelledCommandNeverRunsAndFlaggedIsDeleted)
{
    const long before = LiveCallbackObjects();
    CMainThreadInvoker invoker;
    bool destroyed = false;
    auto* flagged = new CFunctionCommand([] { ADD_FAILURE() << "cancelled command ran"; }, &destroyed);
    CFunctionCommand kept(nullptr);
    EXPECT_TRUE(invoker.InvokeAsync(flagged, true));
    EXPECT_TRUE(invoker.InvokeAsync(&kept, false));
    // Cancelling takes effect at once: the flagged command is deleted inside this call, before the
    // run loop turns. The kept one is only dropped from the queue and still belongs to the test.
    invoker.CancelPending();
    EXPECT_TRUE(destroyed);
    // The deliveries still queued in the run loop find nothing and go away.
    TurnRunLoop(kCFRunLoopDefaultMode);
    EXPECT_EQ(kept.runs, 0);
    EXPECT_EQ(LiveCallbackObjects(), before);
}

TEST(MainThreadInvokerTest, DetachRunsPendingCommandsOnceOnTheCallingThread)
{
    CMainThreadInvoker invoker;
    bool destroyed = false;
    auto* flagged = new CFunctionCommand(nullptr, &destroyed);
    CFunctionCommand kept(nullptr);
    EXPECT_TRUE(invoker.InvokeAsync(&kept, false));
    EXPECT_TRUE(invoker.InvokeAsync(flagged, true));
    // Detach runs the waiting commands itself, on this thread and without a turn of the run loop.
    // The turn below then finds their deliveries with nothing left to run.
    invoker.Detach();
    EXPECT_EQ(kept.runs, 1);
    EXPECT_TRUE(destroyed);
    TurnRunLoop(kCFRunLoopDefaultMode);
    EXPECT_EQ(kept.runs, 1);

    // Without a target nothing is handed over any more.
    bool refusedDestroyed = false;
    // A refused command is deleted too if it was flagged, so a caller that gets false back must
    // not delete it again.
    EXPECT_FALSE(invoker.InvokeAsync(new CFunctionCommand(nullptr, &refusedDestroyed), true));
    EXPECT_TRUE(refusedDestroyed);
}

TEST(OSXThreadInvokerTest, NoTargetThreadRefusesAndDeletesFlaggedCommands)
{
    id notAThread = class_createInstance(objc_getClass("NSObject"), 0);
    // An object that is not an NSThread is treated like nil: the invoker has no target and refuses
    // every command.
    for (id target : {id(nil), notAThread})
    {
        COSXThreadInvoker invoker(target);
        EXPECT_FALSE(invoker.IsInvokerThread());
        for (bool async : {false, true})
        {
            bool destroyed = false;
            auto* command = new CFunctionCommand([] { ADD_FAILURE() << "ran without a target"; }, &destroyed);
            EXPECT_FALSE(async ? invoker.InvokeAsync(command, true) : invoker.Invoke(command, true));
            EXPECT_TRUE(destroyed);
        }
        // A refused command that is not flagged stays with the caller, here on the stack.
        CFunctionCommand kept(nullptr);
        EXPECT_FALSE(invoker.InvokeAsync(&kept, false));
    }
    objc_release(notAThread);
}

TEST(OSXThreadInvokerTest, WorkerThreadTargetRunsCommandsThereInOrder)
{
    Testing::CRunLoopThread worker;
    COSXThreadInvoker invoker;
    invoker.SetThread(worker.GetNSThread());
    EXPECT_FALSE(invoker.IsInvokerThread());

    // The worker fills these without a lock. This thread reads them only after the synchronous
    // Invoke below has returned, when the worker is done with them.
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    bool onInvokerThread = false;
    std::vector<std::unique_ptr<CFunctionCommand>> commands;
    for (int i = 0; i < 3; ++i)
        commands.push_back(std::make_unique<CFunctionCommand>([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            onInvokerThread = invoker.IsInvokerThread();
        }));
    for (auto& command : commands)
        EXPECT_TRUE(invoker.InvokeAsync(command.get(), false));
    // A synchronous Invoke returns after the worker ran it, so after the three
    // queued before it.
    CFunctionCommand last([&] { order.push_back(3); });
    EXPECT_TRUE(invoker.Invoke(&last, false));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    // Only the three queued commands record their thread; the last one adds nothing but its
    // number.
    for (std::thread::id thread : threads)
        EXPECT_EQ(thread, worker.GetId());
    EXPECT_TRUE(onInvokerThread);
}

// Deliveries on a worker's run loop race with cancellation, detachment and
// destruction on this thread, each starting while a delivered command runs.
TEST(OSXThreadInvokerTest, CancelDetachAndDestroyFromAnotherThreadWhileDeliveriesRun)
{
    // Counts deletions, however a command ends. The one command given flags also reports that it
    // is running and then holds the worker inside Execute until it is released.
    class CCountedCommand : public Core::ICommand
    {
    public:
        CCountedCommand(std::atomic<int>& deleted, Testing::CFlag* running, Testing::CFlag* cancelling)
            : m_deleted(deleted), m_running(running), m_cancelling(cancelling)
        {
        }
        ~CCountedCommand() override { ++m_deleted; }
        void Execute() override
        {
            // Both flags are set or both are null, so testing one is enough.
            if (m_running)
            {
                m_running->Set();
                m_cancelling->Wait();
            }
        }

    private:
        // Atomic because a command may be deleted on the worker after it ran or on the test thread
        // when it is cancelled.
        std::atomic<int>& m_deleted;
        Testing::CFlag* m_running;
        Testing::CFlag* m_cancelling;
    };

    Testing::CRunLoopThread worker;
    const long before = LiveCallbackObjects();
    std::atomic<int> deleted{0};
    int created = 0;
    // The three ways of ending take turns, so 300 rounds give 100 of each, with 2400 commands in
    // all.
    constexpr int kRounds = 300;
    constexpr int kCommands = 8;
    for (int round = 0; round < kRounds; ++round)
    {
        auto invoker = std::make_unique<COSXThreadInvoker>(worker.GetNSThread());
        // The first command uses these flags on the worker, so the invoker is reset explicitly
        // below. Left to the end of the scope, it would be destroyed after the flags, which are
        // declared later than it.
        Testing::CFlag running;
        Testing::CFlag cancelling;
        for (int i = 0; i < kCommands; ++i)
        {
            ASSERT_TRUE(invoker->InvokeAsync(
                new CCountedCommand(deleted, i == 0 ? &running : nullptr, i == 0 ? &cancelling : nullptr), true));
            ++created;
        }
        // The first command runs on the worker until this thread is about to
        // take the rest away; the worker then reaches for the next ones.
        ASSERT_TRUE(running.Wait());
        // The flag is set before the calls below because the invoker may only be gone once the
        // running command has been deleted, and that command is waiting for this flag.
        cancelling.Set();
        if (round % 3 == 0)
            invoker->CancelPending();
        else if (round % 3 == 1)
            invoker->Detach();
        // In rounds 2, 5, 8 and so on neither call was made, so the destructor alone has to deal
        // with the commands still pending.
        invoker.reset();
        // Every command was run and deleted, or cancelled and deleted, before
        // the invoker was gone.
        ASSERT_EQ(deleted.load(), created) << "round " << round;
    }
    // The deliveries still queued on the worker find nothing and go away.
    COSXThreadInvoker last(worker.GetNSThread());
    // A synchronous command queued behind the leftover deliveries. When its Invoke returns the
    // worker has got past them, so the count of live objects can be compared.
    CFunctionCommand drain(nullptr);
    EXPECT_TRUE(last.Invoke(&drain, false));
    EXPECT_EQ(LiveCallbackObjects(), before);
}

TEST(OSXThreadInvokerTest, CallbackClassHasTheRunTimeShapeGiven)
{
    Class cls = COSXThreadInvoker::GetCallbackClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(std::string(class_getName(cls)),
              std::string("COSXThreadInvoker_ObjCCallback") + Private::MakeModuleSuffix());
    EXPECT_EQ(class_getSuperclass(cls), objc_getClass("NSObject"));
    Ivar ivar = class_getInstanceVariable(cls, "ObjCCallbackClass_callbackData");
    ASSERT_NE(ivar, nullptr);
    // ^v is the encoding of a void pointer, and the offset has to be a multiple of 8 to keep that
    // pointer aligned.
    EXPECT_STREQ(ivar_getTypeEncoding(ivar), "^v");
    EXPECT_EQ(ivar_getOffset(ivar) % 8, 0);
    Method method = class_getInstanceMethod(cls, sel_registerName("OnCallback"));
    ASSERT_NE(method, nullptr);
    EXPECT_STREQ(method_getTypeEncoding(method), "v@:");
    // Finding the class by its name shows that it was registered and not merely allocated.
    EXPECT_EQ(Private::FindObjCClass(class_getName(cls)), cls);
}

} // namespace
} // namespace Orrin::GUI
