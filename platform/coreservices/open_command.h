// Stand-in for the system's "open" command, run without a shell from its
// argument vector (argv[0] is "open"):
//   open PATH            the desktop's opener (xdg-open) with PATH;
//   open -R PATH         the opener with the folder that holds PATH;
//   open -a APP [PATH]   APP, found on PATH, with PATH when given.
// Anything else fails with status 1. The process is waited for; the result
// is its exit status, 127 when it could not be started.
#pragma once

#include <string>
#include <vector>

namespace StandIn::CoreServices {

int RunOpenCommand(const std::vector<std::string>& arguments);

// Tests see the argument vectors in place of processes: while a recorder is
// set, RunOpenCommand hands it the vector and returns its answer. Null
// restores spawning.
using OpenCommandRecorder = int (*)(const std::vector<std::string>& arguments, void* context);
void SetOpenCommandRecorder(OpenCommandRecorder recorder, void* context);

} // namespace StandIn::CoreServices
