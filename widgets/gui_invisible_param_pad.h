// The click pad of XYZ_PARAM_CLICK_PAD: it draws nothing and is laid over a
// picture. A press sets x and y to the point under the pointer (left 0, right
// 1; bottom 0, top 1), the values then follow the pointer (the pixel ranges
// are the pad's size), and the wheel steps a third parameter z. The rest of
// its input is the scratch pad's. A click gives it the keyboard focus.
#pragma once

#include "core/command.h"
#include "datamodel/values/param_control.h"
#include "graphics/2d_empty_graphics.h"
#include "gui/light_widget.h"
#include "widgets/param_scratch_pad.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::System {
class ITimerProvider;
} // namespace Orrin::System

namespace Orrin::DataModel::GUIWidgets {

// The scratch pad's mouse control whose press (without the reset modifier)
// first jumps to the point, inside the gestures the drag then keeps open.
class CParamPadMouseTarget : public CScratchPadMouseControl
{
public:
    using CScratchPadMouseControl::CScratchPadMouseControl;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
};

class CGUIInvisibleParamPad : public GUI::CLightWidget
{
public:
    // Each parameter may be null (the skin connects them later); the timer
    // provider, which may be null, ends wheel gestures.
    CGUIInvisibleParamPad(ICaptureParam* x, ICaptureParam* y, ICaptureParam* z, System::ITimerProvider* timers);
    ~CGUIInvisibleParamPad() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_keyboardControl; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseControl; }

    // Both the mouse's and the keyboard's.
    void SetFineEditDialogEnabled(bool enabled);

    Controls::CParamControl& GetXControl() { return m_x; }
    Controls::CParamControl& GetYControl() { return m_y; }
    Controls::CParamControl& GetZControl() { return m_z; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    Graphics::C2DEmptyGraphics& GetEmptyGraphics() { return m_graphics; }
    CParamPadMouseTarget& GetMouseControl() { return m_mouseControl; }
    CScratchPadKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    void UpdatePixelRanges();

    Controls::CParamControl m_x;
    Controls::CParamControl m_y;
    Controls::CParamControl m_z;
    CPushableWidgetState m_state;
    Graphics::C2DEmptyGraphics m_graphics{true, true};
    CParamPadMouseTarget m_mouseControl;
    CScratchPadKeyboardControl m_keyboardControl;
    Core::TCommandListener<Core::TCommand<CGUIInvisibleParamPad>> m_sizeListener{
        &CGUIInvisibleParamPad::UpdatePixelRanges, this};
};

} // namespace Orrin::DataModel::GUIWidgets
