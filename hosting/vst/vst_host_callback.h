// The host side every VST 2 plug-in of the system talks to: the host
// callback, and the process-wide lock under which plug-in entry functions
// run.
//
// The callback finds the plug-in's adapter through its resvd1 field and
// serves adapter data (processor, parameters, editor) only once the adapter
// has finished construction; before that, for plug-ins without an adapter
// and for calls from inside an entry function (whose instance is not the
// host's yet), it gives the answers of a host with nothing loaded. It keeps no
// state of its own and may be called on any thread.
#pragma once

#include <cstdint>

#include "platform/vst2/vst2_interface.h"

namespace Orrin::Audio::VSTHost {

intptr_t VSTHostCallback(AEffect* plugin, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

// Calls `entry` with VSTHostCallback under the entry lock, with
// audioMasterCurrentId answering `shellPluginID` during the call (0 after).
// Refuses (null) an instance without the VST 2 magic or a dispatcher: it
// cannot be driven, nor safely closed.
AEffect* CallVSTPluginEntry(VSTPluginMainProc entry, int32_t shellPluginID);

// What audioMasterCurrentId answers now.
int32_t GetCurrentShellPluginID();

} // namespace Orrin::Audio::VSTHost
