// The mouse editing of a parameter control, shared by knobs, sliders and the
// parameter text controls: a vertical (or horizontal) drag over the pixel
// range covers the whole range, Shift gives fine steps, a click with the reset
// modifier or a right click resets to the default, the wheel steps, and a
// double click opens the fine-edit dialog. Every change is one edit gesture
// of the control: the drag from press to release, a reset at once (the
// right button's at its release), a burst of wheel events until the first
// timer tick with no wheel event since the previous one.
//
// Every implemented event goes to the wrapped target first. Positions are
// taken in screen pixels, so a widget moving under the pointer does not move
// the value. Main thread only, timer ticks included.
#pragma once

#include <memory>

#include "core/command.h"
#include "core/geometry.h"
#include "gui/mouse_target.h"
#include "widgets/param_fine_edit_dialog.h"

namespace Orrin::GUI {
class ILightWidget;
} // namespace Orrin::GUI

namespace Orrin::System {
class ITimerProvider;
} // namespace Orrin::System

namespace Orrin::DataModel::Controls {
class IParamControl;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {

class CPushableWidgetState;

class CParamKnobMouseControl : public GUI::CMouseTarget
{
public:
    // Nothing is owned; the timer provider may be null (then every wheel
    // event is a gesture of its own).
    CParamKnobMouseControl(GUI::IMouseTarget* wrapped, GUI::ILightWidget& widget, CPushableWidgetState& state,
                           Controls::IParamControl& control, System::ITimerProvider* timers);
    // Deletes its dialog and ends a wheel gesture still open.
    ~CParamKnobMouseControl() override;
    CParamKnobMouseControl(const CParamKnobMouseControl&) = delete;
    CParamKnobMouseControl& operator=(const CParamKnobMouseControl&) = delete;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    bool OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    bool OnMouseDrag(const GUI::IMouseEvent& event) override;
    void OnMouseWheel(const GUI::IMouseWheelEvent& event) override;

    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    bool IsHorizontal() const { return m_horizontal; }
    // Pixels for the whole range; 0 stops dragging and continuous steps.
    void SetPixelRange(int pixels) { m_pixelRange = pixels; }
    double GetPixelRange() const { return m_pixelRange; }
    // A modifier code: 0 Alt, 1 Shift, 2 Command, 3 Ctrl.
    void SetResetModifierKey(int modifier) { m_resetModifier = modifier; }
    int GetResetModifierKey() const { return m_resetModifier; }
    void SetReverseMouseWheel(bool reverse) { m_reverseWheel = reverse; }
    bool IsReverseMouseWheel() const { return m_reverseWheel; }
    void SetFineEditDialogEnabled(bool enabled) { m_fineEditDialogEnabled = enabled; }
    bool IsFineEditDialogEnabled() const { return m_fineEditDialogEnabled; }
    // 0 ends the gesture of each wheel event at once.
    void SetWheelEndCaptureDelay(unsigned milliseconds) { m_wheelEndCaptureDelay = milliseconds; }
    unsigned GetWheelEndCaptureDelay() const { return m_wheelEndCaptureDelay; }

    bool IsDragging() const { return m_dragging; }
    // The dialog this control opened last, or null.
    GUI::CWindow* GetFineEditDialog() const { return m_dialog.GetDialog(); }

protected:
    Controls::IParamControl& GetControl() { return m_control; }
    GUI::ILightWidget& GetWidget() { return m_widget; }
    // The event's point in screen pixels.
    Core::C2DPoint ToScreen(const GUI::IMouseEvent& event) const;

private:
    // The fine-step factor for the current fine mode.
    double GetFineFactor() const;
    void OnWheelTimer();
    void EndWheelGesture();

    bool m_fineEditDialogEnabled = true;
    unsigned m_wheelEndCaptureDelay = 200;
    GUI::ILightWidget& m_widget;
    Controls::IParamControl& m_control;
    CPushableWidgetState& m_state;
    bool m_dragging = false;
    bool m_lastFine = false;
    int m_resetModifier = 0;
    bool m_reverseWheel = false;
    Core::C2DPoint m_origin;
    Core::C2DPoint m_last;
    double m_startPosition = 0.0;
    double m_pixelRange = 60.0;
    bool m_horizontal = false;
    CParamFineEditDialogOpener m_dialog;
    System::ITimerProvider* m_timers;
    Core::TCommand<CParamKnobMouseControl>* m_pendingEnd = nullptr;
    bool m_idleSinceTick = false;
};

} // namespace Orrin::DataModel::GUIWidgets
