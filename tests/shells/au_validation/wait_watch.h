// Counts the blocking waits of threads while they render: a mutex or
// read-write lock that was not free, a condition, semaphore or futex wait, a
// sleep, a join. A try-lock, failed or not, and a lock taken at once are not
// waits. The calls are caught in front of the C library's (and in front of a
// sanitizer runtime's, which catches them too), for the threads inside a
// CRenderingScope only.
//
// A script that runs on one thread of its own is called there, the render
// posting the call and waiting for it: those hand-offs are counted apart, for
// the script's thread then does the block's own work.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace OrrinExt::AUPlugin::Validation {

// Marks the calling thread as rendering while it lives; scopes nest.
class CRenderingScope
{
public:
    CRenderingScope();
    ~CRenderingScope();
    CRenderingScope(const CRenderingScope&) = delete;
    CRenderingScope& operator=(const CRenderingScope&) = delete;
};

struct WaitCount
{
    std::size_t waits = 0;
    // Waits for the unit's script thread to make a call handed to it.
    std::size_t handOffs = 0;
    // The first few waits: the call and the frames that led to it.
    std::vector<std::string> sites;
};

// Forgets the waits counted so far, and finds where the modules loaded now
// hand calls to script threads.
void ResetWaits();
// The waits counted since the last reset.
WaitCount CountedWaits();

} // namespace OrrinExt::AUPlugin::Validation
