/*
 * Adds a colour and two flags to the panel class. They are kept in a map keyed by the panel, not
 * in hidden state, so dealloc has to remove the entry. Colours set by the program and colours
 * picked by the driver both go through StoreColor, but only PickColor posts the change
 * notification.
 */
#include "platform/cocoa/ns_color_panel.h"

#include <map>

#include "platform/cocoa/controls_internal.h"

const CFStringRef NSColorPanelColorDidChangeNotification = CFSTR("NSColorPanelColorDidChangeNotification");

namespace StandIn::Cocoa::Detail {

Class ColorPanelClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSColorPanel", PanelClass());
    return cls;
}

namespace {

struct ColorPanelState
{
    id color = nil; // retained
    bool continuous = false;
    bool showsAlpha = false;
};

// Created on first use. The keys are plain pointers that do not keep the panel alive.
std::map<id, ColorPanelState>& States()
{
    static std::map<id, ColorPanelState> states;
    return states;
}

id MakeColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    return objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSColor")),
                            Sel("colorWithCalibratedRed:green:blue:alpha:"), red, green, blue, alpha);
}

void StoreColor(id panel, id color)
{
    ColorPanelState& state = States()[panel];
    // Retained before the old one is released, so storing the colour already held cannot free it.
    objc_retain(color);
    objc_release(state.color);
    state.color = color;
}

} // namespace

std::vector<CGFloat> ColorPanelColor(id panel)
{
    auto it = States().find(panel);
    // White, as for a new panel, when nothing is recorded; looking up with find adds no entry for
    // an unknown panel.
    if (it == States().end() || !it->second.color)
        return {1, 1, 1, 1};
    CGFloat rgba[4] = {0, 0, 0, 0};
    objc_msgSend<void>(it->second.color, Sel("getRed:green:blue:alpha:"), &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

bool ColorPanelIsContinuous(id panel)
{
    auto it = States().find(panel);
    return it != States().end() && it->second.continuous;
}

void PickColor(id panel, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    // Stored before posting, so observers that ask the panel for its colour get the new one.
    StoreColor(panel, MakeColor(red, green, blue, alpha));
    PostNotification(NSColorPanelColorDidChangeNotification, panel);
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

id Init(id self, SEL selector)
{
    // The lookup starts at the class named here, so it has to be the parent; naming the colour
    // panel's own class would call this function again.
    objc_super super{self, PanelClass()};
    self = objc_msgSendSuper<id>(&super, selector);
    // The shared panel is reused after closing, so closing must not release it.
    objc_msgSend<void>(self, Sel("setReleasedWhenClosed:"), NO);
    StoreColor(self, MakeColor(1, 1, 1, 1));
    return self;
}

void Dealloc(id self, SEL selector)
{
    auto it = States().find(self);
    if (it != States().end())
    {
        objc_release(it->second.color);
        // Removed before the parent's dealloc frees the object, since a later panel could be given
        // the same address.
        States().erase(it);
    }
    objc_super super{self, PanelClass()};
    objc_msgSendSuper<void>(&super, selector);
}

id Shared(id self, SEL)
{
    // Made once from the class that first receives the message; the static keeps the reference
    // from alloc for the life of the process.
    static id shared = objc_msgSend<id>(objc_msgSend<id>(self, Sel("alloc")), Sel("init"));
    return shared;
}

id Color(id self, SEL)
{
    return States()[self].color;
}

void SetColor(id self, SEL, id color)
{
    StoreColor(self, color);
}

// One body for both flags: the member pointer selects the field, and a panel without an entry gets
// one with both flags false.
template <bool ColorPanelState::*Field>
BOOL GetFlag(id self, SEL)
{
    return States()[self].*Field ? YES : NO;
}

template <bool ColorPanelState::*Field>
void SetFlag(id self, SEL, BOOL value)
{
    States()[self].*Field = value != NO;
}

const InstallAtLoad g_install([] {
    Class panel = ColorPanelClass();
    AddClassMethod(panel, "sharedColorPanel", Shared, "@@:");
    AddMethod(panel, "init", Init, "@@:");
    AddMethod(panel, "dealloc", Dealloc, "v@:");
    AddMethod(panel, "color", Color, "@@:");
    AddMethod(panel, "setColor:", SetColor, "v@:@");
    AddMethod(panel, "isContinuous", GetFlag<&ColorPanelState::continuous>, "c@:");
    AddMethod(panel, "setContinuous:", SetFlag<&ColorPanelState::continuous>, "v@:c");
    AddMethod(panel, "showsAlpha", GetFlag<&ColorPanelState::showsAlpha>, "c@:");
    AddMethod(panel, "setShowsAlpha:", SetFlag<&ColorPanelState::showsAlpha>, "v@:c");
});

} // namespace
