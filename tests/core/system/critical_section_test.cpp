/*
 * Probes a lock from a second thread, since the holding thread can always retake a recursive lock
 * and would learn nothing. The tests balance unlocks against locks and check that a scoped lock
 * lets go when its block ends.
 */
#include "core/system/critical_section.h"

#include <thread>

#include <gtest/gtest.h>

namespace Orrin::System {
namespace {

bool TryLockFromAnotherThread(CCriticalSection& lock)
{
    bool acquired = false;
    std::thread([&] {
        // The result is written by reference, so the join must finish before it is read.
        acquired = lock.TryLock();
        if (acquired)
            lock.Unlock();
    }).join();
    return acquired;
}

TEST(CriticalSectionTest, RecursiveLockIsFreeOnlyAfterEveryUnlock)
{
    CCriticalSection lock;
    lock.Lock();
    lock.Lock();
    // This makes a third hold, so three Unlock calls must follow.
    EXPECT_TRUE(lock.TryLock()); // the holder may take it again
    lock.Unlock();
    EXPECT_FALSE(TryLockFromAnotherThread(lock));
    lock.Unlock();
    EXPECT_FALSE(TryLockFromAnotherThread(lock));
    lock.Unlock();
    EXPECT_TRUE(TryLockFromAnotherThread(lock));
}

TEST(CriticalSectionTest, ScopedLockReleasesAtScopeEnd)
{
    CLockableBool flag(true);
    {
        CScopedLock scoped(flag);
        flag.Value() = false;
        EXPECT_FALSE(TryLockFromAnotherThread(flag));
    }
    EXPECT_TRUE(TryLockFromAnotherThread(flag));
    EXPECT_FALSE(flag.Value());
}

} // namespace
} // namespace Orrin::System
