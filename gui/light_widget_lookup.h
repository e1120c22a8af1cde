// Finding the light widget under a point of a tree, from its root, for the
// routing of mouse input, focus and drag and drop. The point is in the root's
// coordinates. Children are searched from the topmost down; a child is
// entered when it is shown and the point lies strictly inside it (a point on
// its left or top edge is outside), and a widget answers for itself only when
// no child did.
#pragma once

#include <utility>

#include "gui/light_widget.h"

namespace Orrin::GUI {

// Enabled, mouse sensitive and hit.
ILightWidget* FindLightMouseTarget(ILightWidget* root, const Core::C2DPoint& point);
// As the mouse target, and accepting focus.
ILightWidget* FindLightFocusTarget(ILightWidget* root, const Core::C2DPoint& point);
// An enabled widget with a source (or target) at the point.
std::pair<ILightWidget*, IDragDropSource*> FindLightDragSource(ILightWidget* root, const Core::C2DPoint& point);
std::pair<ILightWidget*, IDragDropTarget*> FindLightDropTarget(ILightWidget* root, const Core::C2DPoint& point);
// Whether the widget is shown and it, or one of its descendants, is enabled
// and mouse sensitive.
bool HasMouseSensitiveLightWidget(ILightWidget* root);
// The point of the root's coordinates in the widget's.
Core::C2DPoint ToLightWidgetPoint(const ILightWidget& widget, const Core::C2DPoint& point);

} // namespace Orrin::GUI
