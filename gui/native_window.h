// The primitives with which windows act on their native window (an
// NSWindow, passed untyped). Positions are the top-left corner in top-left
// coordinates of the first screen; anything that is not a window is treated
// as null.
#pragma once

#include <string>

#include "core/geometry.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {

class IWindow;

// Both keep the top edge.
void SetNativeWindowContentSize(id window, const Core::C2DSize& size);
void SetNativeWindowSize(id window, const Core::C2DSize& size);
void SetNativeWindowPosition(id window, const Core::C2DPoint& point);
void MoveNativeWindow(id window, const Core::C2DVector& delta);
Core::C2DPoint GetNativeWindowPosition(id window);
Core::C2DSize GetNativeWindowSize(id window);
Core::C2DSize GetNativeClientSize(id window);
Core::C2DRectangle GetNativeClientRect(id window);
void ShowNativeWindow(id window, bool visible);
void ActivateNativeWindow(id window);
// Above every normal window (level 1000), then key.
void ShowNativeWindowOnTop(id window);
void MakeNativeWindowKey(id window);
bool IsNativeWindowKey(id window);
bool IsNativeWindowVisible(id window);
void SetNativeWindowAlpha(id window, double alpha);
bool IsNativeWindowOpaque(id window);
// Windows have no enabled state of their own.
void SetNativeWindowEnabled(id window, bool enabled);
// Null gives an empty title.
void SetNativeWindowTitle(id window, const char* title);
std::string GetNativeWindowTitle(id window);
// Leaves its parent window first.
void CloseNativeWindow(id window);
id GetNativeOwningWindow(id window);
id GetKeyWindow();
// A point in the window's content area (top-left, y downwards) on screen.
Core::C2DPoint ConvertWindowToScreen(id window, const Core::C2DPoint& point);

// The window object of a framework window (its window variable); a native
// window without one is looked up in the table of adapted windows. Null for
// other windows.
void AttachWindowObject(id window, IWindow* object);
IWindow* GetWindowFromNativeHandle(id window);
// The null-window mark of framework windows that stand in for no window of
// their own; false for other windows.
bool IsNullWindow(id window);
void MarkNullWindow(id window, bool isNull);
// The names of the two variables the window classes of the framework add.
const char* GetWindowVariableName();
const char* GetNullWindowVariableName();

} // namespace Orrin::GUI
