/*
 * Counts heap allocations per thread while a watch runs. Allocations reach CountAllocation either
 * from the sanitizer's hook or from the allocator functions at the end, and count only while
 * g_watching is set and only for threads in g_watched. The constructor clears the table and fills
 * the watched list before it sets the flag; Pause, Resume and Stop merely switch it, so the counts
 * of all resumed stretches add up. The state belongs to the process, not to the watch object,
 * which is why two watches must not overlap.
 */
#include "tests/shells/au_validation/allocation_watch.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>

#ifndef __has_feature
#define __has_feature(feature) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || __has_feature(address_sanitizer) || \
    __has_feature(thread_sanitizer)
#define ORRIN_WATCH_THROUGH_HOOKS 1
// Part of the sanitizer runtime's allocator interface; the compiler ships no
// header declaring it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, std::size_t), void (*freeHook)(const volatile void*));
#else
#define ORRIN_WATCH_THROUGH_HOOKS 0
#endif

namespace OrrinExt::AUPlugin::Validation {
namespace {

// Initialized at compile time, as allocations made before main already read it.
std::atomic<bool> g_watching{false};

// One slot per thread that allocated during the watch; a fixed table, for the
// count itself must not allocate.
struct Slot
{
    std::atomic<pid_t> id{0};
    std::atomic<std::size_t> allocations{0};
};
constexpr std::size_t kSlots = 256;
Slot g_slots[kSlots];
std::atomic<std::size_t> g_unplaced{0};

// The threads watched: the others' work (timers, listeners) may overlap a
// block without being part of it.
constexpr std::size_t kWatched = 64;
std::atomic<pid_t> g_watched[kWatched];

// Keeps the thread's id so that the system call is made once per thread; 0 means not asked yet.
thread_local pid_t t_id = 0;

// The list is filled from the front, so the first 0 ends the search.
bool IsWatched(pid_t id)
{
    for (const std::atomic<pid_t>& watched : g_watched)
    {
        const pid_t entry = watched.load(std::memory_order_relaxed);
        if (entry == id)
            return true;
        if (entry == 0)
            return false;
    }
    return false;
}

// Runs inside the allocator, on whatever thread allocates. It must not allocate or lock: it uses
// atomics and tables of fixed size alone.
void CountAllocation()
{
    if (!g_watching.load(std::memory_order_relaxed))
        return;
    if (t_id == 0)
        t_id = static_cast<pid_t>(::syscall(SYS_gettid));
    if (!IsWatched(t_id))
        return;
    for (Slot& slot : g_slots)
    {
        pid_t id = slot.id.load(std::memory_order_relaxed);
        // A free slot is claimed by exchange. A thread that loses the race finds the winner's id
        // in `id`, does not match it and moves on to the next slot.
        if (id == 0 && slot.id.compare_exchange_strong(id, t_id))
            id = t_id;
        if (id == t_id)
        {
            slot.allocations.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    // With all 256 slots taken the allocation is still counted; Stop reports such ones under
    // thread id 0.
    g_unplaced.fetch_add(1, std::memory_order_relaxed);
}

#if ORRIN_WATCH_THROUGH_HOOKS
void MallocHook(const volatile void*, std::size_t)
{
    CountAllocation();
}
// Hooks are installed in pairs; frees are not counted.
void FreeHook(const volatile void*) {}
#endif

} // namespace

bool AllocationWatchAvailable(std::string& why)
{
#if ORRIN_WATCH_THROUGH_HOOKS
    // A static, so that the hooks are installed once however often this is asked. They stay in
    // place, and g_watching alone decides whether they count.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;
    if (!installed)
        why = "the sanitizer runtime took no more allocator hooks";
    return installed;
#else
    why.clear();
    return true;
#endif
}

CAllocationWatch::CAllocationWatch(const std::vector<pid_t>& others)
{
    for (Slot& slot : g_slots)
    {
        slot.id = 0;
        slot.allocations = 0;
    }
    g_unplaced = 0;
    for (std::atomic<pid_t>& watched : g_watched)
        watched = 0;
    g_watched[0] = static_cast<pid_t>(::syscall(SYS_gettid));
    // The calling thread takes the first entry, which leaves room for 63 others; those beyond are
    // not watched.
    for (std::size_t i = 0; i < others.size() && i + 1 < kWatched; ++i)
        g_watched[i + 1] = others[i];
    g_watching = true;
}

CAllocationWatch::~CAllocationWatch()
{
    g_watching = false;
}

void CAllocationWatch::Pause()
{
    g_watching = false;
}

void CAllocationWatch::Resume()
{
    g_watching = true;
}

std::vector<CAllocationWatch::Thread> CAllocationWatch::Stop()
{
    g_watching = false;
    std::vector<Thread> threads;
    for (const Slot& slot : g_slots)
        if (slot.id != 0)
            threads.push_back({slot.id.load(), slot.allocations.load()});
    if (g_unplaced != 0)
        threads.push_back({0, g_unplaced.load()});
    return threads;
}

std::vector<pid_t> ThreadIds()
{
    std::vector<pid_t> ids;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ids.push_back(static_cast<pid_t>(std::stol(it->path().filename().string())));
    return ids;
}

std::string ThreadName(pid_t id)
{
    std::string name;
    std::getline(std::ifstream("/proc/self/task/" + std::to_string(id) + "/comm"), name);
    return name;
}

} // namespace OrrinExt::AUPlugin::Validation

#if !ORRIN_WATCH_THROUGH_HOOKS
// The C library's allocator behind one that counts. Every allocation of the
// process, the plug-in modules' included, comes here first.
extern "C" {
// The C library's own entry points under their internal names. Calling malloc from the malloc
// below would come back to itself.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size)
{
    OrrinExt::AUPlugin::Validation::CountAllocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    OrrinExt::AUPlugin::Validation::CountAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size)
{
    // Counted whether the block grows, shrinks or moves.
    OrrinExt::AUPlugin::Validation::CountAllocation();
    return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    OrrinExt::AUPlugin::Validation::CountAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    OrrinExt::AUPlugin::Validation::CountAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size)
{
    // The alignment must be a multiple of the pointer size and a power of two. 24 is a multiple of
    // 8, but 24 & 23 is 16, so it is refused before anything is counted.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    OrrinExt::AUPlugin::Validation::CountAllocation();
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer)
        return ENOMEM;
    *result = pointer;
    return 0;
}

// Replaced together with the others, so that a block goes back to the allocator it came from.
void free(void* pointer)
{
    __libc_free(pointer);
}
} // extern "C"
#endif
