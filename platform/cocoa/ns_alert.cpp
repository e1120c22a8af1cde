/*
 * Keeps an alert's texts, style, buttons and panel in a hidden C++ state and answers the NSAlert
 * messages from it. Alloc attaches the state and Init gives it its panel, so both come before
 * runModal. RunModal records the alert in g_shown, lists its panel in g_alertWindows and leaves
 * the waiting to the shared application's modal loop. ShownAlerts and IsAlertWindow open those two
 * lists to other code.
 */
#include "platform/cocoa/ns_alert.h"

#include "platform/cocoa/appkit_internal.h"
#include "platform/cocoa/ns_window.h"

namespace StandIn::Cocoa::Detail {

namespace {

class AlertState final : public StandIn::ObjC::HiddenState
{
public:
    ~AlertState() override
    {
        for (id button : buttons)
            objc_release(button);
        objc_release(window);
    }

    std::string message;
    std::string informative;
    NSUInteger style = 0;
    std::vector<id> buttons; // retained
    // Runs parallel to buttons: titles[i] is the text of buttons[i], so both grow together in
    // AddButton.
    std::vector<std::string> titles;
    id window = nil; // retained
};

Class AlertClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSAlert", objc_getClass("NSObject"));
    return cls;
}

AlertState* AlertOf(id alert)
{
    return StateOf<AlertState>(alert);
}

std::vector<ShownAlert> g_shown;
std::vector<id> g_alertWindows; // not retained: the windows of alerts running

id Alloc(id self, SEL)
{
    id alert = class_createInstance(reinterpret_cast<Class>(self), 0);
    StandIn::ObjC::SetHiddenState(alert, new AlertState);
    return alert;
}

id Init(id self, SEL)
{
    AlertState* state = AlertOf(self);
    id panel = objc_msgSend<id>(reinterpret_cast<id>(PanelClass()), Sel("alloc"));
    state->window = objc_msgSend<id>(panel, Sel("initWithContentRect:styleMask:backing:defer:"),
                                     NSMakeRect(0, 0, 420, 150), NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
    // The state owns one reference to the panel; a close that released it too would leave the
    // destructor a dangling pointer.
    objc_msgSend<void>(state->window, Sel("setReleasedWhenClosed:"), NO);
    return self;
}

void SetMessageText(id self, SEL, id text)
{
    AlertOf(self)->message = TextOf(text);
}

id MessageText(id self, SEL)
{
    return objc_autorelease(MakeString(AlertOf(self)->message));
}

void SetInformativeText(id self, SEL, id text)
{
    AlertOf(self)->informative = TextOf(text);
}

id InformativeText(id self, SEL)
{
    return objc_autorelease(MakeString(AlertOf(self)->informative));
}

void SetAlertStyle(id self, SEL, NSUInteger style)
{
    AlertOf(self)->style = style;
}

NSUInteger AlertStyle(id self, SEL)
{
    return AlertOf(self)->style;
}

// The state keeps the reference from alloc and init, so the caller gets the button unowned and
// must retain it to keep it beyond the alert.
id AddButton(id self, SEL, id title)
{
    AlertState* state = AlertOf(self);
    id button = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(ButtonClass()), Sel("alloc")), Sel("init"));
    state->buttons.push_back(button);
    state->titles.push_back(TextOf(title));
    return button;
}

id Buttons(id self, SEL)
{
    return MakeArray(AlertOf(self)->buttons);
}

id Window(id self, SEL)
{
    return AlertOf(self)->window;
}

NSInteger RunModal(id self, SEL)
{
    AlertState* state = AlertOf(self);
    // AddButton runs before the record below is made, so an alert without buttons is recorded with
    // the one title OK. The button stays, so a second run adds no other.
    if (state->buttons.empty())
    {
        id ok = MakeString("OK");
        AddButton(self, Sel("addButtonWithTitle:"), ok);
        objc_release(ok);
    }
    g_shown.push_back(ShownAlert{state->message, state->informative, state->style, state->titles});
    // Holds the alert, and with it the panel, through the loop, where handlers may drop the last
    // outside reference.
    objc_retain(self);
    // The list works as a stack: an alert run from inside this loop pushes and pops its own panel
    // before this one is popped.
    g_alertWindows.push_back(state->window);
    const NSInteger answer =
        objc_msgSend<NSInteger>(SharedApplication(), Sel("runModalForWindow:"), state->window);
    g_alertWindows.pop_back();
    objc_msgSend<void>(state->window, Sel("orderOut:"), nil);
    objc_release(self);
    return answer;
}

const InstallAtLoad g_install([] {
    Class alert = AlertClass();
    AddClassMethod(alert, "alloc", Alloc, "@@:");
    AddMethod(alert, "init", Init, "@@:");
    AddMethod(alert, "setMessageText:", SetMessageText, "v@:@");
    AddMethod(alert, "messageText", MessageText, "@@:");
    AddMethod(alert, "setInformativeText:", SetInformativeText, "v@:@");
    AddMethod(alert, "informativeText", InformativeText, "@@:");
    AddMethod(alert, "setAlertStyle:", SetAlertStyle, "v@:Q");
    AddMethod(alert, "alertStyle", AlertStyle, "Q@:");
    AddMethod(alert, "addButtonWithTitle:", AddButton, "@@:@");
    AddMethod(alert, "buttons", Buttons, "@@:");
    AddMethod(alert, "window", Window, "@@:");
    AddMethod(alert, "runModal", RunModal, "q@:");
});

} // namespace

std::vector<ShownAlert>& ShownAlerts()
{
    return g_shown;
}

bool IsAlertWindow(id window)
{
    for (id alertWindow : g_alertWindows)
        if (alertWindow == window)
            return true;
    return false;
}

} // namespace StandIn::Cocoa::Detail
