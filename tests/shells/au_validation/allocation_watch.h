// Counts the heap allocations every thread of the process makes while a
// watch runs, per thread: the render thread and the threads the unit's
// script works on alike. A watch paused between blocks leaves out the
// threads that work while the host does not render (timers, listeners). Sanitizer builds count through the runtime's
// allocator hooks, the others through an allocator this test program puts in
// front of the C library's.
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

    // One watch at a time.
    CAllocationWatch();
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

} // namespace OrrinExt::AUPlugin::Validation
