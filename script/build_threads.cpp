/*
 * Counts build threads in one process-wide registry whose mutex guards its counters. A build goes
 * through Started, then WaitForTurn on its own thread, and lastly Ended; Abandoned may come from
 * another thread in between. WaitForTurn and WaitForAll sleep on the same condition variable with
 * different conditions.
 */
#include "script/build_threads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "script/as_engine.h"

namespace Orrin::AngelScriptEngine::BuildThreads {
namespace {

struct SRegistry
{
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int building = 0;
    int peakBuilding = 0;
    int abandoned = 0;
};

// Never destroyed: threads reach it until exit has waited for them.
SRegistry& Registry()
{
    static SRegistry& registry = *new SRegistry;
    return registry;
}

} // namespace

void Started()
{
    // The library's tear-down, and its wait for this thread, is registered
    // before the thread can use anything that exit destroys.
    CASEngine::PrepareLibrary();
    SRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    ++registry.running;
}

bool WaitForTurn(const std::atomic<bool>& abandoned)
{
    SRegistry& registry = Registry();
    std::unique_lock lock(registry.mutex);
    registry.changed.wait(lock, [&] { return abandoned.load() || registry.abandoned < kMaxAbandonedBuilds; });
    // Abandonment wins even when a place is free; such a build is not counted in building, so
    // Ended must get hadTurn as false.
    if (abandoned.load())
        return false;
    ++registry.building;
    registry.peakBuilding = std::max(registry.peakBuilding, registry.building);
    return true;
}

void Abandoned()
{
    SRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    ++registry.abandoned;
    // The build's flag changes outside the mutex; notifying after locking it keeps a waiter from
    // missing the change between its test and its sleep.
    registry.changed.notify_all();
}

void Ended(bool abandoned, bool hadTurn)
{
    SRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    --registry.running;
    if (hadTurn)
        --registry.building;
    if (abandoned)
        --registry.abandoned;
    registry.changed.notify_all();
}

int GetRunningCount()
{
    SRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    return registry.running;
}

int TakePeakBuildingCount()
{
    SRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    const int peak = registry.peakBuilding;
    // Builds in progress carry over: with a peak of 3 and 2 building, this returns 3 and restarts
    // at 2.
    registry.peakBuilding = registry.building;
    return peak;
}

void WaitForAll()
{
    SRegistry& registry = Registry();
    std::unique_lock lock(registry.mutex);
    registry.changed.wait(lock, [&] { return registry.running == 0; });
}

} // namespace Orrin::AngelScriptEngine::BuildThreads
