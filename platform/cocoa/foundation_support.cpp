#include "platform/cocoa/foundation_support.h"

#include <cstdio>
#include <cstdlib>

namespace {

// CFEqual and CFHash ask the object itself when it has no CF state (one
// allocated but not initialized), so those are answered here.
BOOL IsEqual(id self, SEL, id other)
{
    if (self == other)
        return YES;
    if (!other || CFGetTypeID(self) == 0 || CFGetTypeID(other) == 0)
        return NO;
    return CFEqual(self, other) ? YES : NO;
}

NSUInteger Hash(id self, SEL)
{
    return CFGetTypeID(self) != 0 ? CFHash(self) : reinterpret_cast<NSUInteger>(self);
}

id CopyWithZone(id self, SEL, void*)
{
    return objc_retain(self);
}

} // namespace

void StandIn::Cocoa::Detail::InstallBridgedBasics(Class cls)
{
    AddMethod(cls, "isEqual:", IsEqual, "c@:@");
    AddMethod(cls, "hash", Hash, "Q@:");
    AddMethod(cls, "copyWithZone:", CopyWithZone, "@@:^v");
}

void StandIn::Cocoa::Detail::Raise(const char* name, const char* reason, id receiver, SEL selector)
{
    std::fprintf(stderr, "*** Terminating app due to uncaught exception '%s', reason: '-[%s %s]: %s'\n", name,
                 class_getName(object_getClass(receiver)), sel_getName(selector), reason);
    std::abort();
}
