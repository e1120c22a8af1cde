/*
 * Passes a self-deleting command to Invoke and then InvokeAsync of an invoker that treats the
 * calling thread as its own, and checks that each call runs it with the invoker's lock held and
 * returns true, while a null command returns false.
 */
#include "core/system/mutex_thread_invoker.h"

#include <thread>

#include <gtest/gtest.h>

#include "tests/core/system/system_test_support.h"

namespace Orrin::System {
namespace {

using Testing::CFunctionCommand;

TEST(MutexThreadInvokerTest, RunsInTheCallerUnderItsLock)
{
    CMutexThreadInvoker invoker;
    EXPECT_TRUE(invoker.IsInvokerThread());
    for (bool async : {false, true})
    {
        bool lockedMeanwhile = false;
        bool destroyed = false;
        auto* command = new CFunctionCommand(
            [&] {
                // The lock is tried from a second thread because a lock that lets its holder in
                // again would succeed here and prove nothing.
                std::thread([&] {
                    lockedMeanwhile = !invoker.GetLock().TryLock();
                    if (!lockedMeanwhile)
                        invoker.GetLock().Unlock();
                }).join();
            },
            &destroyed);
        EXPECT_TRUE(async ? invoker.InvokeAsync(command, true) : invoker.Invoke(command, true));
        EXPECT_TRUE(destroyed); // ran and deleted before the call returned
        EXPECT_TRUE(lockedMeanwhile);
    }
    EXPECT_FALSE(invoker.Invoke(nullptr, true));
}

} // namespace
} // namespace Orrin::System
