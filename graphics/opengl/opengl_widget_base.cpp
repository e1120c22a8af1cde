#include "graphics/opengl/opengl_widget_base.h"

#include <GL/gl.h>

#include "core/system/objc_classes.h"
#include "datamodel/objects/model_work.h"
#include "gui/native_utilities.h"
#include "platform/opengl/ns_opengl.h"

namespace Orrin::GUI::OpenGL {

namespace {

constexpr const char* kMemberName = "m_COpenGLWidgetBaseMember";

SEL Sel(const char* name)
{
    return sel_registerName(name);
}

id ContextClass()
{
    return reinterpret_cast<id>(objc_getClass("NSOpenGLContext"));
}

id ContextOfView(id view)
{
    return view ? objc_msgSend<id>(view, Sel("openGLContext")) : nil;
}

// Multisampling with four samples, then two, then none.
const NSOpenGLPixelFormatAttribute kFourSamples[] = {
    NSOpenGLPFAAccelerated, NSOpenGLPFADoubleBuffer, NSOpenGLPFANoRecovery, NSOpenGLPFADepthSize, 32,
    NSOpenGLPFASampleBuffers, 1, NSOpenGLPFASamples, 4, 0};
const NSOpenGLPixelFormatAttribute kTwoSamples[] = {
    NSOpenGLPFAAccelerated, NSOpenGLPFADoubleBuffer, NSOpenGLPFANoRecovery, NSOpenGLPFADepthSize, 32,
    NSOpenGLPFASampleBuffers, 1, NSOpenGLPFASamples, 2, 0};
const NSOpenGLPixelFormatAttribute kNoSamples[] = {
    NSOpenGLPFAAccelerated, NSOpenGLPFADoubleBuffer, NSOpenGLPFADepthSize, 32, 0};

void SetFromGL(Core::CCharString& target, GLenum name)
{
    // Null without a usable context: the text stays empty.
    if (const GLubyte* text = glGetString(name))
        target = reinterpret_cast<const char*>(text);
}

} // namespace

COpenGLWidgetBase::COpenGLWidgetBase() = default;

COpenGLWidgetBase::~COpenGLWidgetBase()
{
    // The view may outlive the widget (its superview holds it): it must no
    // longer reach this object.
    ForgetOwnView();
}

void COpenGLWidgetBase::ForgetOwnView()
{
    if (id view = GetNativeHandle())
        object_setInstanceVariable(view, kMemberName, nullptr);
}

void COpenGLWidgetBase::Destroy()
{
    ForgetOwnView();
    CWidget::Destroy();
}

void COpenGLWidgetBase::MakeCurrent()
{
    if (id context = ContextOfView(GetNativeHandle()))
        objc_msgSend<void>(context, Sel("makeCurrentContext"));
}

void COpenGLWidgetBase::ClearCurrent()
{
    objc_msgSend<void>(ContextClass(), Sel("clearCurrentContext"));
}

bool COpenGLWidgetBase::DoCreate(IWidget* parent)
{
    return CreateNativeView(GUI::GetNativeHandle(parent));
}

bool COpenGLWidgetBase::CreateNativeView(id parentView)
{
    if (!CWidget::CreateNativeView(parentView, objc_getClass("NSOpenGLView"), "COpenGLWidgetBase"))
        return false;
    object_setInstanceVariable(GetNativeHandle(), kMemberName, this);
    return true;
}

bool COpenGLWidgetBase::OnCreate(const IWindowCreateEvent& event)
{
    // Without a context of its own the view has no renderer to name, and the
    // thread's current context (another view's) is left alone.
    if (ContextOfView(GetNativeHandle()))
    {
        MakeCurrent();
        SetFromGL(m_Vendor, GL_VENDOR);
        SetFromGL(m_Renderer, GL_RENDERER);
        SetFromGL(m_Version, GL_VERSION);
        ClearCurrent();
    }
    return CWidget::OnCreate(event);
}

void COpenGLWidgetBase::OnPaint(Private::COSXNativeDrawEvent&)
{
    // A script drawn here may end the item that holds this view: that waits
    // for the drawing's end.
    const DataModel::CModelDrawing drawing(GetDrawnModelKey());
    // The view system made the context current before drawRect:. The whole
    // view is rendered, whatever rectangle was asked for.
    RenderView();
    objc_msgSend<void>(ContextOfView(GetNativeHandle()), Sel("flushBuffer"));
}

struct COpenGLWidgetBase::SViewMethods
{
    static COpenGLWidgetBase* GetWidgetOfView(id view)
    {
        void* widget = nullptr;
        if (view && class_getInstanceVariable(object_getClass(view), kMemberName))
            object_getInstanceVariable(view, kMemberName, &widget);
        return static_cast<COpenGLWidgetBase*>(widget);
    }

    static id InitWithFrame(id self, SEL, NSRect frame)
    {
        id format = nil;
        for (const NSOpenGLPixelFormatAttribute* attributes : {kFourSamples, kTwoSamples, kNoSamples})
        {
            format = objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSOpenGLPixelFormat")), Sel("alloc"));
            format = objc_msgSend<id>(format, Sel("initWithAttributes:"), attributes);
            if (format)
                break;
        }
        // Without any format the view is initialized with none: what it does then
        // is the platform's.
        id view = objc_msgSend<id>(self, Sel("initWithFrame:pixelFormat:"), frame, format);
        objc_release(format);
        return view;
    }

    static void Reshape(id self, SEL selector)
    {
        COpenGLWidgetBase* widget = GetWidgetOfView(self);
        Private::COSXNativeEvent event(self, selector);
        if (!widget)
        {
            event.CallSuper(class_getSuperclass(object_getClass(self)));
            return;
        }
        widget->DefaultProc(event);
        id context = ContextOfView(self);
        if (!context)
            return;
        // The view system may send reshape while another view's context is
        // current: set up this view's own context and give the thread back what
        // it had.
        id previous = objc_msgSend<id>(ContextClass(), Sel("currentContext"));
        if (previous != context)
            objc_msgSend<void>(context, Sel("makeCurrentContext"));
        widget->SetupView();
        if (previous == context)
            return;
        if (previous)
            objc_msgSend<void>(previous, Sel("makeCurrentContext"));
        else
            COpenGLWidgetBase::ClearCurrent();
    }

};

Class COpenGLWidgetBase::CreateObjCClass(Class superclass, const char* className)
{
    Class cls = CWidget::CreateObjCClass(superclass, className);
    if (!cls)
        return nullptr;
    Private::AddObjCMethod(cls, Sel("reshape"), &SViewMethods::Reshape);
    class_addMethod(cls, Sel("initWithFrame:"), &SViewMethods::InitWithFrame,
                    "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    class_addIvar(cls, kMemberName, sizeof(void*), 3, "^v");
    return cls;
}

} // namespace Orrin::GUI::OpenGL
