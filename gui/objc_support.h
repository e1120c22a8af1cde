// Small helpers for messaging the Cocoa run time from the GUI layer.
#pragma once

#include "platform/objc/runtime.h"

namespace Orrin::GUI::Private {

inline SEL Selector(const char* name)
{
    return sel_registerName(name);
}

// Adds an instance method implemented by a plain function.
template <typename Function>
void AddMethod(Class cls, const char* name, Function function, const char* types)
{
    class_addMethod(cls, Selector(name), +function, types);
}

// The class as a receiver of class messages; nil when unknown.
inline id ClassReceiver(const char* name)
{
    return reinterpret_cast<id>(objc_getClass(name));
}

} // namespace Orrin::GUI::Private
