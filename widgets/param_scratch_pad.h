// The scratch pad: dragging moves an x and a y parameter relative to where
// the drag started (40 pixels cover a whole range by default, Shift gives
// fine steps without a jump), the wheel moves a z parameter in a gesture
// that ends a delay after the last notch, keys step all three, the reset
// modifier or the right button resets them, and a double click or 'E' opens
// the fine-edit panel of z. The mouse and keyboard controls also serve other
// pads. Main thread only.
#pragma once

#include "core/command.h"
#include "core/events/enable.h"
#include "datamodel/values/param_control.h"
#include "graphics/2d_empty_graphics.h"
#include "gui/keyboard_target.h"
#include "gui/light_widget.h"
#include "gui/mouse_target.h"
#include "widgets/param_fine_edit_dialog.h"
#include "widgets/pushable_widget_state.h"

namespace Orrin::System {
class ITimerProvider;
} // namespace Orrin::System

namespace Orrin::DataModel::GUIWidgets {

// Runs three kinds of gesture: a left drag on x and y, a right-button reset of all three, and a
// wheel gesture on z. The widget and the controls are held by reference and must outlive this
// object, whose destructor may still end a capture on z.
class CScratchPadMouseControl : public GUI::CMouseTarget
{
public:
    // Nothing is owned; the state and the timer provider may be null.
    CScratchPadMouseControl(GUI::IMouseTarget* wrapped, GUI::ILightWidget& widget, Controls::IParamControl& x,
                            Controls::IParamControl& y, Controls::IParamControl& z, CPushableWidgetState* state,
                            System::ITimerProvider* timers);
    // Deletes its panel and ends a wheel gesture still open.
    ~CScratchPadMouseControl() override;
    // A pending timer command points at one object; a copy would hold the same command and try to
    // end the gesture a second time.
    CScratchPadMouseControl(const CScratchPadMouseControl&) = delete;
    CScratchPadMouseControl& operator=(const CScratchPadMouseControl&) = delete;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    bool OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    bool OnMouseDrag(const GUI::IMouseEvent& event) override;
    void OnMouseWheel(const GUI::IMouseWheelEvent& event) override;

    // A modifier code: 0 Alt, 1 Shift, 2 Command, 3 Ctrl.
    void SetResetModifierKey(int modifier) { m_resetModifier = modifier; }
    int GetResetModifierKey() const { return m_resetModifier; }
    // Flips the sign of the wheel delta only; drags and keys keep their direction.
    void SetReverseMouseWheel(bool reverse) { m_reverseWheel = reverse; }
    bool IsReverseMouseWheel() const { return m_reverseWheel; }
    // With 0 no timer is started, and a wheel event outside a running gesture opens and ends its
    // own capture. The period is fixed when a gesture starts, so a new delay counts from the next
    // one.
    void SetWheelEndCaptureDelay(unsigned milliseconds) { m_wheelDelay = milliseconds; }
    unsigned GetWheelEndCaptureDelay() const { return m_wheelDelay; }
    bool IsFineEditDialogEnabled() const { return m_dialogEnabled; }
    // Pixels of movement that cover the whole axis: at 40, a drag of 20 pixels moves the position
    // by 0.5. With 0 the axis does not follow the drag.
    void SetXPixelRange(double pixels) { m_xRange = pixels; }
    void SetYPixelRange(double pixels) { m_yRange = pixels; }
    void SetZPixelRange(double pixels) { m_zRange = pixels; }
    double GetXPixelRange() const { return m_xRange; }
    double GetYPixelRange() const { return m_yRange; }
    double GetZPixelRange() const { return m_zRange; }
    void SetFineEditDialogEnabled(bool enabled) { m_dialogEnabled = enabled; }
    GUI::CWindow* GetFineEditDialog() const { return m_dialog.GetDialog(); }

protected:
    GUI::ILightWidget& GetWidget() { return m_widget; }
    Controls::IParamControl& GetX() { return m_x; }
    Controls::IParamControl& GetY() { return m_y; }

private:
    void FineFromShift(const GUI::IMouseEvent& event);
    void Rebase();
    void OnWheelTimer();
    void EndWheelGesture();

