// Stand-in for the Mach absolute clock: ticks of CLOCK_MONOTONIC, scaled so
// that ticks * numer / denom gives nanoseconds for whatever timebase a test
// sets (StandIn::Mach::SetTimebase); the default timebase is 1/1.
#pragma once

#include <cstdint>

typedef int kern_return_t;
inline constexpr kern_return_t KERN_SUCCESS = 0;
inline constexpr kern_return_t KERN_INVALID_ARGUMENT = 4;
inline constexpr kern_return_t KERN_FAILURE = 5;

struct mach_timebase_info_data_t
{
    uint32_t numer;
    uint32_t denom;
};
typedef mach_timebase_info_data_t* mach_timebase_info_t;

kern_return_t mach_timebase_info(mach_timebase_info_t info);
uint64_t mach_absolute_time();
