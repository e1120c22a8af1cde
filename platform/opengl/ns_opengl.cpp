/*
 * Provides the pixel format, context and view classes as C++ functions that g_install registers as
 * Objective-C methods. Formats and contexts keep their data in hidden state, views in a view
 * extension. Before a view draws, WillDraw creates its context if needed and makes it current, so
 * that OpenGL renders into the context's buffer; FlushBuffer then converts that buffer into the
 * image that OverlayImage hands out. A view retains its context, while the context points back
 * without retaining, so the link back is cleared whenever the two part. The current context is
 * kept per thread, and the recorded format attempts are shared under a mutex.
 */
#include "platform/opengl/ns_opengl.h"

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/cocoa/foundation_support.h"
#include "platform/cocoa/view_extension.h"
#include "platform/coregraphics/cg_image.h"
#include "platform/objc/hidden_state.h"
#include "platform/opengl/stand_in.h"

namespace {

using StandIn::Cocoa::Detail::AddClassMethod;
using StandIn::Cocoa::Detail::AddMethod;
using StandIn::Cocoa::Detail::InstallAtLoad;

SEL Sel(const char* name)
{
    return sel_registerName(name);
}

std::mutex g_attemptsMutex;
std::vector<StandIn::OpenGL::PixelFormatAttempt> g_attempts;

Class PixelFormatClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSOpenGLPixelFormat", objc_getClass("NSObject"));
    return cls;
}

Class ContextClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSOpenGLContext", objc_getClass("NSObject"));
    return cls;
}

Class ViewClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSOpenGLView", objc_getClass("NSView"));
    return cls;
}

// Attributes that a value follows in the list.
bool TakesValue(NSOpenGLPixelFormatAttribute attribute)
{
    // The parser relies on this to stay in step: in {12, 24, 0} the 24 is the depth's value, and
    // would be read as an attribute of its own if 12 were not listed here.
    switch (attribute)
    {
    case 7: // auxiliary buffers
    case NSOpenGLPFAColorSize:
    case NSOpenGLPFAAlphaSize:
    case NSOpenGLPFADepthSize:
    case NSOpenGLPFAStencilSize:
    case NSOpenGLPFAAccumSize:
    case NSOpenGLPFASampleBuffers:
    case NSOpenGLPFASamples:
    case 70: // renderer identifier
    case 84: // screen mask
    case NSOpenGLPFAOpenGLProfile:
        return true;
    default:
        return false;
    }
}

class PixelFormatState final : public StandIn::ObjC::HiddenState
{
public:
    std::vector<std::pair<NSOpenGLPixelFormatAttribute, GLint>> attributes;

    // Gives the first entry when an attribute was repeated, or null when absent. The pointer leads
    // into the vector, so it holds only until the list changes.
    const GLint* Find(NSOpenGLPixelFormatAttribute attribute) const
    {
        for (const auto& [a, value] : attributes)
            if (a == attribute)
                return &value;
        return nullptr;
    }
    // Rounds the request to a depth that the context is created with: 32 gives 24, 1 gives 16, and
    // 0 or no request gives no depth buffer.
    GLint DepthBits() const
    {
        const GLint* depth = Find(NSOpenGLPFADepthSize);
        return depth && *depth > 0 ? (*depth >= 24 ? 24 : 16) : 0;
    }
};

PixelFormatState* FormatOf(id format)
{
    // Null when the object's hidden state is not a pixel format's, which callers use to detect a
    // missing format.
    return dynamic_cast<PixelFormatState*>(StandIn::ObjC::GetHiddenState(format));
}

// Not retained; ContextDealloc resets it when the context dies while current on the same thread.
thread_local id t_current = nil;

class ContextState final : public StandIn::ObjC::HiddenState
{
public:
    ~ContextState() override
    {
        // This body runs before the members are destroyed, so the image is released while the
        // pixels its provider points at still exist.
        if (mesa)
            OSMesaDestroyContext(mesa);
        CGImageRelease(image);
    }

    OSMesaContext mesa = nullptr;
    // Mesa renders straight into this memory, so whenever it is reallocated or resized the context
    // has to be made current again.
    std::vector<unsigned char> buffer; // RGBA, the bottom row first
    // Both sizes stay 0 until the first FitBuffer, which tells FlushBuffer that there is nothing
    // to show.
    int width = 0;
    int height = 0;
    id view = nil; // not retained
    std::vector<uint32_t> pixels; // what was flushed: opaque ARGB, top row first
    CGImageRef image = nullptr;
};

