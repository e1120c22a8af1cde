#include "actions/model/resolver_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace Orrin::AppEngine::ModelActions {

namespace {

// The system resolver's caps; a value under 1 is taken as 1, as a try of no
// time or no try at all would never ask a name server.
constexpr long kMostTimeoutSeconds = 30;
constexpr long kMostAttempts = 5;
// More than any configuration needs: a larger file is read up to here.
constexpr std::size_t kMostConfigurationBytes = 64 * 1024;

// Reads a value after its word, as a number of the text's leading digits.
long ReadValue(const std::string& word, std::size_t start, long most)
{
    const std::string digits = word.substr(start);
    return std::clamp(std::strtol(digits.c_str(), nullptr, 10), 1L, most);
}

void ReadWords(std::istream& words, SResolverOptions& options)
{
    static const std::string kTimeout = "timeout:";
    static const std::string kAttempts = "attempts:";
    std::string word;
    while (words >> word)
    {
        if (word.compare(0, kTimeout.size(), kTimeout) == 0)
            options.timeoutMilliseconds = static_cast<int>(ReadValue(word, kTimeout.size(), kMostTimeoutSeconds) * 1000);
        else if (word.compare(0, kAttempts.size(), kAttempts) == 0)
            options.attempts = static_cast<int>(ReadValue(word, kAttempts.size(), kMostAttempts));
    }
}

} // namespace

SResolverOptions ReadResolverOptions(const std::string& configuration, const char* environment)
{
    SResolverOptions options;
    std::istringstream lines(configuration);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string first;
        // A later line's option wins over an earlier one's.
        if (words >> first && first == "options")
            ReadWords(words, options);
    }
    if (environment)
    {
        std::istringstream words(environment);
        ReadWords(words, options);
    }
    return options;
}

SResolverOptions ReadSystemResolverOptions()
{
    std::string configuration;
    // Only a regular file is read: a pipe or device there could keep a read
    // waiting.
    const int file = ::open(kResolverConfigurationPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status{};
    if (file >= 0 && ::fstat(file, &status) == 0 && S_ISREG(status.st_mode))
    {
        char block[4096];
        ssize_t got = 0;
        while (configuration.size() < kMostConfigurationBytes && (got = ::read(file, block, sizeof block)) > 0)
            configuration.append(block, static_cast<std::size_t>(got));
    }
    if (file >= 0)
        ::close(file);
    return ReadResolverOptions(configuration, std::getenv("RES_OPTIONS"));
}

bool SystemNameFilesAreFiles()
{
    for (const char* path : {kResolverConfigurationPath, kHostsFilePath})
    {
        struct stat status{};
        if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode))
            return false;
    }
    return true;
}

} // namespace Orrin::AppEngine::ModelActions
