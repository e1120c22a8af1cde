/*
 * One recursive walk, Search, serves the four point lookups, and each lookup passes it a lambda
 * that decides whether a widget answers for itself. The walk shifts the point into a child's
 * coordinates as it goes down and stops at the first widget that answers. The drag and drop
 * lookups also carry the source or target out through a variable their lambda captures.
 * HasMouseSensitiveLightWidget walks a tree the same way but without a point.
 */
#include "gui/light_widget_lookup.h"

#include <memory>

namespace Orrin::GUI {

namespace {

// `answers` is asked for a widget with the point in its coordinates.
template <typename Answers>
ILightWidget* Search(ILightWidget* widget, const Core::C2DPoint& point, Answers& answers)
{
    // The root's own rectangle is not tested here, only its shown state; bounds are checked by the
    // parent's loop before it descends.
    if (!widget || !widget->IsShown())
        return nullptr;
    std::unique_ptr<Containers::I2WaysIterator<ILightWidget>> children(widget->CreateChildrenIterator());
    if (children)
    {
        for (children->Last(); !children->IsEnd(); children->Previous())
        {
            ILightWidget& child = children->GetItem();
            if (!child.IsShown())
                continue;
            const Core::C2DPoint position = child.GetPosition();
            const Core::C2DSize size = child.GetSize();
            // For a child at x = 10 with width 20, both x = 10 and x = 30 miss.
            if (point.x <= position.x || point.y <= position.y || point.x >= position.x + size.width ||
                point.y >= position.y + size.height)
                continue;
            // A point (15, 12) over a child at (10, 10) goes down as (5, 2). A child that finds
            // nothing does not end the search: the siblings before it, then this widget, are still
            // asked.
            if (ILightWidget* found = Search(&child, Core::C2DPoint(point.x - position.x, point.y - position.y), answers))
                return found;
        }
    }
    return answers(*widget, point) ? widget : nullptr;
}

} // namespace

ILightWidget* FindLightMouseTarget(ILightWidget* root, const Core::C2DPoint& point)
{
    auto answers = [](ILightWidget& widget, const Core::C2DPoint& local) {
        return widget.IsEnabled() && widget.IsMouseSensitive() && widget.HitTest(local);
    };
    return Search(root, point, answers);
}

ILightWidget* FindLightFocusTarget(ILightWidget* root, const Core::C2DPoint& point)
{
    auto answers = [](ILightWidget& widget, const Core::C2DPoint& local) {
        return widget.IsEnabled() && widget.IsMouseSensitive() && widget.AcceptsFocus() && widget.HitTest(local);
    };
    return Search(root, point, answers);
}

std::pair<ILightWidget*, IDragDropSource*> FindLightDragSource(ILightWidget* root, const Core::C2DPoint& point)
{
    IDragDropSource* source = nullptr;
    auto answers = [&source](ILightWidget& widget, const Core::C2DPoint& local) {
        // Overwritten for each widget asked. Search stops at the first non-null value, so what is
        // left belongs to the widget it returns.
        source = widget.IsEnabled() ? widget.GetDragSourceAt(local) : nullptr;
        return source != nullptr;
    };
    ILightWidget* widget = Search(root, point, answers);
    return {widget, widget ? source : nullptr};
}

std::pair<ILightWidget*, IDragDropTarget*> FindLightDropTarget(ILightWidget* root, const Core::C2DPoint& point)
{
    IDragDropTarget* target = nullptr;
    auto answers = [&target](ILightWidget& widget, const Core::C2DPoint& local) {
        target = widget.IsEnabled() ? widget.GetDropTargetAt(local) : nullptr;
        return target != nullptr;
    };
    ILightWidget* widget = Search(root, point, answers);
    return {widget, widget ? target : nullptr};
}

bool HasMouseSensitiveLightWidget(ILightWidget* root)
{
    if (!root || !root->IsShown())
        return false;
    // A disabled or insensitive widget does not rule out its descendants, so the walk goes on
    // below it.
    if (root->IsEnabled() && root->IsMouseSensitive())
        return true;
    std::unique_ptr<Containers::I2WaysIterator<ILightWidget>> children(root->CreateChildrenIterator());
    if (!children)
        return false;
    for (children->First(); !children->IsEnd(); children->Next())
        if (HasMouseSensitiveLightWidget(&children->GetItem()))
            return true;
    return false;
}

Core::C2DPoint ToLightWidgetPoint(const ILightWidget& widget, const Core::C2DPoint& point)
{
    // With a native position of (30, 40), the point (35, 50) becomes (5, 10).
    const Core::C2DPoint origin = widget.GetNativePosition();
    return Core::C2DPoint(point.x - origin.x, point.y - origin.y);
}

} // namespace Orrin::GUI
