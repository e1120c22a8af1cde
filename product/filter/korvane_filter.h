// CKorvaneFilter: the DSP filter that runs one DSP script, through the
// implementation interface and the host block it shares with it.
#pragma once

#include "product/filter/korvane_filter_script_types.h"

namespace PluginsFilters {

class CKorvaneFilter : public CKorvaneFilterScriptTypes
{
};

} // namespace PluginsFilters
