/*
 * Reads the system's product version and compares it with the wanted one, major part first.
 */
#include "core/system/os_version.h"

#include <cstdio>

#include "platform/mach/sysctl.h"

namespace Orrin::System {

bool IsOSVersionAtLeast(int major, int minor, int patch)
{
    char text[64] = {};
    // Holding back one byte keeps the zero-filled buffer terminated.
    size_t length = sizeof(text) - 1;
    if (sysctlbyname("kern.osproductversion", text, &length, nullptr, 0) != 0)
        return false;
    // Parts absent from the text stay 0, so "14.2" counts as 14.2.0.
    int version[3] = {0, 0, 0};
    if (std::sscanf(text, "%d.%d.%d", &version[0], &version[1], &version[2]) < 1)
        return false;
    const int wanted[3] = {major, minor, patch};
    // The first differing part decides: 14.2 satisfies 13.5 because 14 > 13.
    for (int i = 0; i < 3; ++i)
        if (version[i] != wanted[i])
            return version[i] > wanted[i];
    return true;
}

} // namespace Orrin::System
