// XY_ZOOM_SELECT_PAD: a transparent pad over a graph. Dragging a rectangle
// with the left button zooms both axes so that the rectangle fills the view,
// centred, by writing four parameters (x and y zoom, x and y offset) to which
// the graph's axes are bound; the reset modifier or a right click sets them
// back to their defaults. Each zoom is one edit gesture from press to
// release. While the mouse moves the pad also reports its coordinates.
#pragma once

#include "core/command.h"
#include "datamodel/values/param_control.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/2d_rectangle_graphics.h"
#include "gui/light_widget.h"
#include "gui/modifier_key.h"
#include "widgets/gui_param_mouse_coordinates.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUIXYZoomSelectorGraphics : public Graphics::C2DGraphicsBase
{
public:
    CGUIXYZoomSelectorGraphics();
    ~CGUIXYZoomSelectorGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return true; }
    bool SetOpacity(double opacity) override { return m_selection.SetOpacity(opacity); }
    bool IsTransparent() override { return true; }

    // Redraws the old, then the new rectangle; an unchanged one nothing.
    void SetSelection(const Core::C2DRectangle& selection);
    Core::C2DRectangle GetSelection() const { return Core::C2DRectangle(m_origin, m_selection.GetSize()); }
    Graphics::C2DRectangleGraphics& GetSelectionGraphics() { return m_selection; }

private:
    class CForwarder : public Core::TIArgNotify<const Core::C2DRectangle&>
    {
    public:
        explicit CForwarder(CGUIXYZoomSelectorGraphics& owner) : m_owner(owner) {}
        void Notify(const Core::C2DRectangle& r) override { m_owner.GetInvalidateEventProvider().Notify(r); }

    private:
        CGUIXYZoomSelectorGraphics& m_owner;
    };

    Graphics::C2DRectangleGraphics m_selection;
    Core::C2DPoint m_origin;
    CForwarder m_forwarder{*this};
};

class CGUIXYZoomSelector;

class CGUIXYZoomSelectorMouseControl : public CMouseCoordinatesMouseControl
{
public:
    CGUIXYZoomSelectorMouseControl(CGUIXYZoomSelector& selector, GUI::IMouseTarget* wrapped,
                                   CGUIXYZoomSelectorGraphics& graphics, Controls::IParamControl& x,
                                   Controls::IParamControl& y);

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    bool OnMouseDrag(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;

    // GUI::kModifierAlt (initial) or GUI::kModifierCtrl.
    void SetResetModifier(int modifier) { m_resetModifier = modifier; }
    int GetResetModifier() const { return m_resetModifier; }
    bool IsDragging() const { return m_dragging; }

private:
    void BeginAll();
    void ResetAll();
    void EndAll();
    void Zoom(const Core::C2DPoint& release);

    CGUIXYZoomSelector& m_selector;
    CGUIXYZoomSelectorGraphics& m_pad;
    Core::C2DPoint m_anchor;
    bool m_dragging = false;
    int m_resetModifier = GUI::kModifierAlt;
};

class CGUIXYZoomSelector : public GUI::CLightWidget
{
public:
    CGUIXYZoomSelector();
    ~CGUIXYZoomSelector() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseControl; }
    CGUIXYZoomSelectorGraphics& GetSelectorGraphics() { return m_graphics; }
    CGUIXYZoomSelectorMouseControl& GetMouseControl() { return m_mouseControl; }

    Controls::CParamControl& GetXControl() { return m_x; }
    Controls::CParamControl& GetYControl() { return m_y; }
    Controls::CParamControl& GetXZoomControl() { return m_xZoom; }
    Controls::CParamControl& GetYZoomControl() { return m_yZoom; }
    Controls::CParamControl& GetXOffsetControl() { return m_xOffset; }
    Controls::CParamControl& GetYOffsetControl() { return m_yOffset; }

private:
    Controls::CParamControl m_x;
    Controls::CParamControl m_y;
    Controls::CParamControl m_xZoom;
    Controls::CParamControl m_yZoom;
    Controls::CParamControl m_xOffset;
    Controls::CParamControl m_yOffset;
    CGUIXYZoomSelectorGraphics m_graphics;
    CGUIXYZoomSelectorMouseControl m_mouseControl;
};

} // namespace Orrin::DataModel::GUIWidgets
