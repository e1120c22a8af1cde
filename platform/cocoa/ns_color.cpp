/*
 * Implements colour objects as a kind plus four components, and colour space objects as a kind
 * alone. Conversion between the RGB kinds copies the components unchanged and only swaps the kind.
 * The kind also decides whether components may be read: system colours must be converted first,
 * and pattern colours cannot be. Constructed and converted colours are autoreleased, whereas the
 * fixed colours and the colour spaces are made once on first use and kept.
 */
#include "platform/cocoa/ns_color.h"

#include <algorithm>

#include "platform/cocoa/appkit_internal.h"
#include "platform/cocoa/ns_view.h"

const CFStringRef NSCalibratedRGBColorSpace = CFSTR("NSCalibratedRGBColorSpace");
const CFStringRef NSDeviceRGBColorSpace = CFSTR("NSDeviceRGBColorSpace");
const CFStringRef NSNamedColorSpace = CFSTR("NSNamedColorSpace");
const CFStringRef NSPatternColorSpace = CFSTR("NSPatternColorSpace");

namespace {

using namespace StandIn::Cocoa::Detail;

enum class Kind
{
    Calibrated,
    Device,
    System,
    Pattern,
};

class ColorState final : public StandIn::ObjC::HiddenState
{
public:
    // Only patterns have an image; for the other kinds this releases nil, which does nothing.
    ~ColorState() override { objc_release(image); }

    Kind kind = Kind::Calibrated;
    // Red, green, blue, alpha, each from 0 to 1 and not premultiplied.
    CGFloat rgba[4] = {0, 0, 0, 1};
    id image = nil; // retained, for a pattern
};

class ColorSpaceState final : public StandIn::ObjC::HiddenState
{
public:
    explicit ColorSpaceState(Kind kind) : kind(kind) {}
    Kind kind;
};

Class ColorClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSColor", objc_getClass("NSObject"));
    return cls;
}

Class ColorSpaceClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSColorSpace", objc_getClass("NSObject"));
    return cls;
}

ColorState* ColorOf(id color)
{
    return StateOf<ColorState>(color);
}

// Returns a reference the caller owns: the factory methods autorelease it, the fixed colours keep
// it. Components outside 0 to 1 are clamped, so a red of 1.5 is stored as 1.
id MakeColor(Kind kind, CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
    id color = class_createInstance(ColorClass(), 0);
    auto* state = new ColorState;
    state->kind = kind;
    state->rgba[0] = std::clamp<CGFloat>(r, 0, 1);
    state->rgba[1] = std::clamp<CGFloat>(g, 0, 1);
    state->rgba[2] = std::clamp<CGFloat>(b, 0, 1);
    state->rgba[3] = std::clamp<CGFloat>(a, 0, 1);
    StandIn::ObjC::SetHiddenState(color, state);
    return color;
}

id Calibrated(id, SEL, CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
    return objc_autorelease(MakeColor(Kind::Calibrated, r, g, b, a));
}

id Device(id, SEL, CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
    return objc_autorelease(MakeColor(Kind::Device, r, g, b, a));
}

id Pattern(id, SEL, id image)
{
    if (!image)
        return nil;
    // Mid grey stands in as the fill when the image's top-left pixel cannot be read.
    id color = MakeColor(Kind::Pattern, 0.5, 0.5, 0.5, 1);
    ColorState* state = ColorOf(color);
    state->image = objc_retain(image);
    CGFloat rgba[4];
    // Read once, here: later changes to the image do not alter the colour that Set fills with.
    if (ImageTopLeftPixel(image, rgba))
        std::copy(rgba, rgba + 4, state->rgba);
    return objc_autorelease(color);
}

template <int R, int G, int B, int A = 255>
id System(id, SEL)
{
    // One object for each set of template arguments, so textBackgroundColor and
    // controlBackgroundColor return the same one. The static holds the reference, so callers get
    // it without autorelease.
    static const id color = MakeColor(Kind::System, R / 255.0, G / 255.0, B / 255.0, A / 255.0);
    return color;
}

// Like System but calibrated, so the components can be read without converting first.
template <int R, int G, int B, int A = 255>
id Plain(id, SEL)
{
    static const id color = MakeColor(Kind::Calibrated, R / 255.0, G / 255.0, B / 255.0, A / 255.0);
    return color;
}

// Returns the receiver itself when it already has the wanted kind, otherwise a new autoreleased
// colour. Callers ask only for the calibrated or device kind, so a system colour always takes the
// second way and becomes readable.
id ConvertTo(id self, Kind kind)
{
    const ColorState* state = ColorOf(self);
    if (!state || state->kind == Kind::Pattern)
        return nil;
    if (state->kind == kind)
        return self;
    return objc_autorelease(MakeColor(kind, state->rgba[0], state->rgba[1], state->rgba[2], state->rgba[3]));
}

id UsingColorSpaceName(id self, SEL, id name)
{
    // Compared by content, so any string object with the same text works, not just the exported
    // constants.
    const std::string text = TextOf(name);
    if (text == "NSCalibratedRGBColorSpace")
        return ConvertTo(self, Kind::Calibrated);
    if (text == "NSDeviceRGBColorSpace")
        return ConvertTo(self, Kind::Device);
    return nil;
}

