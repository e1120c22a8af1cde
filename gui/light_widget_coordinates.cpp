#include "gui/light_widget_coordinates.h"

#include "gui/light_widget.h"
#include "gui/macos/widget_coordinates.h"

namespace Orrin::GUI {

// A light widget's position is relative to its container only: the point
// goes through the positions of every container up to the hosting native
// widget (the native position) before that widget's view converts it.
void ConvertToScreen(const ILightWidget& widget, Core::C2DPoint& point)
{
    IWidget* native = const_cast<ILightWidget&>(widget).GetParentWidget();
    if (!native)
        return;
    point += widget.GetNativePosition();
    ConvertWidgetToScreen(native, point);
}

Core::C2DPoint GetScreenPosition(const ILightWidget& widget)
{
    Core::C2DPoint point;
    ConvertToScreen(widget, point);
    return point;
}

Core::C2DRectangle GetVisibleRectangle(const ILightWidget& widget)
{
    if (!widget.IsVisible())
        return Core::C2DRectangle();
    Core::C2DRectangle visible(widget.GetPosition(), widget.GetSize());
    for (const ILightWidget* container = widget.GetContainer(); container; container = container->GetContainer()) {
        if (!container->IsVisible())
            return Core::C2DRectangle();
        const Core::C2DPoint position = container->GetPosition();
        visible.Offset(position);
        visible = visible.Intersect(Core::C2DRectangle(position, container->GetSize()));
    }
    return visible;
}

} // namespace Orrin::GUI