ContextState* ContextOf(id context)
{
    return dynamic_cast<ContextState*>(StandIn::ObjC::GetHiddenState(context));
}

class OpenGLViewExtension final : public StandIn::Cocoa::ViewExtension
{
public:
    ~OpenGLViewExtension() override
    {
        // The context may outlive the view if others retain it, so its pointer back is cleared
        // before the reference is dropped.
        if (ContextState* state = ContextOf(context))
            state->view = nil;
        objc_release(context);
        objc_release(pixelFormat);
    }

    void WillDraw(id view) override;
    CGImageRef OverlayImage() override
    {
        const ContextState* state = ContextOf(context);
        return state ? state->image : nullptr;
    }

    id pixelFormat = nil; // retained
    id context = nil; // retained
    // No real size equals -1 x -1, so the next WillDraw is sure to call Reshape.
    NSSize reshapedSize = {-1, -1};
};

OpenGLViewExtension* ExtensionOf(id view)
{
    return dynamic_cast<OpenGLViewExtension*>(StandIn::Cocoa::GetViewExtension(view));
}

// The buffer's size: the view's in backing pixels.
void FitBuffer(ContextState* state)
{
    int width = 1;
    int height = 1;
    if (state->view)
    {
        const NSRect bounds = objc_msgSend<NSRect>(state->view, Sel("bounds"));
        const CGFloat scale = StandIn::Cocoa::BackingScaleOfView(state->view);
        // Bounds of 100.5 x 50 at a scale of 2 give 201 x 100 pixels, a buffer of 80400 bytes. An
        // empty view still gets one pixel, since Mesa accepts no empty buffer.
        width = std::max(1, static_cast<int>(std::lround(bounds.size.width * scale)));
        height = std::max(1, static_cast<int>(std::lround(bounds.size.height * scale)));
    }
    // An unchanged size keeps the rendered content; a new one starts again from zeros.
    if (width == state->width && height == state->height)
        return;
    state->width = width;
    state->height = height;
    state->buffer.assign(static_cast<size_t>(width) * height * 4, 0);
}

void MakeCurrent(id self, ContextState* state)
{
    // Must come first: Mesa is given the buffer's address and size and keeps using them. The
    // thread's current context changes only if Mesa accepts.
    FitBuffer(state);
    if (OSMesaMakeCurrent(state->mesa, state->buffer.data(), GL_UNSIGNED_BYTE, state->width, state->height))
        t_current = self;
}

// Pixel formats.

id FormatAlloc(id self, SEL)
{
    // As a class method's receiver, self is the class, so a subclass gets an instance of its own
    // kind. The state is attached here because the initializer already fills it.
    id format = class_createInstance(reinterpret_cast<Class>(self), 0);
    StandIn::ObjC::SetHiddenState(format, new PixelFormatState);
    return format;
}

id FormatInitWithAttributes(id self, SEL, const NSOpenGLPixelFormatAttribute* attributes)
{
    StandIn::OpenGL::PixelFormatAttempt attempt;
    PixelFormatState* state = FormatOf(self);
    bool refused = false;
    // A list without its ending 0 stops at a sane length.
    for (size_t i = 0; attributes && attributes[i] != 0 && i < 256; ++i)
    {
        const NSOpenGLPixelFormatAttribute attribute = attributes[i];
        attempt.attributes.push_back(attribute);
        GLint value = 1;
        if (TakesValue(attribute))
        {
            // Consumes the value together with its attribute, so a 0 in this place is a value and
            // does not end the list. {12, 24, 5, 0} is recorded as 12, 24, 5 and stored as the
            // pairs (12, 24) and (5, 1).
            value = static_cast<GLint>(attributes[++i]);
            attempt.attributes.push_back(attributes[i]);
        }
        // Naming the attribute is enough, whatever its value. Parsing goes on so that the recorded
        // attempt holds the rest of the list too.
        if (attribute == NSOpenGLPFASampleBuffers || attribute == NSOpenGLPFASamples)
            refused = true;
        state->attributes.emplace_back(attribute, value);
    }
    attempt.accepted = !refused;
    {
        std::lock_guard<std::mutex> lock(g_attemptsMutex);
        g_attempts.push_back(attempt);
    }
    if (refused)
    {
        // An initializer that answers nil must give up the reference that alloc handed it, as the
        // caller has no object left to release.
        objc_release(self);
        return nil;
    }
    return self;
}

