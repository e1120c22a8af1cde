/*
 * Keeps a made-up scheduling record for each thread and a log of the calls that try to change
 * scheduling, without touching the real threads. Setting a valid policy and priority updates the
 * record that the getter later reads, while thread_policy_set only logs its data and answers a
 * configurable result. One mutex guards all this state, so each log has a single order across
 * threads.
 */
#include "platform/mach/thread_policy.h"

#include <errno.h>

#include <map>
#include <mutex>

#include "platform/mach/stand_in.h"
#include "platform/mach/stand_in_internal.h"

namespace {

constexpr int kDefaultPriority = 31;
constexpr int kMinPriority = 15;
constexpr int kMaxPriority = 47;

struct SchedState
{
    int policy = SCHED_OTHER;
    int priority = kDefaultPriority;
};

// Port numbers are kept apart from the scheduling records, because Reset clears those but leaves
// the ports.
struct State
{
    std::map<pthread_t, SchedState> sched;
    std::map<pthread_t, mach_port_t> ports;
    mach_port_t nextPort = 0x1003;
    bool schedReadFails = false;
    kern_return_t policyResult = KERN_SUCCESS;
    std::vector<StandIn::Mach::SchedParamCall> schedCalls;
    std::vector<StandIn::Mach::ThreadPolicyCall> policyCalls;
};

// Never destroyed: threads that outlive static destruction may still call in.
std::mutex& g_mutex = *new std::mutex;
State& g_state = *new State;

bool IsKnownPolicy(int policy)
{
    return policy == SCHED_OTHER || policy == SCHED_FIFO || policy == SCHED_RR;
}

} // namespace

mach_port_t pthread_mach_thread_np(pthread_t thread)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // try_emplace leaves an existing entry alone, so a thread handle keeps its first number: the
    // first thread asked about gets 0x1003, the second 0x1007.
    auto [it, added] = g_state.ports.try_emplace(thread, g_state.nextPort);
    if (added)
        g_state.nextPort += 4;
    return it->second;
}

kern_return_t thread_policy_set(thread_act_t thread, thread_policy_flavor_t flavor, thread_policy_t policyInfo,
                                mach_msg_type_number_t count)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Starts out as a failure, and only a well-formed call below replaces the result.
    StandIn::Mach::ThreadPolicyCall call{thread, flavor, {}, KERN_INVALID_ARGUMENT};
    // The words are copied, since the log outlives the caller's buffer. `count` is trusted here
    // even when it is the wrong one for the flavor, so the buffer must hold that many words.
    if (policyInfo)
        call.words.assign(policyInfo, policyInfo + count);
    if (flavor == THREAD_TIME_CONSTRAINT_POLICY && policyInfo && count == THREAD_TIME_CONSTRAINT_POLICY_COUNT)
        call.result = g_state.policyResult;
    g_state.policyCalls.push_back(call);
    return call.result;
}

namespace Darwin {

int pthread_getschedparam(pthread_t thread, int* policy, sched_param* param)
{
    // Checked before the simulated failure, so null pointers give EINVAL even while reads are set
    // to fail.
    if (!policy || !param)
        return EINVAL;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state.schedReadFails)
        return ESRCH;
    // Indexing the map creates the default record, SCHED_OTHER at 31, for a thread not seen
    // before.
    const SchedState& state = g_state.sched[thread];
    *policy = state.policy;
    *param = sched_param{};
    param->sched_priority = state.priority;
    return 0;
}

int pthread_setschedparam(pthread_t thread, int policy, const sched_param* param)
{
    // Without a parameter there is no priority to log, so this call leaves no entry.
    if (!param)
        return EINVAL;
    std::lock_guard<std::mutex> lock(g_mutex);
    int result = 0;
    // A refused call leaves the thread's earlier record as it was but is still logged, with
    // EINVAL: priority 48 is refused, 47 is accepted.
    if (!IsKnownPolicy(policy) || param->sched_priority < kMinPriority || param->sched_priority > kMaxPriority)
        result = EINVAL;
    else
        g_state.sched[thread] = SchedState{policy, param->sched_priority};
    g_state.schedCalls.push_back({thread, policy, param->sched_priority, result});
    return result;
}

int sched_get_priority_min(int policy)
{
    return IsKnownPolicy(policy) ? kMinPriority : -1;
}

int sched_get_priority_max(int policy)
{
    return IsKnownPolicy(policy) ? kMaxPriority : -1;
}

} // namespace Darwin

namespace StandIn::Mach {

void SetSchedParamReadFails(bool fails)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.schedReadFails = fails;
}

void SetThreadPolicyResult(kern_return_t result)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.policyResult = result;
}

std::vector<SchedParamCall> GetSchedParamCalls()
{
    // The returned copy is made under the lock, so later calls do not change it.
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state.schedCalls;
}

std::vector<ThreadPolicyCall> GetThreadPolicyCalls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state.policyCalls;
}

void Reset()
{
    {
        // The lock covers only this file's state and is released before the other resets run.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_state.sched.clear();
        g_state.schedReadFails = false;
        g_state.policyResult = KERN_SUCCESS;
        g_state.schedCalls.clear();
        g_state.policyCalls.clear();
    }
    Internal::ResetClock();
    Internal::ResetSysctl();
}

} // namespace StandIn::Mach
