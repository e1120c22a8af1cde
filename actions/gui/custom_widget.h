// What an application's custom widget offers the skin: a view that draws
// and answers hit tests, optional mouse and keyboard handlers that see
// events before the usual handling, and a connection to the skin model in
// the two passes of custom actions. IAppGuiConnect adds, over the model
// connection, the notifier through which the widget asks for redraws and a
// new size.
#pragma once

#include "core/files/message_log.h"
#include "datamodel/objects/app_model_connect.h"
#include "gui/event.h"
#include "platform/coregraphics/cg_context.h"

namespace Orrin::AppEngine {

class IAppGuiNotifier
{
public:
    // Redraws that rectangle of the widget.
    virtual void Invalidate(int x, int y, int width, int height) = 0;
    // Takes the view's preferred size again.
    virtual void UpdateSize() = 0;
    virtual ~IAppGuiNotifier() = default;
};

class IAppGuiConnect : public IAppModelConnect
{
public:
    virtual IAppGuiNotifier* GetNotifier() = 0;
};

class ICustomWidgetView
{
public:
    // -1: no preferred value.
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void Draw(CGContextRef context, double xScale, double yScale) = 0;
    // True when parts of the area show what lies beneath.
    virtual bool IsTransparent() = 0;
    virtual bool HitTest(int x, int y) = 0;
    virtual ~ICustomWidgetView() = default;
};

// True: the event was consumed and goes no further.
class ICustomWidgetMouse
{
public:
    virtual bool OnLeftButtonDown(const GUI::IMouseEvent& event) = 0;
    virtual bool OnLeftButtonUp(const GUI::IMouseEvent& event) = 0;
    virtual bool OnLeftClick(const GUI::IMouseEvent& event) = 0;
    virtual bool OnLeftDoubleClick(const GUI::IMouseEvent& event) = 0;
    virtual bool OnRightButtonDown(const GUI::IMouseEvent& event) = 0;
    virtual bool OnRightButtonUp(const GUI::IMouseEvent& event) = 0;
    virtual bool OnRightClick(const GUI::IMouseEvent& event) = 0;
    virtual bool OnRightDoubleClick(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseEnter(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseMove(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseOver(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseLeave(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseDrag(const GUI::IMouseEvent& event) = 0;
    virtual bool OnMouseWheel(const GUI::IMouseWheelEvent& event) = 0;
    virtual ~ICustomWidgetMouse() = default;
};

class ICustomWidgetKeyboard
{
public:
    virtual bool ClaimsKey(const GUI::IKeyEvent& event) = 0;
    virtual bool OnKeyDown(const GUI::IKeyEvent& event) = 0;
    virtual bool OnKeyUp(const GUI::IKeyEvent& event) = 0;
    virtual void OnFocusGained() = 0;
    virtual void OnFocusLost() = 0;
    virtual ~ICustomWidgetKeyboard() = default;
};

class ICustomWidget
{
public:
    // Returns the previous log.
    virtual Core::IMessageLog* SetLog(Core::IMessageLog* log) = 0;
    virtual bool Connect(IAppGuiConnect& connect) = 0;
    virtual void Disconnect() = 0;
    virtual ICustomWidgetView* GetView() = 0;
    virtual ICustomWidgetKeyboard* GetKeyboard() = 0;
    virtual ICustomWidgetMouse* GetMouse() = 0;
    virtual ~ICustomWidget() = default;
};

} // namespace Orrin::AppEngine