id UsingColorSpace(id self, SEL, id space)
{
    // An object that is not a colour space has no such state and gives nil.
    const auto* state = StateOf<ColorSpaceState>(space);
    return state ? ConvertTo(self, state->kind) : nil;
}

id ColorSpaceName(id self, SEL)
{
    switch (ColorOf(self)->kind)
    {
    case Kind::Calibrated: return AsId(NSCalibratedRGBColorSpace);
    case Kind::Device: return AsId(NSDeviceRGBColorSpace);
    case Kind::System: return AsId(NSNamedColorSpace);
    case Kind::Pattern: return AsId(NSPatternColorSpace);
    }
    return nil;
}

// The gate for all component reads. System colours raise even though they store components, so
// callers have to convert them first.
const ColorState& RGBOf(id self, SEL selector)
{
    const ColorState* state = ColorOf(self);
    if (state->kind != Kind::Calibrated && state->kind != Kind::Device)
        Raise("NSInvalidArgumentException", "the colour has no RGB components", self, selector);
    return *state;
}

template <int Index>
CGFloat Component(id self, SEL selector)
{
    return RGBOf(self, selector).rgba[Index];
}

void GetRGBA(id self, SEL selector, CGFloat* r, CGFloat* g, CGFloat* b, CGFloat* a)
{
    const ColorState& state = RGBOf(self, selector);
    // A null output pointer is skipped, so callers can ask for just some of the components.
    CGFloat* out[] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = state.rgba[i];
}

// Works for every kind without conversion, as it reads the stored components directly. It serves
// both set and setFill, and leaves the stroke colour alone.
void Set(id self, SEL)
{
    const ColorState* state = ColorOf(self);
    CGContextRef context = objc_msgSend<CGContextRef>(CurrentGraphicsContext(), Sel("CGContext"));
    CGContextSetRGBFillColor(context, state->rgba[0], state->rgba[1], state->rgba[2], state->rgba[3]);
}

template <Kind K>
id Space(id, SEL)
{
    // One object per kind, so deviceRGBColorSpace and sRGBColorSpace return the same object.
    static const id space = [] {
        id made = class_createInstance(ColorSpaceClass(), 0);
        StandIn::ObjC::SetHiddenState(made, new ColorSpaceState(K));
        return made;
    }();
    return space;
}

const InstallAtLoad g_install([] {
    Class color = ColorClass();
    AddClassMethod(color, "colorWithCalibratedRed:green:blue:alpha:", Calibrated, "@@:dddd");
    AddClassMethod(color, "colorWithDeviceRed:green:blue:alpha:", Device, "@@:dddd");
    AddClassMethod(color, "colorWithSRGBRed:green:blue:alpha:", Device, "@@:dddd");
    AddClassMethod(color, "colorWithPatternImage:", Pattern, "@@:@");
    AddClassMethod(color, "textColor", System<0, 0, 0>, "@@:");
    AddClassMethod(color, "textBackgroundColor", System<255, 255, 255>, "@@:");
    // Splits the packed 0xRRGGBB constant into template arguments: 0xECECEC gives 236 three times.
    AddClassMethod(color, "windowBackgroundColor",
                   System<(kStandInWindowColor >> 16) & 0xFF, (kStandInWindowColor >> 8) & 0xFF,
                          kStandInWindowColor & 0xFF>,
                   "@@:");
    AddClassMethod(color, "controlBackgroundColor", System<255, 255, 255>, "@@:");
    AddClassMethod(color, "blackColor", Plain<0, 0, 0>, "@@:");
    AddClassMethod(color, "whiteColor", Plain<255, 255, 255>, "@@:");
    AddClassMethod(color, "clearColor", Plain<0, 0, 0, 0>, "@@:");
    AddMethod(color, "colorUsingColorSpaceName:", UsingColorSpaceName, "@@:@");
    AddMethod(color, "colorUsingColorSpace:", UsingColorSpace, "@@:@");
    AddMethod(color, "colorSpaceName", ColorSpaceName, "@@:");
    AddMethod(color, "redComponent", Component<0>, "d@:");
    AddMethod(color, "greenComponent", Component<1>, "d@:");
    AddMethod(color, "blueComponent", Component<2>, "d@:");
    AddMethod(color, "alphaComponent", Component<3>, "d@:");
    AddMethod(color, "getRed:green:blue:alpha:", GetRGBA, "v@:^d^d^d^d");
    AddMethod(color, "set", Set, "v@:");
    AddMethod(color, "setFill", Set, "v@:");

    Class space = ColorSpaceClass();
    AddClassMethod(space, "genericRGBColorSpace", Space<Kind::Calibrated>, "@@:");
    AddClassMethod(space, "deviceRGBColorSpace", Space<Kind::Device>, "@@:");
    AddClassMethod(space, "sRGBColorSpace", Space<Kind::Device>, "@@:");
});

} // namespace
