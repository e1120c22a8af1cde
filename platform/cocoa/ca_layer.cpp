/*
 * Installs the methods of a CALayer class at load time and backs each allocated layer with a
 * hidden LayerState. A setter writes twice: the typed field that its getter returns, and a text
 * copy in the property bag that LayerProperties exposes. A property that was never set therefore
 * has a default in its field but no entry in the bag.
 */
#include "platform/cocoa/ca_layer.h"

#include <cctype>
#include <cstdio>

#include "platform/cocoa/appkit_internal.h"

const CFStringRef kCAContentsFormatRGBA8Uint = CFSTR("RGBA8");

namespace StandIn::Cocoa::Detail {

namespace {

class LayerState final : public StandIn::ObjC::HiddenState
{
public:
    ~LayerState() override { objc_release(contentsFormat); }

    std::map<std::string, std::string> bag;
    bool drawsAsynchronously = false;
    bool opaque = false;
    bool masksToBounds = false;
    CGFloat contentsScale = 1;
    id contentsFormat = nil; // retained
};

Class LayerClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("CALayer", objc_getClass("NSObject"));
    return cls;
}

LayerState* LayerOf(id layer)
{
    return StateOf<LayerState>(layer);
}

} // namespace

id MakeLayer()
{
    return objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(LayerClass()), Sel("alloc")), Sel("init"));
}

std::map<std::string, std::string>* LayerProperties(id layer)
{
    // Null when the object's hidden state is not a LayerState. The returned bag is part of that
    // state, so the pointer must not outlive it.
    LayerState* state = LayerOf(layer);
    return state ? &state->bag : nullptr;
}

namespace {

id Alloc(id self, SEL)
{
    // For a class method self is the class that got the message, so a subclass gets instances of
    // its own. The state is attached before init runs, since the accessors use it without a null
    // check.
    id layer = class_createInstance(reinterpret_cast<Class>(self), 0);
    StandIn::ObjC::SetHiddenState(layer, new LayerState);
    return layer;
}

// One setter body serves every flag: the member pointer picks the field and the selector gives the
// bag's key. "setMasksToBounds:" loses "set" and the colon, and its first letter is lowered, which
// gives "masksToBounds". The key follows the setter even where the getter differs, so isOpaque's
// flag is under "opaque". A selector of another form would give a wrong key.
template <bool LayerState::*Field>
void SetFlag(id self, SEL selector, BOOL value)
{
    LayerState* state = LayerOf(self);
    state->*Field = value;
    std::string name = sel_getName(selector) + 3; // after "set"
    name.pop_back();
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    state->bag[name] = value ? "YES" : "NO";
}

template <bool LayerState::*Field>
BOOL GetFlag(id self, SEL)
{
    return LayerOf(self)->*Field;
}

void SetContentsFormat(id self, SEL, id format)
{
    LayerState* state = LayerOf(self);
    // Retained before the old one is released, so that setting the format already held cannot free
    // it in between.
    objc_retain(format);
    objc_release(state->contentsFormat);
    state->contentsFormat = format;
    state->bag["contentsFormat"] = TextOf(format);
}

id ContentsFormat(id self, SEL)
{
    return LayerOf(self)->contentsFormat;
}

void SetContentsScale(id self, SEL, CGFloat scale)
{
    LayerState* state = LayerOf(self);
    state->contentsScale = scale;
    char text[32];
    // %g drops trailing zeros: a scale of 2 is kept as "2" and 1.5 as "1.5".
    std::snprintf(text, sizeof text, "%g", scale);
    state->bag["contentsScale"] = text;
}

CGFloat ContentsScale(id self, SEL)
{
    return LayerOf(self)->contentsScale;
}

const InstallAtLoad g_install([] {
    Class layer = LayerClass();
    // The type strings give the result first, then self, the selector and the arguments: "v@:d"
    // returns nothing and takes a double. Each must match its function's signature.
    AddClassMethod(layer, "alloc", Alloc, "@@:");
    AddMethod(layer, "setDrawsAsynchronously:", SetFlag<&LayerState::drawsAsynchronously>, "v@:c");
    AddMethod(layer, "drawsAsynchronously", GetFlag<&LayerState::drawsAsynchronously>, "c@:");
    AddMethod(layer, "setOpaque:", SetFlag<&LayerState::opaque>, "v@:c");
    AddMethod(layer, "isOpaque", GetFlag<&LayerState::opaque>, "c@:");
    AddMethod(layer, "setMasksToBounds:", SetFlag<&LayerState::masksToBounds>, "v@:c");
    AddMethod(layer, "masksToBounds", GetFlag<&LayerState::masksToBounds>, "c@:");
    AddMethod(layer, "setContentsFormat:", SetContentsFormat, "v@:@");
    AddMethod(layer, "contentsFormat", ContentsFormat, "@@:");
    AddMethod(layer, "setContentsScale:", SetContentsScale, "v@:d");
    AddMethod(layer, "contentsScale", ContentsScale, "d@:");
});

} // namespace

} // namespace StandIn::Cocoa::Detail
