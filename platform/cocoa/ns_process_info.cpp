/*
 * Offers one shared process information object and reads the system version afresh from sysctl at
 * each request.
 */
#include "platform/cocoa/ns_process_info.h"

#include <cstdlib>

#include "platform/cocoa/foundation_support.h"
#include "platform/mach/sysctl.h"
#include "platform/objc/hidden_state.h"

namespace {

using namespace StandIn::Cocoa::Detail;

id ProcessInfo(id self, SEL)
{
    // Created at the first call and kept for good, so later calls return the same object.
    static const id processInfo = class_createInstance(reinterpret_cast<Class>(self), 0);
    return processInfo;
}

// "14.2.1" gives 14, 2, 1; parts that are missing or not numbers give 0.
NSOperatingSystemVersion OperatingSystemVersion(id, SEL)
{
    NSOperatingSystemVersion version{0, 0, 0};
    char text[64] = {};
    // One byte is held back, so the zero-filled buffer stays terminated for strtol.
    size_t length = sizeof(text) - 1;
    if (sysctlbyname("kern.osproductversion", text, &length, nullptr, 0) != 0)
        return version;
    NSInteger* parts[] = {&version.majorVersion, &version.minorVersion, &version.patchVersion};
    const char* at = text;
    for (NSInteger* part : parts)
    {
        char* end = nullptr;
        *part = std::strtol(at, &end, 10);
        // Stops at the first part without digits or without a dot after it: "14.2" leaves the
        // patch number at 0.
        if (end == at || *end != '.')
            break;
        at = end + 1;
    }
    return version;
}

const InstallAtLoad g_install([] {
    Class processInfo = StandIn::ObjC::GetBuiltInClass("NSProcessInfo", objc_getClass("NSObject"));
    AddClassMethod(processInfo, "processInfo", ProcessInfo, "@@:");
    AddMethod(processInfo, "operatingSystemVersion", OperatingSystemVersion, "{NSOperatingSystemVersion=qqq}@:");
});

} // namespace
