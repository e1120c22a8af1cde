/*
 * Gives the class of CFData objects its Objective-C methods by forwarding to the CFData functions.
 * The initialisers build a CFData and hand it with the receiver to MoveState, so the caller keeps
 * the pointer that it allocated.
 */
#include "platform/cocoa/ns_data.h"

#include "platform/cocoa/foundation_support.h"
#include "platform/corefoundation/cf_runtime.h"

namespace {

using namespace StandIn::Cocoa::Detail;

CFDataRef AsData(id object)
{
    return reinterpret_cast<CFDataRef>(object);
}

id InitWithBytes(id self, SEL, const void* bytes, NSUInteger length)
{
    CFDataRef made = CFDataCreate(kCFAllocatorDefault, static_cast<const UInt8*>(bytes), static_cast<CFIndex>(length));
    // A failed initialiser consumes its receiver, so self is released before nil is returned.
    if (!made)
    {
        objc_release(self);
        return nil;
    }
    StandIn::CoreFoundation::MoveState(self, made);
    return self;
}

id Init(id self, SEL)
{
    // A receiver that already has the CFData type is left as it is; any other gets an empty data's
    // state.
    if (CFGetTypeID(self) != CFDataGetTypeID())
        StandIn::CoreFoundation::MoveState(self, CFDataCreate(kCFAllocatorDefault, nullptr, 0));
    return self;
}

const void* Bytes(id self, SEL)
{
    return CFDataGetBytePtr(AsData(self));
}

NSUInteger Length(id self, SEL)
{
    return static_cast<NSUInteger>(CFDataGetLength(AsData(self)));
}

const InstallAtLoad g_install([] {
    Class data = StandIn::CoreFoundation::NSDataClass();
    InstallBridgedBasics(data);
    AddMethod(data, "initWithBytes:length:", InitWithBytes, "@@:r^vQ");
    AddMethod(data, "init", Init, "@@:");
    AddMethod(data, "bytes", Bytes, "r^v@:");
    AddMethod(data, "length", Length, "Q@:");
});

} // namespace
