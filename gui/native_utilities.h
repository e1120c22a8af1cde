// The native utilities other subsystems call with a bare view or window.
// When the view or window belongs to a framework object, that object's own
// operation is used rather than the primitive, so that its stored state
// stays in step; other views and windows get the primitive.
#pragma once

#include "core/geometry.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {

class IWidget;
class IWindow;

// The widget's size, or the rounded frame size.
Core::C2DSize GetViewSize(id view);
void SetViewSize(id view, const Core::C2DSize& size);
Core::C2DPoint GetViewPosition(id view);
bool IsViewShown(id view);
// Moves the view under the parent, keeping its position.
void SetViewParent(id view, id parent);
bool IsWindowOpaque(id window);
void SetWindowOpacity(id window, float alpha);

// Null for null.
id GetNativeHandle(const IWidget* widget);
id GetNativeHandle(const IWindow* window);
double GetDefaultScaleFactor();
id GetNullNativeHandle();

} // namespace Orrin::GUI

namespace Orrin::GUI::Private {

// An autorelease pool kept in the caller's slot around a block of Cocoa
// calls; popping an empty slot does nothing, and empties it.
void PushAutoreleasePool(void** slot);
void PopAutoreleasePool(void** slot);
// Releases the held object, if any, and empties the holder.
void ReleaseHeldObjCObject(id* holder);

} // namespace Orrin::GUI::Private
