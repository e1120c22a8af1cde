/*
 * Wraps a CFRunLoop in an object that keeps it as hidden state, with one object per thread. Both
 * class methods go through MakeRunLoop, and getCFRunLoop reads the wrapped run loop back.
 */
#include "platform/cocoa/ns_run_loop.h"

#include "platform/cocoa/foundation_support.h"
#include "platform/objc/hidden_state.h"

namespace {

using namespace StandIn::Cocoa::Detail;

// Holds one reference to the run loop from construction to destruction, so the pointer from Get
// stays valid as long as this state does.
class RunLoopState final : public StandIn::ObjC::HiddenState
{
public:
    explicit RunLoopState(CFRunLoopRef runLoop) : m_runLoop(runLoop) { CFRetain(runLoop); }
    ~RunLoopState() override { CFRelease(m_runLoop); }

    CFRunLoopRef Get() const { return m_runLoop; }

private:
    CFRunLoopRef m_runLoop;
};

Class RunLoopClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSRunLoop", objc_getClass("NSObject"));
    return cls;
}

id MakeRunLoop(CFRunLoopRef runLoop)
{
    id object = class_createInstance(RunLoopClass(), 0);
    StandIn::ObjC::SetHiddenState(object, new RunLoopState(runLoop));
    return object;
}

id MainRunLoop(id, SEL)
{
    static const id mainRunLoop = MakeRunLoop(CFRunLoopGetMain());
    return mainRunLoop;
}

id CurrentRunLoop(id self, SEL selector)
{
    CFRunLoopRef runLoop = CFRunLoopGetCurrent();
    // On the main thread both class methods must answer the same object, so this case goes to
    // MainRunLoop and never fills the thread's holder.
    if (runLoop == CFRunLoopGetMain())
        return MainRunLoop(self, selector);
    // Its destructor runs at thread exit and gives up the reference from MakeRunLoop; a caller
    // that needs the object longer must retain it.
    struct Holder
    {
        ~Holder() { objc_release(object); }
        id object = nil;
    };
    thread_local Holder current;
    if (!current.object)
        current.object = MakeRunLoop(runLoop);
    return current.object;
}

CFRunLoopRef GetCFRunLoop(id self, SEL)
{
    // The cast yields null for an object without this kind of state, and the answer is then null.
    const auto* state = dynamic_cast<const RunLoopState*>(StandIn::ObjC::GetHiddenState(self));
    return state ? state->Get() : nullptr;
}

const InstallAtLoad g_install([] {
    Class runLoop = RunLoopClass();
    AddClassMethod(runLoop, "currentRunLoop", CurrentRunLoop, "@@:");
    AddClassMethod(runLoop, "mainRunLoop", MainRunLoop, "@@:");
    AddMethod(runLoop, "getCFRunLoop", GetCFRunLoop, "^{__CFRunLoop=}@:");
});

} // namespace
