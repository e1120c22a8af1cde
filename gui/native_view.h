// The primitives with which widgets act on their native view (an NSView,
// passed untyped). Positions are top-left, y downwards, in the superview;
// anything that is not a view is treated as null: primitives do nothing and
// getters answer zero, false or null.
#pragma once

#include "core/geometry.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {

class IWidget;

void InvalidateNativeRect(id view, const Core::C2DRectangle& rect);
void InvalidateNativeView(id view);
// The frame moves by dx and by -dy natively, whether or not the superview is
// flipped; nothing for a zero delta.
void MoveNativeView(id view, const Core::C2DVector& delta);
// Nothing for a window's content view.
void SetNativeViewPosition(id view, const Core::C2DPoint& point);
// 0,0 for a window's content view.
Core::C2DPoint GetNativeViewPosition(id view);
Core::C2DSize GetNativeViewSize(id view);
// Keeps the top-left corner; the framework subviews of a plain container
// that is not flipped keep their distance from its top edge; a window's
// content view resizes the window.
void SetNativeViewSize(id view, const Core::C2DSize& size);
void SetNativeViewHidden(id view, bool visible);
void SetNativeViewEnabled(id view, bool enabled);
// Out of its superview, or out of its window when it is the content view.
void RemoveNativeView(id view);
// Restacking does nothing for a window's content view.
void BringNativeViewToFront(id view);
void SendNativeViewToBack(id view);
void PlaceNativeViewAbove(id view, id other);
void PlaceNativeViewBelow(id view, id other);
// Null for a window's content view.
id GetNativeParentView(id view);
// Keeps the view's position; nothing when the parent already holds it.
void SetNativeParent(id view, id parent);
bool IsNativeViewShown(id view);
bool IsNativeViewOpaque(id view);
bool HasNativeFocus(id view);
void SetNativeFocus(id view);
// The point is in the view's superview.
id NativeHitTest(id view, const Core::C2DPoint& point);
// 1.0 without a window.
double GetNativeScaleFactor(id view);
// Top-left screen coordinates of the first screen to the view's and back.
Core::C2DPoint ConvertScreenToView(id view, const Core::C2DPoint& point);
Core::C2DPoint ConvertViewToScreen(id view, const Core::C2DPoint& point);
bool IsWindowContentView(id view);

// The widget a framework view belongs to (its widget variable), or the
// adapter of an adapted view; null for other views.
void AttachWidgetToView(id view, IWidget* widget);
IWidget* GetWidgetFromNativeHandle(id view);
// The name of the widget variable the view classes of the widgets add.
const char* GetWidgetVariableName();

// Casts; null when the object is not of that class.
id AsNSView(id object);
id AsNSWindow(id object);
id AsNSEvent(id object);
id AsNSFont(id object);

} // namespace Orrin::GUI
