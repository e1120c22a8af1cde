// One parameter as a DSP script describes it; the filter turns it into a
// parameter info of its own.
#pragma once

#include <cstdint>

#include "core/text/char_string.h"
#include "product/filter/korvane_filter_script_types.h"

namespace PluginsFilters {

struct CKorvaneFilterScriptTypes::ScriptParamInfo
{
    double min = 0.0;
    double max = 1.0;
    double defaultValue = 0.0;
    // 0 for continuous.
    int32_t steps = 0;
    // The script gave a usable range.
    bool customRange = false;
    Orrin::Core::CCharString name;
    Orrin::Core::CCharString unit;
    Orrin::Core::CCharString enums;
    Orrin::Core::CCharString format;
};

} // namespace PluginsFilters
