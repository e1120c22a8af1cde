/*
 * Holds the one application object, the window list and the key window, and runs modal loops as a
 * stack of sessions. App() reads its state from NSApp, which is why the reset functions call
 * SharedApplication first. RunModalForWindow pushes a session and drives the run loop; the stop
 * and end-sheet methods just mark a session as stopped, and the loop that owns it notices, pops it
 * and answers its code. Actions without a target are resolved here from the key window.
 */
#include "platform/cocoa/ns_application.h"

#include <algorithm>

#include "platform/cocoa/appkit_internal.h"
#include "platform/cocoa/appkit_settings.h"
#include "platform/corefoundation/cf_run_loop.h"

id NSApp = nil;
double NSAppKitVersionNumber = 2022;

namespace StandIn::Cocoa::Detail {

namespace {

struct ModalSession
{
    id window;
    bool stopped = false;
    NSModalResponse code = NSModalResponseStop;
};

class ApplicationState final : public StandIn::ObjC::HiddenState
{
public:
    NSInteger activationPolicy = 0;
    std::vector<ModalSession> modal;
    id currentEvent = nil; // retained
};

std::vector<id> g_windows;
id g_keyWindow = nil;

ApplicationState* App()
{
    return StateOf<ApplicationState>(NSApp);
}

} // namespace

Class ApplicationClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSApplication", ResponderClass());
    return cls;
}

AppKitSettings& Settings()
{
    static AppKitSettings settings;
    return settings;
}

std::vector<id>& AllWindows()
{
    return g_windows;
}

// Afterwards none of the pointers kept here names the window. If it was key, no other window takes
// over: the key window becomes nil.
void ForgetWindow(id window)
{
    ForgetPressIn(window);
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), window), g_windows.end());
    if (g_keyWindow == window)
        g_keyWindow = nil;
}

id KeyWindow()
{
    return g_keyWindow;
}

void SetKeyWindowState(id window)
{
    g_keyWindow = window;
}

id SharedApplication()
{
    if (!NSApp)
    {
        NSApp = class_createInstance(ApplicationClass(), 0);
        auto* state = new ApplicationState;
        state->activationPolicy = Settings().initialActivationPolicy;
        StandIn::ObjC::SetHiddenState(NSApp, state);
    }
    return NSApp;
}

void ResetApplication()
{
    SharedApplication();
    App()->activationPolicy = Settings().initialActivationPolicy;
    App()->modal.clear();
    objc_release(App()->currentEvent);
    App()->currentEvent = nil;
    g_keyWindow = nil;
}

void ResetApplicationPolicy()
{
    SharedApplication();
    App()->activationPolicy = Settings().initialActivationPolicy;
}

void SetCurrentEvent(id event)
{
    ApplicationState* state = App();
    // Retain comes before release so that passing the current event again cannot free it in
    // between.
    objc_retain(event);
    objc_release(state->currentEvent);
    state->currentEvent = event;
}

id ModalWindow()
{
    ApplicationState* state = App();
    return state && !state->modal.empty() ? state->modal.back().window : nil;
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

id Shared(id, SEL)
{
    return SharedApplication();
}

NSInteger ActivationPolicy(id, SEL)
{
    return App()->activationPolicy;
}

BOOL SetActivationPolicy(id, SEL, NSInteger policy)
{
    // Policies run from 0 to 2, so 3 or -1 answers NO, as does one the settings refuse; the old
    // policy then stays.
    if (policy < 0 || policy > 2 || Settings().refusedActivationPolicies.count(policy))
        return NO;
    App()->activationPolicy = policy;
    return YES;
}

void ActivateIgnoringOtherApps(id, SEL, BOOL)
{
}

id GetKeyWindow(id, SEL)
{
    return g_keyWindow;
}

id Windows(id, SEL)
{
    return MakeArray(g_windows);
}

NSModalResponse RunModalForWindow(id self, SEL, id window)
{
    if (!window)
        return NSModalResponseAbort;
    objc_retain(window);
    App()->modal.push_back(ModalSession{window});
    // Sessions are reached by index, not by reference, because a nested run pushes onto the same
    // vector and may move its elements. An outer loop of depth 1 reads modal[0] while one nested
    // in it reads modal[1].
    const size_t depth = App()->modal.size();
    objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), self);
    for (;;)
    {
        // A zero timeout makes one pass without waiting. The stop flag is read right after it, and
        // a pass that handled a source is repeated, so pending sources are used up before a
        // responder is asked to act.
        const SInt32 result = CFRunLoopRunInMode(NSModalPanelRunLoopMode, 0, true);
        if (App()->modal[depth - 1].stopped)
            break;
        if (result == kCFRunLoopRunHandledSource)
            continue;
        // A responder that ran may have stopped the session or queued new work, so the loop goes
        // round again. The second look at the flag keeps the abort from overwriting a code already
        // set.
        if (!RunNextModalResponder(window) && !App()->modal[depth - 1].stopped)
        {
            // Nobody is left to answer: a loop that would never end.
            App()->modal[depth - 1].code = NSModalResponseAbort;
            break;
        }
    }
    const NSModalResponse code = App()->modal[depth - 1].code;
    App()->modal.resize(depth - 1);
    objc_release(window);
    return code;
}

