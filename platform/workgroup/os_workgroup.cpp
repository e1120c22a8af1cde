/*
 * Tracks which workgroup each thread is in through thread-local state, and logs joins and leaves
 * in one process-wide list under a mutex. A join ties the token to the workgroup and the calling
 * thread; a leave succeeds while token, workgroup and thread still match, and then voids the
 * token. Failed calls are logged too. Joining takes no reference, so whoever owns the workgroup
 * keeps it alive meanwhile.
 */
#include "platform/workgroup/os_workgroup.h"

#include <errno.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/workgroup/stand_in.h"

struct os_workgroup_s
{
    std::string name;
    std::atomic<long> references{1};
};

namespace {

constexpr uint32_t kJoinedSignature = 0x574B4A4E;
constexpr unsigned long kReservedSlotCount = 256;

struct State
{
    int refusal = 0;
    std::vector<StandIn::Workgroup::Call> calls;
};

// Never destroyed: threads that outlive static destruction may still leave.
std::mutex& g_mutex = *new std::mutex;
State& g_state = *new State;

thread_local os_workgroup_t t_joined = nullptr;
thread_local void* t_reservedSlots[kReservedSlotCount] = {};

void Record(StandIn::Workgroup::Call::Kind kind, os_workgroup_t workgroup, int result)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.calls.push_back({kind, workgroup, pthread_self(), result});
}

} // namespace

int os_workgroup_join(os_workgroup_t workgroup, os_workgroup_join_token_t token)
{
    int result = 0;
    {
        // The lock ends with this block because Record takes the same non-recursive mutex further
        // down.
        std::lock_guard<std::mutex> lock(g_mutex);
        result = g_state.refusal;
    }
    // These checks override the set refusal: with a refusal of 5 and a null token the result is
    // EINVAL, not 5.
    if (!workgroup || !token)
        result = EINVAL;
    else if (t_joined)
        result = EALREADY;
    if (result == 0)
    {
        std::memset(token, 0, sizeof(*token));
        token->sig = kJoinedSignature;
        token->opaque[0] = reinterpret_cast<uintptr_t>(workgroup);
        token->opaque[1] = static_cast<uint64_t>(pthread_self());
        t_joined = workgroup;
    }
    Record(StandIn::Workgroup::Call::Kind::Join, workgroup, result);
    return result;
}

void os_workgroup_leave(os_workgroup_t workgroup, os_workgroup_join_token_t token)
{
    // A token that was already left has sig 0, so a second leave fails here and changes nothing
    // but the log.
    const bool valid = workgroup && token && token->sig == kJoinedSignature &&
                       token->opaque[0] == reinterpret_cast<uintptr_t>(workgroup) &&
                       token->opaque[1] == static_cast<uint64_t>(pthread_self()) && t_joined == workgroup;
    if (valid)
    {
        t_joined = nullptr;
        token->sig = 0;
    }
    Record(StandIn::Workgroup::Call::Kind::Leave, workgroup, valid ? 0 : EINVAL);
}

void* os_retain(void* object)
{
    if (object)
        static_cast<os_workgroup_s*>(object)->references.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void os_release(void* object)
{
    auto* workgroup = static_cast<os_workgroup_s*>(object);
    // fetch_sub returns the count before the decrement, so 1 means the last reference has just
    // gone.
    if (workgroup && workgroup->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete workgroup;
}

void* _os_tsd_get_direct(unsigned long slot)
{
    return slot < kReservedSlotCount ? t_reservedSlots[slot] : nullptr;
}

namespace StandIn::Workgroup {

os_workgroup_t Create(const char* name)
{
    auto* workgroup = new os_workgroup_s;
    workgroup->name = name ? name : "";
    return workgroup;
}

const char* GetName(os_workgroup_t workgroup)
{
    return workgroup ? workgroup->name.c_str() : nullptr;
}

long GetRetainCount(os_workgroup_t workgroup)
{
    return workgroup ? workgroup->references.load(std::memory_order_relaxed) : 0;
}

void SetJoinRefusal(int error)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_state.refusal = error;
}

void SetCurrentThreadWorkgroup(os_workgroup_t workgroup)
{
    t_reservedSlots[kOSWorkgroupThreadSlot] = workgroup;
}

std::vector<Call> GetCalls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_state.calls;
}

void Reset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Only the shared state is replaced: a thread that is in a workgroup stays in it, and reserved
    // slots keep their values.
    g_state = State();
}

} // namespace StandIn::Workgroup
