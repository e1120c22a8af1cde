#include "platform/objc/autorelease_pool.h"

#include <atomic>
#include <cstdint>

#include "platform/objc/stand_in.h"

namespace {

std::atomic<long> g_pushes{0};
std::atomic<long> g_pops{0};

} // namespace

void* objc_autoreleasePoolPush()
{
    const long count = g_pushes.fetch_add(1, std::memory_order_relaxed) + 1;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(count));
}

void objc_autoreleasePoolPop(void* token)
{
    if (token)
        g_pops.fetch_add(1, std::memory_order_relaxed);
}

long StandIn::ObjC::GetAutoreleasePoolPushCount()
{
    return g_pushes.load(std::memory_order_relaxed);
}

long StandIn::ObjC::GetAutoreleasePoolPopCount()
{
    return g_pops.load(std::memory_order_relaxed);
}
