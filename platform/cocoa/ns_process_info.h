// Stand-in for NSProcessInfo. Installed when the library loads:
//   +processInfo            the process's object, never freed
//   -operatingSystemVersion the system version the Mach stand-in reports
//                           ("kern.osproductversion", which tests set with
//                           StandIn::Mach::SetSystemVersion), read at each call;
//                           missing parts are 0
#pragma once

#include "platform/objc/runtime.h"

struct NSOperatingSystemVersion
{
    NSInteger majorVersion;
    NSInteger minorVersion;
    NSInteger patchVersion;
};
