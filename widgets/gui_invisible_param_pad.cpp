/*
 * Runs an undrawn pad that edits x and y by position and drag. The widget joins three parameter
 * controls to one mouse and one keyboard control, and gives both the pad's size as pixel ranges.
 * The mouse target turns a press into a jump before the base class handles it.
 */
#include "widgets/gui_invisible_param_pad.h"

#include "gui/light_widget.h"
#include "gui/modifier_key.h"

namespace Orrin::DataModel::GUIWidgets {

CGUIInvisibleParamPad::CGUIInvisibleParamPad(ICaptureParam* x, ICaptureParam* y, ICaptureParam* z,
                                             System::ITimerProvider* timers)
    : m_x(x), m_y(y), m_z(z), m_state(*this),
      m_mouseControl(CLightWidget::GetMouseTarget(), *this, m_x, m_y, m_z, &m_state, timers),
      m_keyboardControl(CLightWidget::GetKeyboardTarget(), *this, m_x, m_y, m_z)
{
    AttachToContainer();
    SetAutoFocus(true);
    m_graphics.GetSizeChangedEventProvider().AddListener(&m_sizeListener);
    // The listener only hears later changes, so the size at construction is applied here.
    UpdatePixelRanges();
}

CGUIInvisibleParamPad::~CGUIInvisibleParamPad()
{
    DetachFromContainer();
    m_graphics.GetSizeChangedEventProvider().RemoveListener(&m_sizeListener);
}

void CGUIInvisibleParamPad::UpdatePixelRanges()
{
    const Core::C2DSize size = m_graphics.GetSize();
    m_mouseControl.SetXPixelRange(size.width);
    m_mouseControl.SetYPixelRange(size.height);
    m_keyboardControl.SetXPixelRange(size.width);
    m_keyboardControl.SetYPixelRange(size.height);
}

void CGUIInvisibleParamPad::SetFineEditDialogEnabled(bool enabled)
{
    m_mouseControl.SetFineEditDialogEnabled(enabled);
    m_keyboardControl.SetFineEditDialogEnabled(enabled);
}

void CParamPadMouseTarget::OnLeftButtonDown(const GUI::IMouseEvent& event)
{
    // With the reset modifier held there is no jump, and the base class alone handles the press.
    if (!event.IsModifierDown(static_cast<GUI::EModifierKey>(GetResetModifierKey())))
    {
        Controls::IParamControl& x = GetX();
        Controls::IParamControl& y = GetY();
        x.BeginCapture();
        y.BeginCapture();
        const Graphics::I2DGraphics* graphics = GetWidget().GetGraphics();
        const Core::C2DSize size = graphics != nullptr ? graphics->GetSize() : Core::C2DSize();
        const Core::C2DPoint point = event.GetPosition();
        // On a 200 by 100 pad, a press at (50, 25) maps x to 0.25 and y to 0.75, as pixel rows
        // count downwards. The size checks avoid dividing by zero.
        x.MapPosition(size.width >= 1 ? double(point.x) / size.width : 0.0);
        y.MapPosition(size.height >= 1 ? 1.0 - double(point.y) / size.height : 0.0);
    }
    // The drag starts from the new values, in the gestures just opened.
    CScratchPadMouseControl::OnLeftButtonDown(event);
}

} // namespace Orrin::DataModel::GUIWidgets
