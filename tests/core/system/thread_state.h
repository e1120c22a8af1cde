// Whether another thread of the test is asleep in the kernel, as a thread that
// waits for a lock, an event or a condition is. Tests use it to make sure a
// thread has really started to wait before they release it or check that it
// is held: a thread that only arrives later would pass either way. Read from
// /proc (Linux).
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace Orrin::System::Testing {

// The kernel's id of the calling thread, for IsThreadAsleep.
inline pid_t CurrentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// True while the thread sleeps ("S") or waits uninterruptibly ("D"); false
// when it runs, is ready to run or is gone.
inline bool IsThreadAsleep(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The state follows the command name, which is in parentheses and may
    // hold blanks and parentheses itself.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return false;
    const char state = line[close + 2];
    return state == 'S' || state == 'D';
}

} // namespace Orrin::System::Testing
