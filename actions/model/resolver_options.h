// The time a name server is given for each try and how many tries a look-up
// makes, read as the system's resolver reads them: "options timeout:N
// attempts:N" in its configuration, the same words in RES_OPTIONS over them,
// its defaults where neither says and its caps over what they say.
#pragma once

#include <string>

namespace Orrin::AppEngine::ModelActions {

struct SResolverOptions
{
    int timeoutMilliseconds = 5000;
    int attempts = 2;
};

// Where the system's resolver reads its configuration and its hosts file.
constexpr const char* kResolverConfigurationPath = "/etc/resolv.conf";
constexpr const char* kHostsFilePath = "/etc/hosts";

// From a configuration's text and the environment's options (null when unset).
SResolverOptions ReadResolverOptions(const std::string& configuration, const char* environment);
// From /etc/resolv.conf and RES_OPTIONS.
SResolverOptions ReadSystemResolverOptions();
// False when the configuration or the hosts file is there as something else
// than a file: a pipe, for one, holds whoever opens it until it is written.
bool SystemNameFilesAreFiles();

} // namespace Orrin::AppEngine::ModelActions
