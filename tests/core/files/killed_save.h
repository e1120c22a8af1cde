// Test support: the temporary a save leaves when its process is killed before
// the commit, aged past the time after which later saves may remove it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "core/files/replacing_file.h"

namespace Orrin::Testing {

// Moves the file's times `seconds` into the past.
inline bool AgeFile(const std::string& path, time_t seconds)
{
    const timespec old{std::time(nullptr) - seconds, 0};
    const timespec times[2] = {old, old};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// The path of the temporary a killed save of `path` left, `ageSeconds` old;
// empty on failure.
inline std::string LeaveKilledSave(const std::string& path, time_t ageSeconds = 120)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::set<std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        before.insert(entry.path().string());
    const pid_t child = ::fork();
    if (child == 0)
    {
        System::CReplacingFile file(path.c_str());
        if (file.GetFile())
        {
            std::fputs("half", file.GetFile());
            std::fflush(file.GetFile());
        }
        ::_exit(0); // as a kill: no destructor runs
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return {};
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (before.count(entry.path().string()) == 0)
            return AgeFile(entry.path().string(), ageSeconds) ? entry.path().string() : std::string();
    return {};
}

} // namespace Orrin::Testing
