// The input a menu button adds in front of its action button's: the wheel
// steps the parameter one position per notch (a gesture that ends at the
// first timer tick with no notch since the previous one), the arrows and
// '+' / '-' step it (down and right to the next entry, up and left to the
// previous one, each a gesture closed at key up or focus loss), and 'D' or a
// right click resets it to its default. A parameter without positions does
// not move. Everything else, and every event after it is handled, goes on to
// the wrapped targets. The key handling has an enable switch of its own.
// Main thread only, timer ticks included.
#pragma once

#include "core/command.h"
#include "core/events/enable.h"
#include "gui/keyboard_target.h"
#include "gui/mouse_target.h"

namespace Orrin::System {
class ITimerProvider;
} // namespace Orrin::System

namespace Orrin::DataModel::Controls {
class IParamControl;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {

class CSkinParamDropDownUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget, public Core::CEnable
{
public:
    // Nothing is owned; the timer provider may be null (then every wheel
    // event is a gesture of its own).
    CSkinParamDropDownUserControl(GUI::IMouseTarget* wrappedMouse, GUI::IKeyboardTarget* wrappedKeyboard,
                                  Controls::IParamControl& control, System::ITimerProvider* timers);
    // Ends a wheel gesture still open.
    ~CSkinParamDropDownUserControl() override;
    CSkinParamDropDownUserControl(const CSkinParamDropDownUserControl&) = delete;
    CSkinParamDropDownUserControl& operator=(const CSkinParamDropDownUserControl&) = delete;

    void OnRightClick(const GUI::IMouseEvent& event) override;
    void OnMouseWheel(const GUI::IMouseWheelEvent& event) override;

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;
    void OnFocusLost(const GUI::IEvent& event) override;

    // 0 ends the gesture of each wheel event at once.
    void SetWheelEndCaptureDelay(unsigned milliseconds) { m_wheelEndCaptureDelay = milliseconds; }
    unsigned GetWheelEndCaptureDelay() const { return m_wheelEndCaptureDelay; }
    void SetReverseMouseWheel(bool reverse) { m_reverseWheel = reverse; }
    bool IsReverseMouseWheel() const { return m_reverseWheel; }

private:
    static bool IsOwnKey(const GUI::IKeyEvent& event);
    // One position per count, forwards or backwards.
    void Step(double count);
    void OnWheelTimer();
    void EndWheelGesture();

    unsigned m_wheelEndCaptureDelay = 200;
    Controls::IParamControl& m_control;
    bool m_reverseWheel = false;
    System::ITimerProvider* m_timers;
    Core::TCommand<CSkinParamDropDownUserControl>* m_pendingEnd = nullptr;
    bool m_idleSinceTick = false;
};

} // namespace Orrin::DataModel::GUIWidgets
