// The native widget whose view is an OpenGL view. The view chooses its pixel
// format when it is initialized; the widget records the renderer's vendor,
// renderer and version texts when the view is made, and paints by letting
// the subclass render into the view's own context and then flushing it, in
// place of the widget layer's cairo painting. A subclass sets up the context
// on every reshape (SetupView) and draws a frame on every paint
// (RenderView). Main thread only.
#pragma once

#include "core/text/char_string.h"
#include "gui/macos/widget.h"

namespace Orrin::GUI::OpenGL {

class COpenGLWidgetBase : public CWidget
{
public:
    COpenGLWidgetBase();
    ~COpenGLWidgetBase() override;

    // Empty until the view has been made.
    const char* GetVendor() const { return m_Vendor; }
    const char* GetRenderer() const { return m_Renderer; }
    const char* GetVersion() const { return m_Version; }

    // Makes the view's context current on the calling thread. Callers pair it
    // with ClearCurrent, so that no context stays current.
    void MakeCurrent();
    // Leaves the calling thread with no current context.
    static void ClearCurrent();

    // Viewport, projection and fixed state for the view's size, on the
    // context that is current.
    virtual void SetupView() = 0;
    // One frame into the current context.
    virtual void RenderView() = 0;

    // Makes the view inside the parent widget's view.
    bool DoCreate(IWidget* parent) override;
    // Makes the view inside the parent view at the widget's position and
    // size; true when the view exists.
    bool CreateNativeView(id parentView);
    void Destroy() override;

    Class CreateObjCClass(Class superclass, const char* className) override;
    bool OnCreate(const IWindowCreateEvent& event) override;
    void OnPaint(Private::COSXNativeDrawEvent& event) override;

private:
    // The methods of the view class.
    struct SViewMethods;

    void ForgetOwnView();

    Core::CCharString m_Vendor;
    Core::CCharString m_Version;
    Core::CCharString m_Renderer;
};

} // namespace Orrin::GUI::OpenGL
