// Controls of the CoreFoundation stand-in for tests: the user's locale, the
// clock behind CFAbsoluteTimeGetCurrent and the run-loop timers, and what a
// run loop has left to do. The Cocoa stand-in moves this clock and the Mach
// one together (platform/cocoa/stand_in.h).
#pragma once

#include "platform/corefoundation/cf_base.h"
#include "platform/corefoundation/cf_run_loop.h"

namespace StandIn::CoreFoundation {

// The identifier CFLocaleCopyCurrent answers from now on; null returns to the
// environment's locale.
void SetCurrentLocale(const char* identifier);

// From now on the clock stands at `now` and moves only by AdvanceClock; run
// loops then fire timers only when the clock is moved past their fire dates.
void UseManualClock(CFAbsoluteTime now);
// Moves the manual clock forward (starting it at the system's time when it was
// not in use) and wakes every run loop so waiting ones serve the timers that
// became due.
void AdvanceClock(CFTimeInterval seconds);
// Back to the system's wall clock.
void UseSystemClock();

// Whether a run of the loop in `mode` would find work now: blocks queued for
// the mode, or timers in it that are due. Tests pump until it answers false.
bool HasPendingWork(CFRunLoopRef runLoop, CFRunLoopMode mode);

} // namespace StandIn::CoreFoundation
