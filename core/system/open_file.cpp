/*
 * Turns an optional path and application into arguments for the "open" command and reports whether
 * it succeeded; null and empty texts count as not given.
 */
#include "core/system/open_file.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/coreservices/open_command.h"

namespace Orrin::System {

namespace {

// Callers may hand over names they quoted for a shell themselves.
std::string Unquoted(const char* text)
{
    const size_t length = std::strlen(text);
    // The length check keeps a single quote character from counting as both ends; only the outer
    // pair is removed.
    if (length >= 2 && text[0] == '"' && text[length - 1] == '"')
        return std::string(text + 1, length - 2);
    return text;
}

} // namespace

bool OpenFile(const char* path, const char* application)
{
    const bool hasPath = path != nullptr && path[0] != 0;
    const bool hasApplication = application != nullptr && application[0] != 0;
    std::vector<std::string> arguments{"open"};
    if (hasApplication)
    {
        // Finder with a path gives "open -R path"; without a path there is nothing to reveal, so
        // Finder is opened like other applications.
        if (std::strcmp(application, "Finder") == 0 && hasPath)
            arguments.emplace_back("-R");
        else
        {
            arguments.emplace_back("-a");
            arguments.push_back(Unquoted(application));
        }
    }
    if (hasPath)
        arguments.push_back(Unquoted(path));
    return StandIn::CoreServices::RunOpenCommand(arguments) == 0;
}

} // namespace Orrin::System
