/*
 * Gives the root class a default description and the calls that perform a selector on another
 * thread. The methods go on NSObject itself, so its subclasses inherit them unless they override
 * them. The thread variants only rearrange arguments and pass them on to the functions of
 * ns_thread.h.
 */
#include "platform/cocoa/ns_object.h"

#include <cstdio>

#include "platform/cocoa/foundation_support.h"
#include "platform/cocoa/ns_thread.h"
#include "platform/corefoundation/cf_string.h"

namespace {

using namespace StandIn::Cocoa::Detail;

// Uses the object's actual class, so a subclass instance shows its own name. The buffer holds 255
// characters and the terminator; a longer text is cut off.
id Description(id self, SEL)
{
    char text[256];
    std::snprintf(text, sizeof(text), "<%s: %p>", class_getName(object_getClass(self)), static_cast<void*>(self));
    return Autoreleased(CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8));
}

void PerformOnThread(id self, SEL, SEL selector, id thread, id argument, BOOL wait)
{
    NSObject_performSelectorOnThread(self, selector, thread, argument, wait);
}

void PerformOnThreadModes(id self, SEL, SEL selector, id thread, id argument, BOOL wait, id modes)
{
    NSObject_performSelectorOnThreadModes(self, selector, thread, argument, wait, reinterpret_cast<CFArrayRef>(modes));
}

// The same as PerformOnThread with the main thread filled in, looked up on each call.
void PerformOnMainThread(id self, SEL, SEL selector, id argument, BOOL wait)
{
    NSObject_performSelectorOnThread(self, selector, NSThread_mainThread(), argument, wait);
}

void PerformOnMainThreadModes(id self, SEL, SEL selector, id argument, BOOL wait, id modes)
{
    NSObject_performSelectorOnThreadModes(self, selector, NSThread_mainThread(), argument, wait,
                                          reinterpret_cast<CFArrayRef>(modes));
}

const InstallAtLoad g_install([] {
    Class root = objc_getClass("NSObject");
    AddMethod(root, "description", Description, "@@:");
    AddMethod(root, "performSelector:onThread:withObject:waitUntilDone:", PerformOnThread, "v@::@@c");
    AddMethod(root, "performSelector:onThread:withObject:waitUntilDone:modes:", PerformOnThreadModes, "v@::@@c@");
    AddMethod(root, "performSelectorOnMainThread:withObject:waitUntilDone:", PerformOnMainThread, "v@::@c");
    AddMethod(root, "performSelectorOnMainThread:withObject:waitUntilDone:modes:", PerformOnMainThreadModes,
              "v@::@c@");
});

} // namespace