void StopModalWithCode(id, SEL, NSModalResponse code)
{
    ApplicationState* state = App();
    // Takes the innermost session not yet stopped. With two nested loops, a first call marks
    // modal[1] and a second, made before either loop has looked, marks modal[0]. When all are
    // stopped, nothing changes and the earlier codes stand.
    for (auto it = state->modal.rbegin(); it != state->modal.rend(); ++it)
        if (!it->stopped)
        {
            it->stopped = true;
            it->code = code;
            return;
        }
}

void StopModal(id self, SEL)
{
    StopModalWithCode(self, Sel("stopModalWithCode:"), NSModalResponseStop);
}

void EndSheet(id, SEL, id window, NSModalResponse code)
{
    ApplicationState* state = App();
    // Matches by window, so an outer session can be marked while an inner one runs; its loop
    // returns only after the inner call has returned.
    for (auto it = state->modal.rbegin(); it != state->modal.rend(); ++it)
        if (it->window == window && !it->stopped)
        {
            it->stopped = true;
            it->code = code;
            return;
        }
}

id GetModalWindow(id, SEL)
{
    return ModalWindow();
}

void SendEvent(id, SEL, id event)
{
    DispatchEvent(event);
}

id CurrentEvent(id, SEL)
{
    return App()->currentEvent;
}

BOOL SendAction(id, SEL, SEL action, id target, id sender)
{
    if (!action)
        return NO;
    if (!target)
    {
        // A nil target is looked for from the key window's first responder upwards, then in that
        // window's delegate. Without a key window it stays nil and the answer is NO.
        id key = g_keyWindow;
        for (id responder = key ? objc_msgSend<id>(key, Sel("firstResponder")) : nil; responder;
             responder = objc_msgSend<id>(responder, Sel("nextResponder")))
            if (class_respondsToSelector(object_getClass(responder), action))
            {
                target = responder;
                break;
            }
        if (!target && key)
        {
            id delegate = objc_msgSend<id>(key, Sel("delegate"));
            if (delegate && class_respondsToSelector(object_getClass(delegate), action))
                target = delegate;
        }
    }
    // Checked here as well because a target given by the caller has not been tested yet.
    if (!target || !class_respondsToSelector(object_getClass(target), action))
        return NO;
    objc_msgSend<void>(target, action, sender);
    return YES;
}

const InstallAtLoad g_install([] {
    Class app = ApplicationClass();
    AddClassMethod(app, "sharedApplication", Shared, "@@:");
    AddMethod(app, "activationPolicy", ActivationPolicy, "q@:");
    AddMethod(app, "setActivationPolicy:", SetActivationPolicy, "c@:q");
    AddMethod(app, "activateIgnoringOtherApps:", ActivateIgnoringOtherApps, "v@:c");
    AddMethod(app, "keyWindow", GetKeyWindow, "@@:");
    AddMethod(app, "windows", Windows, "@@:");
    AddMethod(app, "runModalForWindow:", RunModalForWindow, "q@:@");
    AddMethod(app, "stopModal", StopModal, "v@:");
    AddMethod(app, "stopModalWithCode:", StopModalWithCode, "v@:q");
    AddMethod(app, "endSheet:returnCode:", EndSheet, "v@:@q");
    AddMethod(app, "modalWindow", GetModalWindow, "@@:");
    AddMethod(app, "sendEvent:", SendEvent, "v@:@");
    AddMethod(app, "currentEvent", CurrentEvent, "@@:");
    AddMethod(app, "sendAction:to:from:", SendAction, "c@::@@");
});

} // namespace
