// What native and light widgets share: focus options, the mouse over them,
// the input events they raise, drag and drop, invalidation and cursor.
#pragma once

#include <cstdint>

#include "gui/event.h"
#include "gui/object.h"

namespace Orrin::GUI {

class ICursor;
class IDragDropSource;
class IDragDropTarget;
class IWidget;

class IWidgetBase : public virtual IObject
{
public:
    // How a widget should look; mouse over takes precedence over focused.
    enum EWidgetState : int32_t
    {
        kStateDisabled = 0,
        kStateNormal = 1,
        kStateFocused = 2,
        kStateMouseOver = 3,
    };

    virtual void SetAcceptFocus(bool accept) = 0;
    virtual bool AcceptsFocus() const = 0;
    // Take the keyboard focus when the mouse enters.
    virtual void SetAutoFocus(bool autoFocus) = 0;
    virtual bool IsAutoFocus() const = 0;
    virtual bool IsMouseOver() const = 0;
    virtual bool HasMouseCapture() const = 0;
    virtual bool HitTest(const Core::C2DPoint& point) = 0;
    virtual Core::TIArgEventProvider<Core::C2DPoint>& GetPointEventProvider() = 0;
    virtual Core::IEventProvider& GetMouseOverChangedEventProvider() = 0;
    // The mouse position in widget coordinates while it moves over the widget.
    virtual Core::TIArgEventProvider<Core::C2DPoint>& GetMouseMoveEventProvider() = 0;
    // Every press and release of a mouse button.
    virtual Core::TIArgEventProvider<const IMouseEvent&>& GetMouseButtonEventProvider() = 0;
    virtual Core::TIArgEventProvider<const IMouseEvent&>& GetDoubleClickEventProvider() = 0;
    virtual Core::TIArgEventProvider<const IMouseWheelEvent&>& GetMouseWheelEventProvider() = 0;
    virtual void SetMouseSensitive(bool sensitive) = 0;
    virtual bool IsMouseSensitive() const = 0;
    // The keys the filter accepts (null: every key), made on first request.
    virtual Core::TIArgEventProvider<const IKeyEvent&>& GetKeyDownEventProvider(IKeyEventFilter* filter) = 0;
    virtual Core::TIArgEventProvider<const IKeyEvent&>& GetKeyUpEventProvider(IKeyEventFilter* filter) = 0;
    virtual bool AddDragSource(IDragDropSource* source) = 0;
    virtual bool RemoveDragSource(IDragDropSource* source) = 0;
    virtual bool AddDropTarget(IDragDropTarget* target) = 0;
    virtual bool RemoveDropTarget(IDragDropTarget* target) = 0;
    virtual void InvalidateRect(const Core::C2DRectangle& rect) = 0;
    virtual void Invalidate() = 0;
    // The widget keeps a clone in place of the previous one; null leaves none.
    virtual void SetCursor(const ICursor* cursor) = 0;
    virtual ICursor* GetCursor() const = 0;
    // The nearest native widget above.
    virtual IWidget* GetParentWidget() = 0;
    // The position in the coordinates of the native parent view.
    virtual Core::C2DPoint GetNativePosition() const = 0;
    virtual Core::IEventProvider& GetNativePositionChangedEventProvider() = 0;
};

} // namespace Orrin::GUI
