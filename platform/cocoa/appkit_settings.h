// Internal to the Cocoa stand-in: what the test driver sets (driver.h), read
// by the application kit's classes.
#pragma once

#include <set>

#include "platform/cocoa/ns_geometry.h"
#include "platform/objc/runtime.h"

namespace StandIn::Cocoa::Detail {

struct AppKitSettings
{
    NSRect screenFrame = {{0, 0}, {1440, 900}};
    CGFloat backingScale = 1;
    std::set<NSInteger> refusedActivationPolicies;
    NSInteger initialActivationPolicy = 0;
    double doubleClickInterval = 0.5;
};

AppKitSettings& Settings();

// Called by a modal loop that has nothing left to do: runs the driver's next
// queued modal responder for the modal window; false when none is queued.
bool RunNextModalResponder(id modalWindow);
// The driver's mouse, keys and queued answers back to their first state.
void ResetDriverInput();

} // namespace StandIn::Cocoa::Detail
