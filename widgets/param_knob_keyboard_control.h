// The keyboard editing of a parameter control, shared by knobs, sliders and
// the parameter text controls: arrows and '+' / '-' step one position (a
// continuous parameter one pixel of the pixel range), page keys five, 'D'
// resets to the default and 'E' opens the fine-edit dialog; Shift gives fine
// steps. A held key is one edit gesture, ended when the key is released or
// the focus goes. While disabled it takes no key and only forwards, yet
// losing the focus still ends an open gesture.
//
// Every implemented event goes on to the wrapped target after it is handled.
// Main thread only.
#pragma once

#include "core/events/enable.h"
#include "gui/keyboard_target.h"
#include "widgets/param_fine_edit_dialog.h"

namespace Orrin::GUI {
class ILightWidget;
} // namespace Orrin::GUI

namespace Orrin::DataModel::Controls {
class IParamControl;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {

class CParamKnobKeyboardControl : public GUI::CKeyboardTarget, public Core::CEnable
{
public:
    // Nothing is owned.
    CParamKnobKeyboardControl(GUI::IKeyboardTarget* wrapped, GUI::ILightWidget& widget,
                              Controls::IParamControl& control);
    ~CParamKnobKeyboardControl() override;
    CParamKnobKeyboardControl(const CParamKnobKeyboardControl&) = delete;
    CParamKnobKeyboardControl& operator=(const CParamKnobKeyboardControl&) = delete;

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;
    void OnFocusLost(const GUI::IEvent& event) override;

    // Pixels of a continuous parameter's whole range; 0 stops its steps.
    void SetPixelRange(int pixels) { m_pixelRange = pixels; }
    double GetPixelRange() const { return m_pixelRange; }
    void SetFineEditDialogEnabled(bool enabled) { m_fineEditDialogEnabled = enabled; }
    bool IsFineEditDialogEnabled() const { return m_fineEditDialogEnabled; }
    GUI::CWindow* GetFineEditDialog() const { return m_dialog.GetDialog(); }
    // The keys every parameter control edits with: arrows, page keys, '+',
    // '-', 'D' (reset) and 'E' (fine-edit dialog), either case.
    static bool IsEditingKey(const GUI::IKeyEvent& event);

private:
    // Whether this control takes the key (the wrapped target is not asked).
    // The editing keys and Shift (which switches fine steps).
    static bool IsOwnKey(const GUI::IKeyEvent& event);
    void Step(double count, double multiplier);

    bool m_fineEditDialogEnabled = true;
    Controls::IParamControl& m_control;
    double m_pixelRange = 60.0;
    CParamFineEditDialogOpener m_dialog;
    GUI::ILightWidget& m_widget;
};

} // namespace Orrin::DataModel::GUIWidgets
