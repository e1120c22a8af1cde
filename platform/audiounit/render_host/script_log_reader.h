// Reads the script log a unit keeps while it is open: the file the unit
// names, or for a unit that names none the most recently changed
// "dsplog-*.txt" file anywhere below a folder the user gave. The unit
// writes its log to disk later than it logs, from a thread of its own, so the
// reader waits until the text ends a line and stays the same for `settle`,
// at most `limit`.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace StandIn::RenderHost {

struct ScriptLog
{
    std::string path;
    std::string text;
    // The last line of the text: what the unit shows as its status.
    std::string lastLine;
};

// False when no log file lies below the folder (the unit makes its file when
// it opens, so this is not waited for). Logs last written before `notBefore`
// are not seen.
bool ReadScriptLog(const std::string& folder, std::chrono::milliseconds settle, std::chrono::milliseconds limit,
                   ScriptLog& log,
                   std::filesystem::file_time_type notBefore = std::filesystem::file_time_type::min());

// The log file a unit names as its own, read as above once it exists; false
// when it is not a file.
bool ReadScriptLogFile(const std::string& path, std::chrono::milliseconds settle, std::chrono::milliseconds limit,
                       ScriptLog& log);

} // namespace StandIn::RenderHost
