// Controls of the CoreFoundation stand-in for tests: the user's locale and
// the clock behind CFAbsoluteTimeGetCurrent and the run-loop timers.
#pragma once

#include "platform/corefoundation/cf_base.h"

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

} // namespace StandIn::CoreFoundation
