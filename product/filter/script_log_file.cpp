#include "product/filter/script_log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace PluginsFilters {

namespace {

// Past this many taken names the log goes without a file.
constexpr int kMaxAttempts = 1000;

} // namespace

Orrin::Core::CCharString CreateScriptLogFile(const char* folder, std::clock_t ticks)
{
    // std::to_string does not follow the locale.
    const std::string stem = std::string(folder ? folder : "") + "/dsplog-" + std::to_string(ticks);
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt)
    {
        const std::string path = attempt == 0 ? stem + ".txt" : stem + "-" + std::to_string(attempt) + ".txt";
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file >= 0)
        {
            ::close(file);
            return Orrin::Core::CCharString(path.c_str());
        }
        if (errno != EEXIST)
            break;
    }
    return Orrin::Core::CCharString();
}

} // namespace PluginsFilters
