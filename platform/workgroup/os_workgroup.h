// Stand-in for OS workgroups: reference-counted workgroup objects that threads
// join with a token and leave with the same token on the same thread. Joins
// and leaves are recorded, and a test can make joins fail (stand_in.h).
#pragma once

#include <cstdint>

typedef struct os_workgroup_s* os_workgroup_t;

// Opaque to callers: zeroed when not joined, filled by os_workgroup_join.
struct os_workgroup_join_token_s
{
    uint32_t sig;
    uint32_t flags;
    uint64_t opaque[4];
};
typedef os_workgroup_join_token_s* os_workgroup_join_token_t;

// 0 on success. EINVAL for a null workgroup or token, EALREADY when the calling
// thread is already in a workgroup, or the error a test has set for refusals.
int os_workgroup_join(os_workgroup_t workgroup, os_workgroup_join_token_t token);
// Must be called on the joining thread with its token; a misuse is recorded
// (the platform would end the process).
void os_workgroup_leave(os_workgroup_t workgroup, os_workgroup_join_token_t token);

void* os_retain(void* object);
void os_release(void* object);

// The calling thread's reserved thread-specific slots; slot 115 holds the
// thread's current workgroup (set by tests for the render thread).
inline constexpr unsigned long kOSWorkgroupThreadSlot = 115;
void* _os_tsd_get_direct(unsigned long slot);
