#include "tests/shells/au_validation/wait_watch.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <linux/futex.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifndef __has_feature
#define __has_feature(feature) 0
#endif
#if defined(__SANITIZE_THREAD__) || __has_feature(thread_sanitizer)
// The thread sanitizer's runtime catches the condition calls under their
// plain names; the next definition is its own, which calls the C library's.
#define ORRIN_WAIT_CONDITION_VERSION nullptr
#else
// The C library keeps an older condition under the plain name's first
// version; the one every program links to is this one.
#define ORRIN_WAIT_CONDITION_VERSION "GLIBC_2.3.2"
#endif

namespace OrrinExt::AUPlugin::Validation {
namespace {

thread_local int t_rendering = 0;
// Set while a wait is recorded: the unwinder takes locks of its own.
thread_local bool t_recording = false;

constexpr std::size_t kSites = 4;
constexpr int kFrames = 16;
// The frames of the catching function and of the call caught.
constexpr int kOwnFrames = 2;

struct Site
{
    std::atomic<bool> ready{false};
    const char* call = nullptr;
    int frames = 0;
    void* stack[kFrames] = {};
};

std::atomic<std::size_t> g_waits{0};
Site g_sites[kSites];

void Count(const char* call)
{
    if (t_rendering == 0 || t_recording)
        return;
    t_recording = true;
    const std::size_t index = g_waits.fetch_add(1, std::memory_order_relaxed);
    if (index < kSites)
    {
        Site& site = g_sites[index];
        site.call = call;
        site.frames = ::backtrace(site.stack, kFrames);
        site.ready.store(true, std::memory_order_release);
    }
    t_recording = false;
}

// The next definition of `name`: the sanitizer runtime's or the C library's.
// Kept in `slot` at the first call, on whichever thread makes it; no guarded
// static, whose guard may wait through the very calls caught here.
template <typename Function>
Function Next(std::atomic<void*>& slot, const char* name, const char* version = nullptr)
{
    void* next = slot.load(std::memory_order_acquire);
    if (!next)
    {
        next = version ? ::dlvsym(RTLD_NEXT, name, version) : ::dlsym(RTLD_NEXT, name);
        if (!next)
        {
            std::fprintf(stderr, "the wait watch found no %s to call\n", name);
            std::abort();
        }
        slot.store(next, std::memory_order_release);
    }
    return reinterpret_cast<Function>(next);
}

#define ORRIN_NEXT_OF(variable, name, version)                                                                      \
    static std::atomic<void*> variable##Slot{nullptr};                                                              \
    const auto variable = Next<decltype(&::name)>(variable##Slot, #name, version)
#define ORRIN_NEXT(name) ORRIN_NEXT_OF(next, name, nullptr)

std::string Describe(void* address)
{
    Dl_info info{};
    if (::dladdr(address, &info) == 0)
        return "?";
    if (info.dli_sname)
    {
        int status = 0;
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        std::string name = status == 0 && demangled ? demangled : info.dli_sname;
        std::free(demangled);
        return name;
    }
    std::string module = info.dli_fname ? info.dli_fname : "?";
    module = module.substr(module.find_last_of('/') + 1);
    char offset[32];
    std::snprintf(offset, sizeof(offset), "+0x%zx",
                  static_cast<std::size_t>(static_cast<char*>(address) - static_cast<char*>(info.dli_fbase)));
    return module + offset;
}

} // namespace

CRenderingScope::CRenderingScope()
{
    ++t_rendering;
}

CRenderingScope::~CRenderingScope()
{
    --t_rendering;
}

void ResetWaits()
{
    // The unwinder's first use loads and sizes what it keeps: not while a
    // wait is recorded.
    void* primer[kFrames];
    ::backtrace(primer, kFrames);
    for (Site& site : g_sites)
        site.ready = false;
    g_waits = 0;
}

WaitCount CountedWaits()
{
    WaitCount count;
    count.waits = g_waits.load();
    for (const Site& site : g_sites)
    {
        if (!site.ready.load(std::memory_order_acquire))
            continue;
        std::string text = site.call;
        for (int f = kOwnFrames; f < site.frames; ++f)
            text += (f == kOwnFrames ? " in " : " < ") + Describe(site.stack[f]);
        count.sites.push_back(text);
    }
    return count;
}

} // namespace OrrinExt::AUPlugin::Validation

using OrrinExt::AUPlugin::Validation::Count;
using OrrinExt::AUPlugin::Validation::Next;

extern "C" {

// A lock waits only when it was not free.
int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
{
    ORRIN_NEXT(pthread_mutex_lock);
    ORRIN_NEXT_OF(tryLock, pthread_mutex_trylock, nullptr);
    if (tryLock(mutex) == 0)
        return 0;
    Count("pthread_mutex_lock");
    return next(mutex);
}

int pthread_mutex_timedlock(pthread_mutex_t* mutex, const struct timespec* deadline) noexcept
{
    ORRIN_NEXT(pthread_mutex_timedlock);
    ORRIN_NEXT_OF(tryLock, pthread_mutex_trylock, nullptr);
    if (tryLock(mutex) == 0)
        return 0;
    Count("pthread_mutex_timedlock");
    return next(mutex, deadline);
}

int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const struct timespec* deadline) noexcept
{
    ORRIN_NEXT(pthread_mutex_clocklock);
    ORRIN_NEXT_OF(tryLock, pthread_mutex_trylock, nullptr);
    if (tryLock(mutex) == 0)
        return 0;
    Count("pthread_mutex_clocklock");
    return next(mutex, clock, deadline);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept
{
    ORRIN_NEXT(pthread_rwlock_rdlock);
    ORRIN_NEXT_OF(tryLock, pthread_rwlock_tryrdlock, nullptr);
    if (tryLock(lock) == 0)
        return 0;
    Count("pthread_rwlock_rdlock");
    return next(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept
{
    ORRIN_NEXT(pthread_rwlock_wrlock);
    ORRIN_NEXT_OF(tryLock, pthread_rwlock_trywrlock, nullptr);
    if (tryLock(lock) == 0)
        return 0;
    Count("pthread_rwlock_wrlock");
    return next(lock);
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    ORRIN_NEXT_OF(next, pthread_cond_wait, ORRIN_WAIT_CONDITION_VERSION);
    Count("pthread_cond_wait");
    return next(condition, mutex);
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* deadline)
{
    ORRIN_NEXT_OF(next, pthread_cond_timedwait, ORRIN_WAIT_CONDITION_VERSION);
    Count("pthread_cond_timedwait");
    return next(condition, mutex, deadline);
}

int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                           const struct timespec* deadline)
{
    ORRIN_NEXT(pthread_cond_clockwait);
    Count("pthread_cond_clockwait");
    return next(condition, mutex, clock, deadline);
}

int sem_wait(sem_t* semaphore)
{
    ORRIN_NEXT(sem_wait);
    ORRIN_NEXT_OF(tryWait, sem_trywait, nullptr);
    if (tryWait(semaphore) == 0)
        return 0;
    Count("sem_wait");
    return next(semaphore);
}

int sem_timedwait(sem_t* semaphore, const struct timespec* deadline)
{
    ORRIN_NEXT(sem_timedwait);
    ORRIN_NEXT_OF(tryWait, sem_trywait, nullptr);
    if (tryWait(semaphore) == 0)
        return 0;
    Count("sem_timedwait");
    return next(semaphore, deadline);
}

int pthread_join(pthread_t thread, void** result)
{
    ORRIN_NEXT(pthread_join);
    Count("pthread_join");
    return next(thread, result);
}

int nanosleep(const struct timespec* duration, struct timespec* left)
{
    ORRIN_NEXT(nanosleep);
    Count("nanosleep");
    return next(duration, left);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* duration, struct timespec* left)
{
    ORRIN_NEXT(clock_nanosleep);
    Count("clock_nanosleep");
    return next(clock, flags, duration, left);
}

int usleep(useconds_t microseconds)
{
    ORRIN_NEXT(usleep);
    Count("usleep");
    return next(microseconds);
}

unsigned int sleep(unsigned int seconds)
{
    ORRIN_NEXT(sleep);
    Count("sleep");
    return next(seconds);
}

// Futex waits made directly: atomic waits, the standard library's
// once-flags and semaphores.
long syscall(long number, ...) noexcept
{
    ORRIN_NEXT(syscall);
    va_list list;
    va_start(list, number);
    long arguments[6];
    for (long& argument : arguments)
        argument = va_arg(list, long);
    va_end(list);
    if (number == SYS_futex)
    {
        switch (static_cast<int>(arguments[1]) & FUTEX_CMD_MASK)
        {
        case FUTEX_WAIT:
        case FUTEX_WAIT_BITSET:
        case FUTEX_LOCK_PI:
        case FUTEX_LOCK_PI2:
        case FUTEX_WAIT_REQUEUE_PI:
            Count("futex wait");
            break;
        default:
            break;
        }
    }
    return next(number, arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5]);
}

} // extern "C"
