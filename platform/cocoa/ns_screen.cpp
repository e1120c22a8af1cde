/*
 * Offers a single screen object that stores nothing itself: its frame and scale are read from the
 * shared settings at each message, so a changed setting shows at the next call.
 */
#include "platform/cocoa/ns_screen.h"

#include "platform/cocoa/appkit_internal.h"
#include "platform/cocoa/appkit_settings.h"

namespace StandIn::Cocoa::Detail {

Class ScreenClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSScreen", objc_getClass("NSObject"));
    return cls;
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

// Made on the first call and kept from then on, so repeated calls, and the array from screens,
// give the same pointer.
id MainScreen(id, SEL)
{
    static const id screen = class_createInstance(ScreenClass(), 0);
    return screen;
}

id Screens(id self, SEL selector)
{
    return MakeArray({MainScreen(self, selector)});
}

NSRect Frame(id, SEL)
{
    return Settings().screenFrame;
}

CGFloat BackingScaleFactor(id, SEL)
{
    return Settings().backingScale;
}

const InstallAtLoad g_install([] {
    Class screen = ScreenClass();
    AddClassMethod(screen, "mainScreen", MainScreen, "@@:");
    AddClassMethod(screen, "screens", Screens, "@@:");
    AddMethod(screen, "frame", Frame, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    // Shares the function of frame, so no space is set aside for a menu bar or dock.
    AddMethod(screen, "visibleFrame", Frame, "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
    AddMethod(screen, "backingScaleFactor", BackingScaleFactor, "d@:");
});

} // namespace
