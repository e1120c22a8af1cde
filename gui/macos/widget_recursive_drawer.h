// Draws a native widget's view and its subviews, in order, into a draw
// surface. A widget that draws itself (it has a drawer) is drawn through its
// drawer; anything else, and a translucent widget with subviews, is drawn
// from a snapshot of the view.
#pragma once

#include "core/graphics_2d.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {

class IWidget;

class CWidgetRecursiveDrawer : public Graphics::I2DDrawer
{
public:
    // The widget is not owned; it owns the drawer.
    explicit CWidgetRecursiveDrawer(IWidget* widget) : m_widget(widget) {}

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    // Opacity is the widgets' own.
    bool SetOpacity(double) override { return false; }

    // The view tree under `view`, the surface's origin at its top-left.
    static void DrawView(id view, Graphics::IDrawSurface& surface);

private:
    IWidget* m_widget;
};

} // namespace Orrin::GUI
