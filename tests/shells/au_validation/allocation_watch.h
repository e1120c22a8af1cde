// Counts the heap allocations the threads of the process that a watch names
// make while it runs, per thread: the render thread and the threads the
// unit's script works on alike. A watch paused between blocks leaves out what
// those threads do while the host does not render. Sanitizer builds count
// through the runtime's allocator hooks, the others through an allocator this
// test program puts in front of the C library's.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace OrrinExt::AUPlugin::Validation {

// False, with the reason in `why`, where allocations cannot be counted.
bool AllocationWatchAvailable(std::string& why);

class CAllocationWatch
{
public:
    struct Thread
    {
        pid_t id;
        std::size_t allocations;
    };

    // One watch at a time, over the calling thread and `others`.
    explicit CAllocationWatch(const std::vector<pid_t>& others);
    ~CAllocationWatch();
    CAllocationWatch(const CAllocationWatch&) = delete;
    CAllocationWatch& operator=(const CAllocationWatch&) = delete;

    void Pause();
    void Resume();
    // The threads that allocated since the start, with their counts.
    std::vector<Thread> Stop();
};

// The name the system keeps for a thread of this process.
std::string ThreadName(pid_t id);
// The threads of this process.
std::vector<pid_t> ThreadIds();

} // namespace OrrinExt::AUPlugin::Validation
