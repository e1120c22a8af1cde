// A module that the one-copy-per-process tests load twice, from two files:
// what each copy sees of the run time, through the stand-ins it links.
#include "platform/cocoa/ns_thread.h"
#include "platform/objc/runtime.h"

namespace {

int Answer(id, SEL)
{
    return 42;
}

} // namespace

extern "C" {

// A registered class with one method, whose code lies in this copy.
__attribute__((visibility("default"))) Class TwoCopiesModule_MakeClass(const char* name)
{
    Class cls = objc_allocateClassPair(objc_getClass("NSObject"), name, 0);
    if (!cls)
        return nullptr;
    class_addMethod(cls, sel_registerName("answer"), reinterpret_cast<IMP>(Answer), "i@:");
    objc_registerClassPair(cls);
    return cls;
}

__attribute__((visibility("default"))) Class TwoCopiesModule_FindClass(const char* name)
{
    return objc_getClass(name);
}

__attribute__((visibility("default"))) SEL TwoCopiesModule_Intern(const char* name)
{
    return sel_registerName(name);
}

__attribute__((visibility("default"))) id TwoCopiesModule_MainThread()
{
    return NSThread_mainThread();
}

} // extern "C"
