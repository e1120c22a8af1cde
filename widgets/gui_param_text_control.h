// A parameter's value as text: display only (it takes no mouse), or edited
// like a knob (drag, wheel, keys, reset, fine-edit panel) with the text's
// colour following the pushable state: disabled, normal, focused, hovered,
// pushed. The control is hit over its whole rectangle and takes its
// drawer's size.
#pragma once

#include <cstdint>

#include "core/command.h"
#include "core/events/notify.h"
#include "datamodel/values/param_control.h"
#include "datamodel/values/param_text_viewer.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/text_drawer.h"
#include "gui/light_widget.h"
#include "widgets/param_knob_keyboard_control.h"
#include "widgets/param_knob_mouse_control.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::System {
class ITimerProvider;
} // namespace Orrin::System

namespace Orrin::DataModel::GUIWidgets {

class CTextControlGraphics : public Graphics::C2DGraphicsBase
{
public:
    // Neither is owned; `fit` sets the drawer's automatic width and height.
    CTextControlGraphics(const Core::TIConstValue<const char*>* text, CPushableWidgetState& state, bool fit);
    ~CTextControlGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override { m_drawer.Draw(surface); }
    bool SetOpacity(double opacity) override { return m_drawer.SetOpacity(opacity); }
    bool IsTransparent() override { return m_drawer.IsTransparent(); }
    bool HitTest(const Core::C2DPoint&) override { return true; }
    // The drawer's first, then the graphics' own; negatives are 0.
    void SetSize(const Core::C2DSize& size) override;

    // 24-bit RGB, red in the lowest byte; re-applies the current state's.
    void SetStateTextColor(int state, uint32_t rgb);
    uint32_t GetStateTextColor(int state) const;
    Graphics::CTextDrawer& GetDrawer() { return m_drawer; }

private:
    class CInvalidateForwarder : public Core::TIArgNotify<const Core::C2DRectangle&>
    {
    public:
        explicit CInvalidateForwarder(CTextControlGraphics& owner) : m_owner(owner) {}
        void Notify(const Core::C2DRectangle& rectangle) override
        {
            m_owner.GetInvalidateEventProvider().Notify(rectangle);
        }

    private:
        CTextControlGraphics& m_owner;
    };

    void ApplyStateColor();
    void FollowDrawerSize();

    Graphics::CTextDrawer m_drawer;
    uint32_t m_colors[5] = {0, 0, 0, 0, 0};
    CPushableWidgetState& m_state;
    CInvalidateForwarder m_invalidateForwarder{*this};
    Core::TCommandListener<Core::TCommand<CTextControlGraphics>> m_sizeFollower{
        &CTextControlGraphics::FollowDrawerSize, this};
    Core::TCommandListener<Core::TCommand<CTextControlGraphics>> m_stateFollower{
        &CTextControlGraphics::ApplyStateColor, this};
};

class CGUIParamTextWidget : public GUI::CLightWidget
{
public:
    CGUIParamTextWidget(ICaptureParam* param, bool fit);
    ~CGUIParamTextWidget() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_drawer; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_drawer; }
    Controls::CParamTextViewer& GetViewer() { return m_viewer; }
    Graphics::CTextDrawer& GetDrawer() { return m_drawer; }

private:
    Controls::CParamTextViewer m_viewer;
    Graphics::CTextDrawer m_drawer;
};

class CGUIParamTextControl : public GUI::CLightWidget
{
public:
    CGUIParamTextControl(ICaptureParam* param, System::ITimerProvider* timers, bool transparent, bool fit);
    ~CGUIParamTextControl() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseControl; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_keyboardControl; }

    void SetPixelRange(int pixels);
    void SetOrientation(bool horizontal) { m_mouseControl.SetHorizontal(horizontal); }

    Controls::CParamControl& GetControl() { return m_control; }
    Controls::CParamTextViewer& GetViewer() { return m_viewer; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    CTextControlGraphics& GetTextGraphics() { return m_graphics; }
    CParamKnobMouseControl& GetMouseControl() { return m_mouseControl; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    Controls::CParamControl m_control;
    Controls::CParamTextViewer m_viewer;
    CPushableWidgetState m_state;
    CTextControlGraphics m_graphics;
    CParamKnobMouseControl m_mouseControl;
    CParamKnobKeyboardControl m_keyboardControl;
};

} // namespace Orrin::DataModel::GUIWidgets
