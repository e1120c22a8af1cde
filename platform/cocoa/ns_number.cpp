/*
 * Adds creating and reading 32-bit integer numbers to the class that CFNumber objects carry, so
 * both calls go straight to the CFNumber functions.
 */
#include "platform/cocoa/ns_number.h"

#include "platform/cocoa/foundation_support.h"
#include "platform/corefoundation/cf_runtime.h"

namespace {

using namespace StandIn::Cocoa::Detail;

id NumberWithInt(id, SEL, int value)
{
    const SInt32 number = value;
    return Autoreleased(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &number));
}

int IntValue(id self, SEL)
{
    // Starts at zero, so the answer is defined even if the call below stores nothing.
    SInt32 number = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(static_cast<const void*>(self)), kCFNumberSInt32Type, &number);
    return number;
}

const InstallAtLoad g_install([] {
    Class number = StandIn::CoreFoundation::NSNumberClass();
    InstallBridgedBasics(number);
    AddClassMethod(number, "numberWithInt:", NumberWithInt, "@@:i");
    AddMethod(number, "intValue", IntValue, "i@:");
});

} // namespace
