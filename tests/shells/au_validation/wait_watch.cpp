#include "tests/shells/au_validation/wait_watch.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <linux/futex.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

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
// The frames of the catching functions and of the call caught.
constexpr int kOwnFrames = 2;

struct Site
{
    std::atomic<bool> ready{false};
    const char* call = nullptr;
    int frames = 0;
    void* stack[kFrames] = {};
};

std::atomic<std::size_t> g_waits{0};
std::atomic<std::size_t> g_handOffs{0};
Site g_sites[kSites];

// Where the render hands a script call to the unit's script thread and waits
// for it: absolute code ranges, found before the blocks.
struct Range
{
    std::uintptr_t start;
    std::uintptr_t end;
    // Not a condition wait without a deadline there: the call posted is
    // waited for with one.
    bool boundedConditionsOnly;
};
constexpr std::size_t kRanges = 64;
Range g_handOffRanges[kRanges];
std::atomic<std::size_t> g_handOffRangeCount{0};

bool IsHandOff(void* const* stack, int frames, bool unboundedCondition)
{
    const std::size_t count = g_handOffRangeCount.load(std::memory_order_acquire);
    for (int f = 0; f < frames; ++f)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(stack[f]);
        for (std::size_t r = 0; r < count; ++r)
            if (address > g_handOffRanges[r].start && address <= g_handOffRanges[r].end &&
                (!unboundedCondition || !g_handOffRanges[r].boundedConditionsOnly))
                return true;
    }
    return false;
}

void Count(const char* call, bool unboundedCondition = false)
{
    if (t_rendering == 0 || t_recording)
        return;
    t_recording = true;
    void* stack[kFrames];
    const int frames = ::backtrace(stack, kFrames);
    if (IsHandOff(stack, frames, unboundedCondition))
    {
        g_handOffs.fetch_add(1, std::memory_order_relaxed);
    }
    else
    {
        const std::size_t index = g_waits.fetch_add(1, std::memory_order_relaxed);
        if (index < kSites)
        {
            Site& site = g_sites[index];
            site.call = call;
            site.frames = frames;
            std::copy(stack, stack + frames, site.stack);
            site.ready.store(true, std::memory_order_release);
        }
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

// The functions of a module from its own symbol table: those of the plug-in
// are hidden from the dynamic one.
struct Function
{
    std::uintptr_t start;
    std::uintptr_t size;
    std::string name;
};

const std::vector<Function>& FunctionsOf(const std::string& module)
{
    static std::map<std::string, std::vector<Function>> modules;
    auto [entry, added] = modules.try_emplace(module);
    if (!added)
        return entry->second;
    std::string quoted = "'";
    for (const char c : module)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    if (FILE* pipe = ::popen(("nm -S -C --defined-only " + quoted + " 2>/dev/null").c_str(), "r"))
    {
        char line[4096];
        while (std::fgets(line, sizeof(line), pipe))
        {
            char* end = nullptr;
            const std::uintptr_t start = std::strtoull(line, &end, 16);
            if (*end != ' ')
                continue;
            const std::uintptr_t size = std::strtoull(end + 1, &end, 16);
            if (end[0] != ' ' || (end[1] != 't' && end[1] != 'T' && end[1] != 'W') || end[2] != ' ')
                continue;
            std::string name = end + 3;
            name.pop_back();
            entry->second.push_back({start, size, std::move(name)});
        }
        ::pclose(pipe);
    }
    std::sort(entry->second.begin(), entry->second.end(),
              [](const Function& a, const Function& b) { return a.start < b.start; });
    return entry->second;
}

// A function's name without its parameters.
std::string Short(const std::string& name)
{
    static const char* const kAnonymous = "(anonymous namespace)";
    int depth = 0;
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] == '<')
            ++depth;
        else if (name[i] == '>')
            --depth;
        else if (name.compare(i, std::strlen(kAnonymous), kAnonymous) == 0)
            i += std::strlen(kAnonymous) - 1;
        else if (name[i] == '(' && depth == 0 && i > 0)
            return name.substr(0, i);
    }
    return name;
}

