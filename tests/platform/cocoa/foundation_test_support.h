// Helpers of the Foundation stand-in tests: messages to classes by name and
// CF objects as ids.
#pragma once

#include "platform/corefoundation/cf_base.h"
#include "platform/objc/runtime.h"

namespace StandIn::Cocoa::Testing {

inline id AsObject(CFTypeRef object)
{
    return static_cast<id>(const_cast<void*>(object));
}

inline id ClassObject(const char* name)
{
    return reinterpret_cast<id>(objc_getClass(name));
}

inline SEL Sel(const char* name)
{
    return sel_registerName(name);
}

// [[<class> alloc] init]
inline id New(const char* className)
{
    return objc_msgSend<id>(objc_msgSend<id>(ClassObject(className), Sel("alloc")), Sel("init"));
}

} // namespace StandIn::Cocoa::Testing