void FormatGetValues(id self, SEL, GLint* values, NSOpenGLPixelFormatAttribute attribute, GLint)
{
    const PixelFormatState* state = FormatOf(self);
    if (!values || !state)
        return;
    // Reports the depth actually provided, not the one asked for: a request for 32 answers 24.
    // Other attributes echo the value stored at initialization.
    if (attribute == NSOpenGLPFADepthSize)
        *values = state->DepthBits();
    else if (attribute == NSOpenGLPFASampleBuffers || attribute == NSOpenGLPFASamples)
        *values = 0;
    else if (const GLint* value = state->Find(attribute))
        *values = *value;
    else
        *values = 0;
}

// Contexts.

id ContextAlloc(id self, SEL)
{
    id context = class_createInstance(reinterpret_cast<Class>(self), 0);
    StandIn::ObjC::SetHiddenState(context, new ContextState);
    return context;
}

id ContextInitWithFormat(id self, SEL, id format, id)
{
    const PixelFormatState* formatState = FormatOf(format);
    ContextState* state = ContextOf(self);
    // Without a valid format mesa stays null, and the check below turns that into a nil result.
    // Stencil and accumulation buffers are requested with 0 bits, whatever the format lists.
    if (formatState)
        state->mesa = OSMesaCreateContextExt(OSMESA_RGBA, formatState->DepthBits(), 0, 0, nullptr);
    if (!state->mesa)
    {
        objc_release(self);
        return nil;
    }
    return self;
}

void ContextDealloc(id self, SEL selector)
{
    if (t_current == self)
    {
        // Mesa is detached before the object goes, so that this thread is not left bound to a
        // context and buffer about to be destroyed.
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        t_current = nil;
    }
    objc_super super{self, objc_getClass("NSObject")};
    objc_msgSendSuper<void>(&super, selector);
}

id ContextView(id self, SEL)
{
    return ContextOf(self)->view;
}

void ContextSetView(id self, SEL, id view)
{
    ContextOf(self)->view = view;
}

void ContextMakeCurrent(id self, SEL)
{
    MakeCurrent(self, ContextOf(self));
}

void ContextUpdate(id self, SEL)
{
    ContextState* state = ContextOf(self);
    const int width = state->width;
    const int height = state->height;
    FitBuffer(state);
    // FitBuffer may have moved the memory Mesa is drawing into, so a current context is bound
    // again with the new address and size. One that is not current picks them up in its next
    // MakeCurrent.
    if (t_current == self && (width != state->width || height != state->height))
        MakeCurrent(self, state);
}

void ContextClearDrawable(id self, SEL)
{
    ContextOf(self)->view = nil;
}

id CurrentContext(id, SEL)
{
    return t_current;
}

void ClearCurrentContext(id, SEL)
{
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    t_current = nil;
}

void FlushBuffer(id self, SEL)
{
    ContextState* state = ContextOf(self);
    // glFinish acts on whichever context is current, so it is called only when that is this one;
    // otherwise the buffer is copied as it stands.
    if (t_current == self)
        glFinish();
    if (state->width == 0 || state->height == 0)
        return;
    const size_t count = static_cast<size_t>(state->width) * state->height;
    if (state->pixels.size() != count || !state->image)
    {
        // The image reads the pixels in place, so the old one is released before assign can move
        // them. Later flushes that keep the image only overwrite the pixels.
        CGImageRelease(state->image);
        state->pixels.assign(count, 0);
        // With no release callback the vector stays the owner of the memory. The image retains the
        // provider and the colour space, so the local references can be dropped below.
        CGDataProviderRef provider =
            CGDataProviderCreateWithData(nullptr, state->pixels.data(), count * 4, nullptr);
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        state->image = CGImageCreate(static_cast<size_t>(state->width), static_cast<size_t>(state->height), 8, 32,
                                     static_cast<size_t>(state->width) * 4, space,
                                     kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little, provider, nullptr,
                                     false, kCGRenderingIntentDefault);
        CGColorSpaceRelease(space);
        CGDataProviderRelease(provider);
    }
    for (int y = 0; y < state->height; ++y)
    {
        // Turns the rows over: with a height of 3, target row 0 reads source row 2. The bytes
        // 0x11, 0x22, 0x33 and any alpha become 0xFF112233.
        const unsigned char* source = state->buffer.data() + static_cast<size_t>(state->height - 1 - y) * state->width * 4;
        uint32_t* target = state->pixels.data() + static_cast<size_t>(y) * state->width;
        for (int x = 0; x < state->width; ++x, source += 4)
            target[x] = 0xFF000000u | (uint32_t{source[0]} << 16) | (uint32_t{source[1]} << 8) | source[2];
    }
    if (state->view)
        StandIn::Cocoa::PresentViewOverlay(state->view);
}

