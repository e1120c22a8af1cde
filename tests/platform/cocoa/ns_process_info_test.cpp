#include "platform/cocoa/ns_process_info.h"

#include <gtest/gtest.h>

#include "platform/mach/stand_in.h"
#include "tests/platform/cocoa/foundation_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

TEST(NSProcessInfoTest, TheSystemVersionComesFromTheMachSetting)
{
    id info = objc_msgSend<id>(ClassObject("NSProcessInfo"), Sel("processInfo"));
    EXPECT_EQ(objc_msgSend<id>(ClassObject("NSProcessInfo"), Sel("processInfo")), info);
    // The extra parentheses keep the macro from splitting its argument at the comma in the
    // template list.
    EXPECT_TRUE((objc_msgSend<BOOL, SEL>(info, Sel("respondsToSelector:"), Sel("operatingSystemVersion"))));
    const struct
    {
        const char* text;
        NSInteger major, minor, patch;
    } cases[] = {{"14.0.0", 14, 0, 0}, {"10.15.7", 10, 15, 7}, {"15.1", 15, 1, 0}, {"11", 11, 0, 0}, {"", 0, 0, 0}};
    for (const auto& c : cases)
    {
        StandIn::Mach::SetSystemVersion(c.text);
        const auto version = objc_msgSend<NSOperatingSystemVersion>(info, Sel("operatingSystemVersion"));
        EXPECT_EQ(version.majorVersion, c.major) << c.text;
        EXPECT_EQ(version.minorVersion, c.minor) << c.text;
        EXPECT_EQ(version.patchVersion, c.patch) << c.text;
    }
    // Removes the last case's empty text, so it does not carry over to later tests.
    StandIn::Mach::SetSystemVersion(nullptr);
}

} // namespace
