#include "platform/objc/autorelease_pool.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/objc/runtime.h"
#include "platform/objc/stand_in.h"

namespace {

std::atomic<long> g_pushes{0};
std::atomic<long> g_pops{0};

// Tokens are the pool's depth on its thread (1 for the outermost), so a
// stale token of a popped pool is recognised as long as no pool took its
// place.
struct PoolStack
{
    ~PoolStack()
    {
        if (!starts.empty())
            PopTo(1);
    }

    // Releases what the pools from `depth` inwards hold. A release may
    // autorelease more (a dealloc that returns values), which lands on top and
    // is released in turn.
    void PopTo(size_t depth)
    {
        const size_t start = starts[depth - 1];
        while (objects.size() > start)
        {
            id object = objects.back();
            objects.pop_back();
            objc_release(object);
        }
        starts.resize(depth - 1);
    }

    std::vector<id> objects;
    std::vector<size_t> starts; // where each open pool begins in `objects`
};

PoolStack& Pools()
{
    thread_local PoolStack pools;
    return pools;
}

} // namespace

void* objc_autoreleasePoolPush()
{
    g_pushes.fetch_add(1, std::memory_order_relaxed);
    PoolStack& pools = Pools();
    pools.starts.push_back(pools.objects.size());
    return reinterpret_cast<void*>(static_cast<uintptr_t>(pools.starts.size()));
}

void objc_autoreleasePoolPop(void* token)
{
    if (!token)
        return;
    g_pops.fetch_add(1, std::memory_order_relaxed);
    PoolStack& pools = Pools();
    const auto depth = static_cast<size_t>(reinterpret_cast<uintptr_t>(token));
    if (depth <= pools.starts.size())
        pools.PopTo(depth);
}

id objc_autorelease(id object)
{
    if (!object)
        return object;
    PoolStack& pools = Pools();
    if (pools.starts.empty())
    {
        std::fprintf(stderr, "objc: object %p of class %s autoreleased with no pool in place - just leaking\n",
                     static_cast<void*>(object), class_getName(object_getClass(object)));
        return object;
    }
    pools.objects.push_back(object);
    return object;
}

long StandIn::ObjC::GetAutoreleasePoolPushCount()
{
    return g_pushes.load(std::memory_order_relaxed);
}

long StandIn::ObjC::GetAutoreleasePoolPopCount()
{
    return g_pops.load(std::memory_order_relaxed);
}
