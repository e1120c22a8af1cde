// Test support for tests that make thousands of saves in processes of their
// own: the temporary folder moved to memory, and lanes of forked workers.
#pragma once

#include <stdlib.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace Orrin::Testing {

// TMPDIR moved to a folder in memory, where there is one, for the test's life:
// tests of kills and races make thousands of saves, and their syncs to a
// disk would take minutes while proving nothing the folder's kind changes.
class CScopedTempInMemory
{
public:
    CScopedTempInMemory()
    {
        const char* temp = std::getenv("TMPDIR");
        m_had = temp != nullptr;
        if (temp)
            m_old = temp;
        struct stat status{};
        if (::stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) && ::access("/dev/shm", W_OK | X_OK) == 0)
            ::setenv("TMPDIR", "/dev/shm", 1);
    }
    ~CScopedTempInMemory()
    {
        if (m_had)
            ::setenv("TMPDIR", m_old.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::string m_old;
    bool m_had = false;
};

// Runs `lane(index)` for `lanes` lanes at once, each in a process of its own
// (forking from a small process is far cheaper than from this one), and
// answers the sums of the two counts the lanes answer.
template <typename TLane>
std::pair<int, int> InLanes(int lanes, TLane lane)
{
    std::vector<std::pair<pid_t, int>> workers;
    for (int index = 0; index < lanes; ++index)
    {
        int counts[2];
        if (::pipe(counts) != 0)
            break;
        const pid_t worker = ::fork();
        if (worker == 0)
        {
            ::close(counts[0]);
            const std::pair<int, int> result = lane(index);
            const int sent[2] = {result.first, result.second};
            ::_exit(::write(counts[1], sent, sizeof sent) == static_cast<ssize_t>(sizeof sent) ? 0 : 1);
        }
        ::close(counts[1]);
        if (worker > 0)
            workers.emplace_back(worker, counts[0]);
        else
            ::close(counts[0]);
    }
    std::pair<int, int> sums{0, 0};
    for (const auto& [worker, counts] : workers)
    {
        int got[2] = {0, 0};
        if (::read(counts, got, sizeof got) == static_cast<ssize_t>(sizeof got))
        {
            sums.first += got[0];
            sums.second += got[1];
        }
        ::close(counts);
        int status = 0;
        ::waitpid(worker, &status, 0);
    }
    return sums;
}

} // namespace Orrin::Testing
