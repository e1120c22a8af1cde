// Controls and recorders of the Mach stand-in for tests.
#pragma once

#include <pthread.h>

#include <vector>

#include "platform/mach/thread_policy.h"

namespace StandIn::Mach {

// The timebase mach_timebase_info answers; mach_absolute_time follows it.
void SetTimebase(uint32_t numer, uint32_t denom);

// From now on mach_absolute_time stands still at the present reading and
// moves only by AdvanceClock, so timers built on it fall due when a test says.
void UseManualClock();
// Moves the manual clock forward (stopping it at the present reading first
// when it was not in use).
void AdvanceClock(uint64_t nanoseconds);
// Back to the monotonic clock, which may stand behind the manual one.
void UseSystemClock();

// A count below 0 returns to the machine's own count.
void SetLogicalCPUCount(int count);
// While set, sysctlbyname("hw.logicalcpu") fails.
void SetLogicalCPUQueryFails(bool fails);
// The text of "kern.osproductversion"; null returns to "14.0.0".
void SetSystemVersion(const char* version);

// While set, Darwin::pthread_getschedparam fails with ESRCH.
void SetSchedParamReadFails(bool fails);
// What thread_policy_set answers for a valid call (KERN_SUCCESS by default).
void SetThreadPolicyResult(kern_return_t result);

struct SchedParamCall
{
    pthread_t thread;
    int policy;
    int priority;
    int result;
};

struct ThreadPolicyCall
{
    thread_act_t thread;
    thread_policy_flavor_t flavor;
    std::vector<integer_t> words;
    kern_return_t result;
};

// Calls made by any thread, in order.
std::vector<SchedParamCall> GetSchedParamCalls();
std::vector<ThreadPolicyCall> GetThreadPolicyCalls();
// Forgets the recorded calls and restores every setting to its default, the
// system clock included.
void Reset();

} // namespace StandIn::Mach
