#include "script/jit/native_stack_bound.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace jit {
namespace {

constexpr size_t MinimumReserve = size_t{64} << 10;
constexpr size_t MaximumReserve = size_t{1} << 20;
// Assumed when the thread's stack cannot be asked for.
constexpr size_t UnknownStackSize = size_t{256} << 10;

uintptr_t FrameAddress()
{
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

uintptr_t ComputeLimit()
{
    uintptr_t low = 0;
    size_t size = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* address = nullptr;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0)
            low = reinterpret_cast<uintptr_t>(address);
        pthread_attr_destroy(&attributes);
    }
    if (low == 0 || size == 0) {
        // Unknown: as if the stack ended a small stack's size below here.
        size = UnknownStackSize;
        low = FrameAddress() - size;
    }
    // Some runtimes (sanitizers) report more stack than the thread can use
    // from where it runs: no more than half of what is left below here.
    const size_t left = FrameAddress() > low ? FrameAddress() - low : 0;
    const size_t reserve = std::min({std::clamp(size / 4, MinimumReserve, MaximumReserve), size / 2, left / 2});
    return low + reserve;
}

struct Bound
{
    uintptr_t limit = 0;
    bool known = false;
};

thread_local Bound t_bound;

} // namespace

bool NativeStackHasRoom()
{
    if (!t_bound.known) {
        t_bound.limit = ComputeLimit();
        t_bound.known = true;
    }
    return FrameAddress() > t_bound.limit;
}

} // namespace jit
