/*
 * Wraps a CGContext in an object and keeps one such object per thread as the current drawing
 * destination. The class methods for saving and restoring act on the current object, the instance
 * methods on self, and both reach the CGContext through ContextOf. NSRectFill asks the current
 * object for its context, so a context must have been made current on the same thread first.
 */
#include "platform/cocoa/ns_graphics_context.h"

#include "platform/cocoa/appkit_internal.h"

namespace StandIn::Cocoa::Detail {

namespace {

class GraphicsContextState final : public StandIn::ObjC::HiddenState
{
public:
    GraphicsContextState(CGContextRef context, bool flipped) : context(CGContextRetain(context)), flipped(flipped) {}
    ~GraphicsContextState() override { CGContextRelease(context); }

    CGContextRef context;
    bool flipped;
};

// Owns a reference to the object, so it must be changed only through SetCurrentGraphicsContext.
thread_local id g_current = nil;

} // namespace

Class GraphicsContextClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSGraphicsContext", objc_getClass("NSObject"));
    return cls;
}

// The caller owns the result; WithCGContext autoreleases it.
id MakeGraphicsContext(CGContextRef context, bool flipped)
{
    id object = class_createInstance(GraphicsContextClass(), 0);
    StandIn::ObjC::SetHiddenState(object, new GraphicsContextState(context, flipped));
    return object;
}

id CurrentGraphicsContext()
{
    return g_current;
}

void SetCurrentGraphicsContext(id context)
{
    if (context == g_current)
        return;
    // The new context is retained before the old one is released. Passing nil clears the current
    // context and drops the thread's reference.
    objc_retain(context);
    objc_release(g_current);
    g_current = context;
}

namespace {

CGContextRef ContextOf(id self)
{
    const auto* state = StateOf<GraphicsContextState>(self);
    return state ? state->context : nullptr;
}

id Current(id, SEL)
{
    return g_current;
}

void SetCurrent(id, SEL, id context)
{
    SetCurrentGraphicsContext(context);
}

void SaveCurrent(id, SEL)
{
    CGContextSaveGState(ContextOf(g_current));
}

void RestoreCurrent(id, SEL)
{
    CGContextRestoreGState(ContextOf(g_current));
}

id WithCGContext(id, SEL, CGContextRef context, BOOL flipped)
{
    if (!context)
        return nil;
    return objc_autorelease(MakeGraphicsContext(context, flipped));
}

CGContextRef GetCGContext(id self, SEL)
{
    return ContextOf(self);
}

BOOL IsFlipped(id self, SEL)
{
    // The flag is only recorded and reported; wrapping a context applies no transform to it.
    const auto* state = StateOf<GraphicsContextState>(self);
    return state && state->flipped;
}

void Save(id self, SEL)
{
    CGContextSaveGState(ContextOf(self));
}

void Restore(id self, SEL)
{
    CGContextRestoreGState(ContextOf(self));
}

const InstallAtLoad g_install([] {
    Class cls = GraphicsContextClass();
    AddClassMethod(cls, "currentContext", Current, "@@:");
    AddClassMethod(cls, "setCurrentContext:", SetCurrent, "v@:@");
    AddClassMethod(cls, "saveGraphicsState", SaveCurrent, "v@:");
    AddClassMethod(cls, "restoreGraphicsState", RestoreCurrent, "v@:");
    AddClassMethod(cls, "graphicsContextWithCGContext:flipped:", WithCGContext, "@@:^{CGContext=}c");
    // The graphicsPort names are aliases of the CGContext ones and differ only in encoding the
    // pointer as void.
    AddClassMethod(cls, "graphicsContextWithGraphicsPort:flipped:", WithCGContext, "@@:^vc");
    AddMethod(cls, "CGContext", GetCGContext, "^{CGContext=}@:");
    AddMethod(cls, "graphicsPort", GetCGContext, "^v@:");
    AddMethod(cls, "isFlipped", IsFlipped, "c@:");
    AddMethod(cls, "saveGraphicsState", Save, "v@:");
    AddMethod(cls, "restoreGraphicsState", Restore, "v@:");
});

} // namespace

} // namespace StandIn::Cocoa::Detail

void NSRectFill(NSRect rect)
{
    using namespace StandIn::Cocoa::Detail;
    // Without a current context the message goes to nil and yields a null CGContext.
    CGContextFillRect(objc_msgSend<CGContextRef>(CurrentGraphicsContext(), Sel("CGContext")), rect);
}
