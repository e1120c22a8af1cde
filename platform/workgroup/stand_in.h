// Controls and recorder of the workgroup stand-in for tests.
#pragma once

#include <pthread.h>

#include <vector>

#include "platform/workgroup/os_workgroup.h"

namespace StandIn::Workgroup {

// A new workgroup with one reference, which the caller releases (os_release).
os_workgroup_t Create(const char* name);
const char* GetName(os_workgroup_t workgroup);
long GetRetainCount(os_workgroup_t workgroup);

// The error every join answers from now on; 0 accepts joins again.
void SetJoinRefusal(int error);
// Stores the workgroup in the calling thread's slot 115 (no reference taken).
void SetCurrentThreadWorkgroup(os_workgroup_t workgroup);

struct Call
{
    enum class Kind
    {
        Join,
        Leave
    };
    Kind kind;
    os_workgroup_t workgroup;
    pthread_t thread;
    int result; // a leave records EINVAL when its token or thread is wrong
};

std::vector<Call> GetCalls();
// Forgets the recorded calls and accepts joins again.
void Reset();

} // namespace StandIn::Workgroup
