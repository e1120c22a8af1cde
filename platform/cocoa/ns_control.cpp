#include "platform/cocoa/ns_control.h"

#include "platform/cocoa/appkit_internal.h"

namespace StandIn::Cocoa::Detail {

Class ControlClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSControl", ViewClass());
    return cls;
}

Class ButtonClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSButton", ControlClass());
    return cls;
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

BOOL IsEnabled(id self, SEL)
{
    return ViewOf(self)->enabled;
}

void SetEnabled(id self, SEL, BOOL enabled)
{
    ViewOf(self)->enabled = enabled;
}

void PerformClick(id, SEL, id)
{
}

const InstallAtLoad g_install([] {
    Class control = ControlClass();
    AddMethod(control, "isEnabled", IsEnabled, "c@:");
    AddMethod(control, "setEnabled:", SetEnabled, "v@:c");
    AddMethod(ButtonClass(), "performClick:", PerformClick, "v@:@");
});

} // namespace
