// Coordinates between the screen and a native widget, and whether an object
// is in the key window.
#pragma once

#include "core/geometry.h"

namespace Orrin::GUI {

class IObject;
class IWidget;

// Top-left screen coordinates of the first screen to the widget's; the point
// stays as it is for a widget without a view.
void ConvertScreenToWidget(IWidget* widget, Core::C2DPoint& point);
void ConvertWidgetToScreen(IWidget* widget, Core::C2DPoint& point);
bool IsInKeyWindow(IObject* object);

} // namespace Orrin::GUI
