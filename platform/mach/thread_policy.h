// Stand-in for the Mach thread policy and for the scheduling calls as they
// behave on the target platform. Linux gives the default policy a priority
// range of 0..0, so the scheduling calls live in namespace Darwin with the
// platform's ranges (15..47); they keep a per-thread record, apply nothing to
// the real thread and are recorded for tests (stand_in.h), as is every
// thread_policy_set.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <cstdint>

#include "platform/mach/mach_time.h"

typedef unsigned int mach_port_t;
typedef mach_port_t thread_act_t;
typedef int integer_t;
typedef int boolean_t;
typedef unsigned int natural_t;
typedef natural_t thread_policy_flavor_t;
typedef integer_t* thread_policy_t;
typedef natural_t mach_msg_type_number_t;

inline constexpr thread_policy_flavor_t THREAD_TIME_CONSTRAINT_POLICY = 2;

struct thread_time_constraint_policy
{
    uint32_t period;
    uint32_t computation;
    uint32_t constraint;
    boolean_t preemptible;
};
typedef thread_time_constraint_policy thread_time_constraint_policy_data_t;

inline constexpr mach_msg_type_number_t THREAD_TIME_CONSTRAINT_POLICY_COUNT =
    sizeof(thread_time_constraint_policy_data_t) / sizeof(integer_t);

// The Mach port of a thread: one distinct number per live thread handle.
mach_port_t pthread_mach_thread_np(pthread_t thread);

// KERN_INVALID_ARGUMENT for an unknown flavor, a wrong count or no data.
kern_return_t thread_policy_set(thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policyInfo,
                                mach_msg_type_number_t count);

namespace Darwin {

// Every thread starts with SCHED_OTHER at priority 31; every policy has the
// range 15..47. Results are 0 or an errno value, as the POSIX calls give.
int pthread_getschedparam(pthread_t thread, int* policy, sched_param* param);
// EINVAL for a priority outside the policy's range.
int pthread_setschedparam(pthread_t thread, int policy, const sched_param* param);
int sched_get_priority_min(int policy);
int sched_get_priority_max(int policy);

} // namespace Darwin
