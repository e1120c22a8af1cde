// The version of the operating system the framework runs on, for the steps
// that only newer systems offer (real-time thread policy, audio workgroups).
#pragma once

namespace Orrin::System {

// From "kern.osproductversion"; false when it cannot be read.
bool IsOSVersionAtLeast(int major, int minor = 0, int patch = 0);

} // namespace Orrin::System
