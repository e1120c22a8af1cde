// Internal to the Cocoa stand-in: how its files add the Foundation methods to
// the run time's classes, and the faults that end the process where the
// platform raises an exception nobody catches.
#pragma once

#include "platform/corefoundation/cf_base.h"
#include "platform/objc/runtime.h"

namespace StandIn::Cocoa::Detail {

template <typename Function>
void AddMethod(Class cls, const char* name, Function function, const char* types)
{
    class_addMethod(cls, sel_registerName(name), +function, types);
}

// A class method: added to the metaclass.
template <typename Function>
void AddClassMethod(Class cls, const char* name, Function function, const char* types)
{
    AddMethod(object_getClass(reinterpret_cast<id>(cls)), name, function, types);
}

inline id AsId(CFTypeRef object)
{
    return static_cast<id>(const_cast<void*>(object));
}

// A CF object made under the create rule, handed to the current pool, as the
// platform's convenience constructors answer.
inline id Autoreleased(CFTypeRef object)
{
    return objc_autorelease(AsId(object));
}

// Runs the installation when the library is loaded, so every message sent to
// a Foundation class finds its methods.
struct InstallAtLoad
{
    template <typename Install>
    explicit InstallAtLoad(Install install)
    {
        install();
    }
};

// "isEqual:" and "hash" by the CF object's contents (CFEqual, CFHash), and
// "copyWithZone:" answering the object itself retained, as immutable objects
// do: for a class bridged to a CF type. Mutable subclasses override the copy.
void InstallBridgedBasics(Class cls);

// Ends the process as an uncaught exception of that name would.
[[noreturn]] void Raise(const char* name, const char* reason, id receiver, SEL selector);

} // namespace StandIn::Cocoa::Detail
