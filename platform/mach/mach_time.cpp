/*
 * Answers the absolute time by taking nanoseconds from either the monotonic clock or a manually
 * advanced counter and converting them to ticks of the current timebase. The settings are atomics,
 * so reading the time takes no lock. Changing the timebase rescales later readings under both
 * clocks.
 */
#include "platform/mach/mach_time.h"

#include <time.h>

#include <atomic>

#include "platform/mach/stand_in.h"
#include "platform/mach/stand_in_internal.h"

namespace {

// numer in the high half, denom in the low half, so both change together.
std::atomic<uint64_t> g_timebase{(uint64_t{1} << 32) | 1};

// While set, the clock reads g_manualNanoseconds instead of CLOCK_MONOTONIC.
std::atomic<bool> g_manual{false};
std::atomic<uint64_t> g_manualNanoseconds{0};

uint64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

mach_timebase_info_data_t Timebase()
{
    const uint64_t packed = g_timebase.load(std::memory_order_acquire);
    return {static_cast<uint32_t>(packed >> 32), static_cast<uint32_t>(packed)};
}

} // namespace

kern_return_t mach_timebase_info(mach_timebase_info_t info)
{
    if (!info)
        return KERN_INVALID_ARGUMENT;
    *info = Timebase();
    return KERN_SUCCESS;
}

uint64_t mach_absolute_time()
{
    // 128 bits wide, because nanoseconds times denom can exceed 64 bits.
    const unsigned __int128 nanoseconds = g_manual.load(std::memory_order_acquire)
                                              ? g_manualNanoseconds.load(std::memory_order_acquire)
                                              : MonotonicNanoseconds();
    const mach_timebase_info_data_t timebase = Timebase();
    // The inverse of the caller's conversion: with timebase 125/3, 1000 ns give 1000 * 3 / 125 =
    // 24 ticks, and 24 * 125 / 3 is 1000 again. Fractions of a tick are dropped.
    return static_cast<uint64_t>(nanoseconds * timebase.denom / timebase.numer);
}

namespace StandIn::Mach {

void SetTimebase(uint32_t numer, uint32_t denom)
{
    if (numer == 0 || denom == 0)
        return; // the platform never answers a zero term
    g_timebase.store((uint64_t{numer} << 32) | denom, std::memory_order_release);
}

void UseManualClock()
{
    // Keeps the reading already reached, so repeated AdvanceClock calls add up.
    if (g_manual.load(std::memory_order_acquire))
        return;
    // The reading is stored before the flag, so a thread that sees the flag set also sees this
    // reading.
    g_manualNanoseconds.store(MonotonicNanoseconds(), std::memory_order_release);
    g_manual.store(true, std::memory_order_release);
}

void AdvanceClock(uint64_t nanoseconds)
{
    UseManualClock();
    g_manualNanoseconds.fetch_add(nanoseconds, std::memory_order_acq_rel);
}

void UseSystemClock()
{
    g_manual.store(false, std::memory_order_release);
}

void Internal::ResetClock()
{
    SetTimebase(1, 1);
    UseSystemClock();
}

} // namespace StandIn::Mach
