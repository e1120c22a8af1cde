#include "platform/cocoa/stand_in.h"

#include <cmath>

#include "platform/corefoundation/cf_date.h"
#include "platform/corefoundation/stand_in.h"
#include "platform/mach/stand_in.h"

namespace StandIn::Cocoa {

void UseVirtualClock()
{
    StandIn::CoreFoundation::UseManualClock(CFAbsoluteTimeGetCurrent());
    StandIn::Mach::UseManualClock();
}

void AdvanceVirtualClock(CFTimeInterval seconds)
{
    if (!(seconds > 0))
        return;
    // Mach first: a timer served when the run loops wake may read it.
    StandIn::Mach::AdvanceClock(static_cast<uint64_t>(std::llround(seconds * 1e9)));
    StandIn::CoreFoundation::AdvanceClock(seconds);
}

void UseSystemClocks()
{
    StandIn::CoreFoundation::UseSystemClock();
    StandIn::Mach::UseSystemClock();
}

} // namespace StandIn::Cocoa