// Views.

id DefaultPixelFormat(id, SEL)
{
    const NSOpenGLPixelFormatAttribute attributes[] = {NSOpenGLPFADepthSize, 24, 0};
    id format = objc_msgSend<id>(reinterpret_cast<id>(PixelFormatClass()), Sel("alloc"));
    return objc_autorelease(objc_msgSend<id>(format, Sel("initWithAttributes:"), attributes));
}

id ViewInitWithFramePixelFormat(id self, SEL, NSRect frame, id format)
{
    // NSView's own initialization: a subclass may override -initWithFrame:
    // to come here.
    objc_super super{self, objc_getClass("NSView")};
    self = objc_msgSendSuper<id>(&super, Sel("initWithFrame:"), frame);
    // Attached only after NSView's initialization. The extension takes its own reference to the
    // format, which its destructor gives back.
    auto* extension = new OpenGLViewExtension;
    extension->pixelFormat = objc_retain(format);
    StandIn::Cocoa::SetViewExtension(self, extension);
    return self;
}

id ViewInitWithFrame(id self, SEL, NSRect frame)
{
    // Calls the function directly, so a subclass's override of -initWithFrame:pixelFormat: is not
    // entered from here.
    return ViewInitWithFramePixelFormat(self, nullptr, frame,
                                        DefaultPixelFormat(reinterpret_cast<id>(ViewClass()), nullptr));
}

id ViewPixelFormat(id self, SEL)
{
    OpenGLViewExtension* extension = ExtensionOf(self);
    return extension ? extension->pixelFormat : nil;
}

void ViewSetPixelFormat(id self, SEL, id format)
{
    if (OpenGLViewExtension* extension = ExtensionOf(self))
    {
        // Retaining first keeps the format alive when the same object is set again.
        objc_retain(format);
        objc_release(extension->pixelFormat);
        extension->pixelFormat = format;
    }
}

void ViewSetContext(id self, SEL, id context)
{
    OpenGLViewExtension* extension = ExtensionOf(self);
    if (!extension || extension->context == context)
        return;
    // The old context forgets the view before its reference is dropped, as that release may
    // destroy it. The size is reset at the end so that the new context gets its own reshape before
    // the next drawing.
    if (ContextState* old = ContextOf(extension->context))
        old->view = nil;
    objc_retain(context);
    objc_release(extension->context);
    extension->context = context;
    if (ContextState* state = ContextOf(context))
        state->view = self;
    extension->reshapedSize = NSSize{-1, -1};
}

id ViewContext(id self, SEL)
{
    OpenGLViewExtension* extension = ExtensionOf(self);
    if (!extension)
        return nil;
    // Made on first use. ViewSetContext takes its own reference, so the one from alloc is
    // released. If creation fails, nil is returned and the next call tries again.
    if (!extension->context && extension->pixelFormat)
    {
        id context = objc_msgSend<id>(reinterpret_cast<id>(ContextClass()), Sel("alloc"));
        context = objc_msgSend<id>(context, Sel("initWithFormat:shareContext:"), extension->pixelFormat, nil);
        ViewSetContext(self, nullptr, context);
        objc_release(context);
    }
    return extension->context;
}

void ViewClearContext(id self, SEL)
{
    ViewSetContext(self, nullptr, nil);
}

void ViewUpdate(id self, SEL)
{
    OpenGLViewExtension* extension = ExtensionOf(self);
    objc_msgSend<void>(extension ? extension->context : nil, Sel("update"));
}

// An empty body for messages that subclasses override, so that Reshape can send -reshape to a view
// that does not.
void Nothing(id, SEL)
{
}

void Reshape(id view, OpenGLViewExtension* extension)
{
    id context = ViewContext(view, nullptr);
    if (!context)
        return;
    // Set after ViewContext, which resets it when it creates a context, and before the messages,
    // so that a drawing they set off finds the size already handled. The context is made current
    // first because an overriding -reshape may issue OpenGL calls.
    extension->reshapedSize = objc_msgSend<NSRect>(view, Sel("bounds")).size;
    objc_msgSend<void>(context, Sel("makeCurrentContext"));
    objc_msgSend<void>(view, Sel("update"));
    objc_msgSend<void>(view, Sel("reshape"));
}

