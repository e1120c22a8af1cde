// Test support: counts the heap allocations and frees a thread makes, through
// the sanitizer runtime's allocator hooks. Only the sanitizer builds have them
// (scripts/test.sh runs those); elsewhere AllocationCountingAvailable is false
// and tests skip.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORRIN_COUNTS_ALLOCATIONS 1
// Part of the sanitizer runtime's allocator interface; the compiler ships no
// header declaring it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, std::size_t), void (*freeHook)(const volatile void*));
#else
#define ORRIN_COUNTS_ALLOCATIONS 0
#endif

namespace Orrin::Testing {

namespace AllocationCounterDetail {

// Per thread, so that other threads' allocations never enter a count.
inline thread_local bool t_counting = false;
inline thread_local std::size_t t_allocations = 0;
inline thread_local std::size_t t_frees = 0;
inline thread_local std::size_t t_bytes = 0;

inline void CountMalloc(const volatile void*, std::size_t size)
{
    if (t_counting)
    {
        ++t_allocations;
        t_bytes += size;
    }
}

inline void CountFree(const volatile void*)
{
    if (t_counting)
        ++t_frees;
}

} // namespace AllocationCounterDetail

// Installs the hooks once per process; false where there are none.
inline bool AllocationCountingAvailable()
{
#if ORRIN_COUNTS_ALLOCATIONS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(AllocationCounterDetail::CountMalloc,
                                                                            AllocationCounterDetail::CountFree) != 0;
    return installed;
#else
    return false;
#endif
}

// Counts the calling thread's allocations and frees from construction to
// Stop (or destruction). Check AllocationCountingAvailable first.
class CAllocationCount
{
public:
    CAllocationCount()
    {
        AllocationCounterDetail::t_allocations = 0;
        AllocationCounterDetail::t_frees = 0;
        AllocationCounterDetail::t_bytes = 0;
        AllocationCounterDetail::t_counting = true;
    }
    ~CAllocationCount() { AllocationCounterDetail::t_counting = false; }
    CAllocationCount(const CAllocationCount&) = delete;
    CAllocationCount& operator=(const CAllocationCount&) = delete;

    // The allocations counted.
    std::size_t Stop()
    {
        AllocationCounterDetail::t_counting = false;
        return AllocationCounterDetail::t_allocations;
    }
    // The allocations counted so far (until Stop).
    std::size_t GetAllocations() const { return AllocationCounterDetail::t_allocations; }
    // The frees counted so far (until Stop).
    std::size_t GetFrees() const { return AllocationCounterDetail::t_frees; }
    // The bytes the counted allocations asked for, however many were freed.
    std::size_t GetBytes() const { return AllocationCounterDetail::t_bytes; }
};

} // namespace Orrin::Testing
