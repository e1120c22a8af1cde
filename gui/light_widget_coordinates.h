// Where a light widget is on the screen and which part of it its containers
// leave visible. The tooltip and the skin widgets use these.
#pragma once

#include "core/geometry.h"

namespace Orrin::GUI {

class ILightWidget;

// The widget's top-left corner in screen coordinates; (0, 0) when no native
// widget hosts its tree.
Core::C2DPoint GetScreenPosition(const ILightWidget& widget);
// A point in the widget's coordinates to the screen's, in place; unchanged
// when no native widget hosts the tree.
void ConvertToScreen(const ILightWidget& widget, Core::C2DPoint& point);
// The widget's rectangle clipped by every container up the tree, in the
// coordinates the top light widget is placed in; empty when the widget or a
// container is hidden.
Core::C2DRectangle GetVisibleRectangle(const ILightWidget& widget);

} // namespace Orrin::GUI