    GUI::ILightWidget& m_widget;
    Controls::IParamControl& m_x;
    Controls::IParamControl& m_y;
    Controls::IParamControl& m_z;
    CPushableWidgetState* m_state;
    System::ITimerProvider* m_timers;
    unsigned m_wheelDelay = 200;
    // Set by a left press without the reset modifier and cleared at release; it tells
    // OnLeftButtonUp that the x and y captures are open.
    bool m_dragging = false;
    // Fine mode at the previous drag event; a difference calls for Rebase.
    bool m_lastFine = false;
    int m_resetModifier = 0;
    bool m_reverseWheel = false;
    // Origin of the drag distance. It belongs with m_xStart and m_yStart, and the three must
    // change together.
    Core::C2DPoint m_start;
    // The last point that was mapped; Rebase makes it the new origin.
    Core::C2DPoint m_previous;
    double m_xStart = 0.0;
    double m_yStart = 0.0;
    double m_xRange = 40.0;
    double m_yRange = 40.0;
    double m_zRange = 40.0;
    bool m_dialogEnabled = true;
    CParamFineEditDialogOpener m_dialog;
    // Non-null only while a timed wheel gesture is open. EndWheelGesture clears it and gives the
    // command up.
    Core::TCommand<CScratchPadMouseControl>* m_pendingEnd = nullptr;
    // Set at each timer tick and cleared by wheel events that join a running gesture; a tick that
    // finds it set ends the gesture.
    bool m_idleSinceTick = false;
};

// Steps the three controls by keys while enabled; key-down and key-up go on to the base class in
// either case. A step's capture stays open after key-down for a later handler to end.
class CScratchPadKeyboardControl : public GUI::CKeyboardTarget, public Core::CEnable
{
public:
    // Nothing is owned.
    CScratchPadKeyboardControl(GUI::IKeyboardTarget* wrapped, GUI::ILightWidget& widget, Controls::IParamControl& x,
                               Controls::IParamControl& y, Controls::IParamControl& z);
    ~CScratchPadKeyboardControl() override;
    CScratchPadKeyboardControl(const CScratchPadKeyboardControl&) = delete;
    CScratchPadKeyboardControl& operator=(const CScratchPadKeyboardControl&) = delete;

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;
    void OnFocusLost(const GUI::IEvent& event) override;

    void SetXPixelRange(double pixels) { m_xRange = pixels; }
    void SetYPixelRange(double pixels) { m_yRange = pixels; }
    void SetZPixelRange(double pixels) { m_zRange = pixels; }
    void SetFineEditDialogEnabled(bool enabled) { m_dialogEnabled = enabled; }
    GUI::CWindow* GetFineEditDialog() const { return m_dialog.GetDialog(); }

private:
    static bool IsOwnKey(const GUI::IKeyEvent& event);

    GUI::ILightWidget& m_widget;
    Controls::IParamControl& m_x;
    Controls::IParamControl& m_y;
    Controls::IParamControl& m_z;
    // Counts only for an axis without a tick count, where one key press moves one pixel's worth: 1
    // / 40 = 0.025.
    double m_xRange = 40.0;
    double m_yRange = 40.0;
    double m_zRange = 40.0;
    bool m_dialogEnabled = true;
    // The mouse control has an opener of its own, so the two GetFineEditDialog methods ask
    // different objects.
    CParamFineEditDialogOpener m_dialog;
};

// Owns the three parameter controls and lends them to the mouse and keyboard controls, so that
// drags, wheel turns and keys work on the same state.
class CParamScratchPad : public GUI::CLightWidget
{
public:
    CParamScratchPad(ICaptureParam* x, ICaptureParam* y, ICaptureParam* z, System::ITimerProvider* timers);
    ~CParamScratchPad() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseControl; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_keyboardControl; }

    void SetXPixelRange(int pixels);
    void SetYPixelRange(int pixels);
    void SetZPixelRange(int pixels);
    int GetXPixelRange() const;
    int GetYPixelRange() const;
    int GetZPixelRange() const;
    void SetFineEditDialogEnabled(bool enabled);

    Controls::CParamControl& GetXControl() { return m_x; }
    Controls::CParamControl& GetYControl() { return m_y; }
    Controls::CParamControl& GetZControl() { return m_z; }
    CPushableWidgetState& GetPushableState() { return m_state; }
    CScratchPadMouseControl& GetMouseControl() { return m_mouseControl; }
    CScratchPadKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    // Members are built in this order and destroyed in reverse, so the parameter controls and the
    // pushed state must stay above the two input controls that refer to them.
    Controls::CParamControl m_x;
    Controls::CParamControl m_y;
    Controls::CParamControl m_z;
    CPushableWidgetState m_state;
    Graphics::C2DEmptyGraphics m_graphics{true, true};
    CScratchPadMouseControl m_mouseControl;
    CScratchPadKeyboardControl m_keyboardControl;
};

} // namespace Orrin::DataModel::GUIWidgets