void OpenGLViewExtension::WillDraw(id view)
{
    id current = ViewContext(view, nullptr);
    if (!current)
        return;
    // The messages below can run code that drops the last outside reference to the view, and this
    // extension would go with it.
    objc_retain(view);
    const NSSize size = objc_msgSend<NSRect>(view, Sel("bounds")).size;
    if (size.width != reshapedSize.width || size.height != reshapedSize.height)
        Reshape(view, this);
    // A -reshape override may have replaced the extension or the context, or made another context
    // current, so ownership is checked before the member is read again and made current.
    if (ExtensionOf(view) == this && context)
        objc_msgSend<void>(context, Sel("makeCurrentContext"));
    objc_release(view);
}

void ViewSetFrame(id self, SEL selector, NSRect frame)
{
    // Read before NSView changes the frame. Moving a 100 x 50 view without resizing it causes no
    // reshape, and a view without a context waits for its first WillDraw.
    const NSSize old = objc_msgSend<NSRect>(self, Sel("frame")).size;
    objc_super super{self, objc_getClass("NSView")};
    objc_msgSendSuper<void>(&super, selector, frame);
    OpenGLViewExtension* extension = ExtensionOf(self);
    if (extension && extension->context && (old.width != frame.size.width || old.height != frame.size.height))
        Reshape(self, extension);
}

// Runs during static initialization. Each type string has to agree with its function's signature:
// r^I, for example, is a pointer to constant unsigned integers.
const InstallAtLoad g_install([] {
    Class format = PixelFormatClass();
    AddClassMethod(format, "alloc", FormatAlloc, "@@:");
    AddMethod(format, "initWithAttributes:", FormatInitWithAttributes, "@@:r^I");
    AddMethod(format, "getValues:forAttribute:forVirtualScreen:", FormatGetValues, "v@:^iIi");

    Class context = ContextClass();
    AddClassMethod(context, "alloc", ContextAlloc, "@@:");
    AddClassMethod(context, "currentContext", CurrentContext, "@@:");
    AddClassMethod(context, "clearCurrentContext", ClearCurrentContext, "v@:");
    AddMethod(context, "initWithFormat:shareContext:", ContextInitWithFormat, "@@:@@");
    AddMethod(context, "dealloc", ContextDealloc, "v@:");
    AddMethod(context, "view", ContextView, "@@:");
    AddMethod(context, "setView:", ContextSetView, "v@:@");
    AddMethod(context, "makeCurrentContext", ContextMakeCurrent, "v@:");
    AddMethod(context, "update", ContextUpdate, "v@:");
    AddMethod(context, "clearDrawable", ContextClearDrawable, "v@:");
    AddMethod(context, "flushBuffer", FlushBuffer, "v@:");

    Class view = ViewClass();
    AddClassMethod(view, "defaultPixelFormat", DefaultPixelFormat, "@@:");
    AddMethod(view, "initWithFrame:pixelFormat:", ViewInitWithFramePixelFormat,
              "@@:{CGRect={CGPoint=dd}{CGSize=dd}}@");
    AddMethod(view, "initWithFrame:", ViewInitWithFrame, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(view, "pixelFormat", ViewPixelFormat, "@@:");
    AddMethod(view, "setPixelFormat:", ViewSetPixelFormat, "v@:@");
    AddMethod(view, "openGLContext", ViewContext, "@@:");
    AddMethod(view, "setOpenGLContext:", ViewSetContext, "v@:@");
    AddMethod(view, "clearGLContext", ViewClearContext, "v@:");
    AddMethod(view, "update", ViewUpdate, "v@:");
    AddMethod(view, "reshape", Nothing, "v@:");
    AddMethod(view, "prepareOpenGL", Nothing, "v@:");
    AddMethod(view, "setFrame:", ViewSetFrame, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
});

} // namespace

namespace StandIn::OpenGL {

std::vector<PixelFormatAttempt> GetPixelFormatAttempts()
{
    std::lock_guard<std::mutex> lock(g_attemptsMutex);
    // The copy is made while the lock is still held, so callers can read it while other threads
    // add attempts.
    return g_attempts;
}

void ResetPixelFormatAttempts()
{
    std::lock_guard<std::mutex> lock(g_attemptsMutex);
    g_attempts.clear();
}

} // namespace StandIn::OpenGL
