// The light widget that shows an application's custom widget: it draws
// through the widget's view, offers every mouse and key event to the
// widget's handlers before the usual handling, and lets the widget ask for
// redraws and a new size. It owns the widget. CLinkGuiConnect and
// CPreProGuiConnect are the connections of the link step and the
// declaration pass; CCustomWidgetConnect is one wrapper's link command.
#pragma once

#include <memory>

#include "actions/gui/custom_widget.h"
#include "core/command.h"
#include "core/events/notify.h"
#include "datamodel/wrappers/connect_command.h"
#include "graphics/2d_graphics_base.h"
#include "gui/keyboard_target.h"
#include "gui/light_widget.h"
#include "gui/mouse_target.h"
#include "skin/link_app_model.h"

namespace Orrin::AppEngine {

class CSkinModelFactory;

class CCustomWidgetGraphics : public Graphics::C2DGraphicsBase
{
public:
    explicit CCustomWidgetGraphics(ICustomWidget* widget) : m_widget(widget) {}

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool IsTransparent() override;
    // The view hears every size; the size-changed event only a change.
    void SetSize(const Core::C2DSize& size) override;

private:
    ICustomWidgetView* GetView() const { return m_widget ? m_widget->GetView() : nullptr; }

    ICustomWidget* m_widget;
};

class CCustomWidgetMouseHandler : public GUI::CMouseTarget
{
public:
    CCustomWidgetMouseHandler(ICustomWidget* widget, GUI::IMouseTarget* usual)
        : GUI::CMouseTarget(usual), m_widget(widget)
    {
    }

    void OnLeftButtonDown(const GUI::IMouseEvent& e) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& e) override;
    void OnLeftClick(const GUI::IMouseEvent& e) override;
    bool OnLeftDoubleClick(const GUI::IMouseEvent& e) override;
    void OnRightButtonDown(const GUI::IMouseEvent& e) override;
    void OnRightButtonUp(const GUI::IMouseEvent& e) override;
    void OnRightClick(const GUI::IMouseEvent& e) override;
    void OnRightDoubleClick(const GUI::IMouseEvent& e) override;
    void OnMouseEnter(const GUI::IMouseEvent& e) override;
    void OnMouseMove(const GUI::IMouseEvent& e) override;
    void OnMouseOver(const GUI::IMouseEvent& e) override;
    void OnMouseLeave(const GUI::IMouseEvent& e) override;
    bool OnMouseDrag(const GUI::IMouseEvent& e) override;
    void OnMouseWheel(const GUI::IMouseWheelEvent& e) override;

private:
    ICustomWidgetMouse* GetMouse() const { return m_widget ? m_widget->GetMouse() : nullptr; }

    ICustomWidget* m_widget;
};

class CCustomWidgetKeyboardHandler : public GUI::CKeyboardTarget
{
public:
    CCustomWidgetKeyboardHandler(ICustomWidget* widget, GUI::IKeyboardTarget* usual)
        : GUI::CKeyboardTarget(usual), m_widget(widget)
    {
    }

    void OnKeyDown(const GUI::IKeyEvent& e) override;
    void OnKeyUp(const GUI::IKeyEvent& e) override;
    bool WantsKey(const GUI::IKeyEvent& e) override;
    void OnFocusGained(const GUI::IEvent& e) override;
    void OnFocusLost(const GUI::IEvent& e) override;

private:
    ICustomWidgetKeyboard* GetKeyboard() const { return m_widget ? m_widget->GetKeyboard() : nullptr; }

    ICustomWidget* m_widget;
};

class CCustomWidgetWrapper : public GUI::CLightWidget, public IAppGuiNotifier, public Core::IDisconnect
{
public:
    // Takes over the widget (null is allowed: nothing is drawn or hit).
    explicit CCustomWidgetWrapper(ICustomWidget* widget);
    ~CCustomWidgetWrapper() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseHandler; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_keyboardHandler; }

    void Disconnect() override;
    void Invalidate(int x, int y, int width, int height) override;
    void UpdateSize() override;

    ICustomWidget* GetCustomWidget() const { return m_widget.get(); }

private:
    std::unique_ptr<ICustomWidget> m_widget;
    CCustomWidgetGraphics m_graphics;
    CCustomWidgetMouseHandler m_mouseHandler;
    CCustomWidgetKeyboardHandler m_keyboardHandler;
};

class CLinkGuiConnect : public IAppGuiConnect
{
public:
    CLinkGuiConnect(const CLinkAppModel& model, CCustomWidgetWrapper& wrapper) : m_model(model), m_wrapper(wrapper)
    {
    }
    Runtime::IDynamicObject* FindObject(const char* identifier) override { return m_model.FindObject(identifier); }
    System::IThreadInvoker* GetThreadInvoker() override { return m_model.GetThreadInvoker(); }
    System::ITimerProvider* GetTimerProvider() override { return m_model.GetTimerProvider(); }
    IAppGuiNotifier* GetNotifier() override { return &m_wrapper; }

private:
    CLinkAppModel m_model;
    CCustomWidgetWrapper& m_wrapper;
};

class CPreProGuiConnect : public IAppGuiConnect
{
public:
    CPreProGuiConnect(CSkinModelFactory& factory, CCustomWidgetWrapper& wrapper)
        : m_model(factory), m_wrapper(wrapper)
    {
    }
    Runtime::IDynamicObject* FindObject(const char* identifier) override { return m_model.FindObject(identifier); }
    System::IThreadInvoker* GetThreadInvoker() override { return m_model.GetThreadInvoker(); }
    System::ITimerProvider* GetTimerProvider() override { return m_model.GetTimerProvider(); }
    IAppGuiNotifier* GetNotifier() override { return &m_wrapper; }

private:
    CPreProAppModel m_model;
    CCustomWidgetWrapper& m_wrapper;
};

// The link step of one wrapper: owns neither. The widget lets go of what it
// found when that goes, and connects again when it is back.
class CCustomWidgetConnect : public ILinkCommand
{
public:
    CCustomWidgetConnect(CSkinModelFactory& factory, CCustomWidgetWrapper& wrapper);
    bool Execute() override;
    const void* GetLinkTarget() const override { return &m_wrapper; }
    void Unlink() override { m_wrapper.Disconnect(); }

private:
    CLinkAppModel m_model;
    CAppObjectsDictionary* m_objects;
    // Its log is the first connection's; it may be gone by the next.
    CSkinModelFactory* m_factory;
    CCustomWidgetWrapper& m_wrapper;
};

// Connects the widget through the declaration-pass connection with no log,
// so that every identifier it looks up becomes required, then disconnects
// it. Deletes the widget.
bool DeclareCustomWidgetRequirements(CSkinModelFactory& factory, ICustomWidget* widget);

} // namespace Orrin::AppEngine
