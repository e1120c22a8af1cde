// The file of a script filter's log: "dsplog-<n>.txt" in a logs folder, n
// being the processor time the process has used (clock ticks, in decimal).
// Two filters made within one tick would get the same name; the file is
// therefore created exclusively, and a taken name gets a suffix
// ("dsplog-<n>-1.txt", ...), so no filter writes or deletes another's log.
#pragma once

#include <ctime>

#include "core/text/char_string.h"

namespace PluginsFilters {

// Creates a new empty file named for `ticks` in `folder` and answers its
// path; empty when none could be created.
Orrin::Core::CCharString CreateScriptLogFile(const char* folder, std::clock_t ticks);

} // namespace PluginsFilters
