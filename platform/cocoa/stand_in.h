// Controls of the Cocoa stand-in for tests: one virtual clock that drives
// both the CoreFoundation clock (run-loop timers, CFAbsoluteTimeGetCurrent)
// and the Mach clock (mach_absolute_time), so code that mixes them sees time
// pass alike.
#pragma once

#include "platform/corefoundation/cf_base.h"

namespace StandIn::Cocoa {

// Both clocks stand still from now on, at their present readings, and move
// only by AdvanceVirtualClock.
void UseVirtualClock();
// Moves both clocks forward by the same time (stopping them first when they
// were running) and wakes every run loop so due timers are served.
void AdvanceVirtualClock(CFTimeInterval seconds);
// Both clocks run with the system's clocks again.
void UseSystemClocks();

} // namespace StandIn::Cocoa
