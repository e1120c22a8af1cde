// The four limits that size every parameter and string list of the script
// filter: built-in defaults, optionally changed by "config.ini" in the
// product's per-user folder (keys before any section header, compared without
// regard to case):
//
//   maxInputParamsCount=64
//   maxOutputParamsCount=8
//
// The limits are read once per process, by the first filter, and kept: the
// number of parameters a plug-in shows its host must not change while the
// host runs.
#pragma once

#include <cstdint>

namespace PluginsFilters {

struct ScriptLimits
{
    // A value read from the file is kept within 0 .. kMaxCount: the lists are
    // allocated from these counts.
    static constexpr int32_t kMaxCount = 1024;

    int32_t maxInputParamsCount = 48;
    int32_t maxOutputParamsCount = 32;
    int32_t maxInputStringsCount = 16;
    int32_t maxOutputStringsCount = 16;
};

// The limits for the product folder of the two names (see
// GetProductDocumentsPath): the defaults when the file is missing or
// unreadable; a present key is read as a decimal integer (a word gives 0).
ScriptLimits ReadLimitsFile(const char* manufacturer, const char* productName);

// The process-wide limits: the first call reads them with its names; every
// later call answers the same values, whatever its names.
const ScriptLimits& GetProcessScriptLimits(const char* manufacturer, const char* productName);

} // namespace PluginsFilters
