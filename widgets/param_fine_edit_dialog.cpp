/*
 * Holds the creation function in g_creator and lets each opener build, place and show a dialog
 * through it. Open replaces whatever the opener held before; a null function or a null result
 * leaves it with no dialog.
 */
#include "widgets/param_fine_edit_dialog.h"

#include "gui/light_widget.h"
#include "gui/macos/window.h"
#include "widgets/gui_sys_fine_edit_dialogs.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// The platform panel unless someone installs another.
CParamFineEditDialogCreator g_creator = &CreateSysParamFineEditDialog;

} // namespace

CParamFineEditDialogCreator SetParamFineEditDialogCreator(CParamFineEditDialogCreator creator)
{
    CParamFineEditDialogCreator previous = g_creator;
    g_creator = creator;
    return previous;
}

CParamFineEditDialogCreator GetParamFineEditDialogCreator()
{
    return g_creator;
}

CParamFineEditDialogOpener::CParamFineEditDialogOpener() = default;

// Defined here because the header only forward-declares CWindow, and unique_ptr needs the complete
// type to delete it.
CParamFineEditDialogOpener::~CParamFineEditDialogOpener() = default;

void CParamFineEditDialogOpener::Destroy()
{
    m_dialog.reset();
}

void CParamFineEditDialogOpener::Open(Controls::IParamControl& control, GUI::ILightWidget& widget,
                                      const Core::C2DPoint& screenPoint)
{
    // Comes before the null check, so the old dialog goes even when no new one can be made.
    m_dialog.reset();
    if (g_creator == nullptr)
        return;
    m_dialog.reset(g_creator(control));
    if (!m_dialog)
        return;
    // Staying hidden until it is placed keeps the panel from showing elsewhere first.
    m_dialog->SetVisible(false);
    m_dialog->CreateForNativeParent(widget.GetOwningWindow());
    m_dialog->SetPosition(screenPoint);
    m_dialog->ShowOnTop();
    m_dialog->SetVisible(true);
}

} // namespace Orrin::DataModel::GUIWidgets
