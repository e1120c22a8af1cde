// Where the script filter gets the implementation of a native module (a
// dynamic library exporting the DSP script API). Until native modules are
// built in, the implementation it answers fails its Init, so the filter
// reports "Error: failed to initialize script" for such a file.
#pragma once

#include "product/filter/dsp_script_impl.h"
#include "product/filter/script_host_data.h"

namespace PluginsFilters {

// A new implementation over `hostData` (not owned), owned by the caller.
CKorvaneFilterScriptTypes::IDSPScriptImpl* NewNativeScriptImpl(CKorvaneFilterScriptTypes::ScriptHostData* hostData);

} // namespace PluginsFilters