// The function a return address lies in, or the module and offset.
std::string Describe(void* address)
{
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname)
        return "?";
    const std::uintptr_t offset =
        static_cast<std::uintptr_t>(static_cast<char*>(address) - static_cast<char*>(info.dli_fbase));
    const std::vector<Function>& functions = FunctionsOf(info.dli_fname);
    auto after = std::upper_bound(functions.begin(), functions.end(), offset,
                                  [](std::uintptr_t value, const Function& f) { return value < f.start; });
    // An executable's addresses are its own; a shared object's are offsets.
    if (after == functions.begin() || offset - (after - 1)->start >= (after - 1)->size)
    {
        const auto absolute = reinterpret_cast<std::uintptr_t>(address);
        after = std::upper_bound(functions.begin(), functions.end(), absolute,
                                 [](std::uintptr_t value, const Function& f) { return value < f.start; });
        if (after != functions.begin() && absolute - (after - 1)->start < (after - 1)->size)
            return Short((after - 1)->name);
    }
    else
    {
        return Short((after - 1)->name);
    }
    if (info.dli_sname)
    {
        int status = 0;
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        std::string name = status == 0 && demangled ? demangled : info.dli_sname;
        std::free(demangled);
        return Short(name);
    }
    char text[32];
    std::snprintf(text, sizeof(text), "+0x%zx", static_cast<std::size_t>(offset));
    return info.dli_fname + std::string(text);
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

int AddHandOffRanges(dl_phdr_info* module, std::size_t, void*)
{
    // The program has no name here; the link's name would be the reader's own
    // program in the reader.
    std::string path = module->dlpi_name ? module->dlpi_name : "";
    if (path.empty())
    {
        char program[4096];
        const ssize_t length = ::readlink("/proc/self/exe", program, sizeof(program) - 1);
        if (length <= 0)
            return 0;
        path.assign(program, static_cast<std::size_t>(length));
    }
    static const struct
    {
        const char* prefix;
        bool boundedConditionsOnly;
    } handOffs[] = {
        {"Orrin::System::CSingleThreadInvoker::Post(", false},
        {"Orrin::System::CSingleThreadInvoker::InvokeAsync(", false},
        {"Orrin::System::CSingleThreadInvoker::Invoke(", false},
        {"Orrin::System::CSingleThreadInvoker::WaitPending(", false},
        {"Orrin::System::CSingleThreadInvoker::ConsumePending(", false},
        // Not its wait for a script's build, which has no deadline.
        {"PluginsFilters::CKorvaneFilter::WaitForScriptThread(", true},
        // A cut block's pieces, handed to the script thread at once.
        {"PluginsFilters::CKorvaneFilter::WaitForBlockWork(", false},
    };
    for (const Function& function : FunctionsOf(path))
        for (const auto& handOff : handOffs)
            if (function.name.compare(0, std::strlen(handOff.prefix), handOff.prefix) == 0)
            {
                const std::size_t index = g_handOffRangeCount.load();
                if (index == kRanges)
                    return 1;
                const std::uintptr_t start = module->dlpi_addr + function.start;
                g_handOffRanges[index] = {start, start + function.size, handOff.boundedConditionsOnly};
                g_handOffRangeCount.store(index + 1, std::memory_order_release);
            }
    return 0;
}

void ResetWaits()
{
    g_handOffRangeCount = 0;
    ::dl_iterate_phdr(AddHandOffRanges, nullptr);
    // The unwinder's first use loads and sizes what it keeps: not while a
    // wait is recorded.
    void* primer[kFrames];
    ::backtrace(primer, kFrames);
    for (Site& site : g_sites)
        site.ready = false;
    g_waits = 0;
    g_handOffs = 0;
}

WaitCount CountedWaits()
{
    WaitCount count;
    count.waits = g_waits.load();
    count.handOffs = g_handOffs.load();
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
    Count("pthread_cond_wait", true);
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
    // Five arguments come in registers; a sixth, on the stack, is read only
    // where the call takes one, for there may be nothing there.
    va_list list;
    va_start(list, number);
    long arguments[6] = {};
    for (int a = 0; a < 5; ++a)
        arguments[a] = va_arg(list, long);
    if (number == SYS_futex)
    {
        switch (static_cast<int>(arguments[1]) & FUTEX_CMD_MASK)
        {
        case FUTEX_WAIT_BITSET:
        case FUTEX_WAKE_BITSET:
        case FUTEX_WAKE_OP:
        case FUTEX_CMP_REQUEUE:
        case FUTEX_CMP_REQUEUE_PI:
            arguments[5] = va_arg(list, long);
            break;
        default:
            break;
        }
    }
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
