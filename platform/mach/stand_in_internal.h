// Internal to the Mach stand-in: how StandIn::Mach::Reset reaches the settings
// each file keeps.
#pragma once

namespace StandIn::Mach::Internal {

void ResetClock();
void ResetSysctl();

} // namespace StandIn::Mach::Internal
