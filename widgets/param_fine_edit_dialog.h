// Opening the fine-edit dialog of a parameter control (a small panel where
// the user types an exact value) for a widget. The dialog class itself comes
// from one process-wide creation function, the platform panel at first;
// with none installed nothing opens.
//
// Each opener (a mouse or a keyboard control) keeps at most one dialog: a new
// opening deletes the previous one, and the opener deletes the last one when
// it goes. Main thread only.
#pragma once

#include <memory>

#include "core/geometry.h"

namespace Orrin::GUI {
class CWindow;
class ILightWidget;
} // namespace Orrin::GUI

namespace Orrin::DataModel::Controls {
class IParamControl;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {

// A new dialog over the control, not created natively yet; null for none.
using CParamFineEditDialogCreator = GUI::CWindow* (*)(Controls::IParamControl& control);

// Returns the previous function; null removes it.
CParamFineEditDialogCreator SetParamFineEditDialogCreator(CParamFineEditDialogCreator creator);
CParamFineEditDialogCreator GetParamFineEditDialogCreator();

class CParamFineEditDialogOpener
{
public:
    CParamFineEditDialogOpener();
    ~CParamFineEditDialogOpener();
    CParamFineEditDialogOpener(const CParamFineEditDialogOpener&) = delete;
    CParamFineEditDialogOpener& operator=(const CParamFineEditDialogOpener&) = delete;

    // Deletes the previous dialog, then creates one for the control, hidden,
    // natively for the window that holds the widget, places its top-left
    // corner at the screen point, puts it on top (key window) and shows it.
    void Open(Controls::IParamControl& control, GUI::ILightWidget& widget, const Core::C2DPoint& screenPoint);
    void Destroy();
    GUI::CWindow* GetDialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<GUI::CWindow> m_dialog;
};

} // namespace Orrin::DataModel::GUIWidgets
