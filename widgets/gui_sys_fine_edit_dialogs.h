// The small floating panels in which the user types an exact value: one for
// a parameter (as text), one for a string. Each holds one native edit box,
// titled with the value's name, and goes as soon as the user is done:
// Return or Enter, Escape, the box losing the focus, or another window
// becoming key (posted, so it never runs inside the event that caused it).
// Each native window's life is one edit gesture of the value. Main thread
// only.
//
// Linking this library installs the parameter panel as the dialog that
// knobs, sliders, pads and text controls open.
#pragma once

#include "core/command.h"
#include "core/text/char_string.h"
#include "core/events/notify.h"
#include "gui/macos/window.h"
#include "gui/macos/widget.h"
#include "widgets/gui_sys_edit_boxes.h"

namespace Orrin::DataModel::Controls {
class IParamControl;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {

namespace Private {
// The plain view the edit box sits in; it is the panel's content.
class CFineEditPane : public GUI::CWidget
{
public:
    bool DoCreate(GUI::IWidget* parent) override { return CreateNSView(parent); }
    bool CreateInView(id view) { return CreateNSViewIn(view); }
};
} // namespace Private

// What both panels share: the panel style, the close protocol and the
// building of the content around the edit box.
class CGUISysFineEditDialogBase : public GUI::CWindow
{
public:
    static constexpr int kEditWidth = 110;

    ~CGUISysFineEditDialogBase() override;

    // A titled utility panel with only its close button.
    bool DoCreateForNativeParent(id parent) override { return CreateFineEditPanel(parent); }
    GUI::IWidgetEventsTarget& GetEventsHandler() override { return m_events; }
    GUI::Widgets::CTextEditBoxBase& GetEditBox() { return m_editBox; }

protected:
    explicit CGUISysFineEditDialogBase(GUI::Widgets::CTextEditBoxBase& editBox);

    // Before and after the shared steps of the creation.
    virtual void BeforeCreate() {}
    virtual void AfterCreate(bool hasContent) { (void)hasContent; }
    virtual const char* MakeTitle() = 0;
    virtual void OnDestroyed() = 0;
    // Subclasses call it first in their destructors, while their handlers
    // still answer.
    void CloseNow();

private:
    class CEvents : public GUI::CWidgetEventsTarget
    {
    public:
        CEvents(CGUISysFineEditDialogBase& dialog, GUI::IWidgetEventsTarget& wrapped)
            : CWidgetEventsTarget(wrapped), m_dialog(dialog)
        {
        }
        bool OnCreate(const GUI::IWindowCreateEvent& event) override { return m_dialog.OnCreate(event); }
        void OnDestroy(const GUI::IEvent& event) override;

    private:
        CGUISysFineEditDialogBase& m_dialog;
    };

    bool OnCreate(const GUI::IWindowCreateEvent& event);
    void Listen(bool listen);
    void CloseDialog();
    // The edit box's focus event fires on gains too (a modal run making the
    // panel key again refocuses it): only a loss closes.
    void CloseIfUnfocused();
    void CloseIfNotKey();
    void DestroyPosted();

    GUI::Widgets::CTextEditBoxBase& m_editBox;
    CEvents m_events;
    Private::CFineEditPane m_pane;
    bool m_listening = false;
    Core::TCommandListener<Core::TCommand<CGUISysFineEditDialogBase>> m_closeDialog{
        &CGUISysFineEditDialogBase::CloseDialog, this};
    Core::TCommandListener<Core::TCommand<CGUISysFineEditDialogBase>> m_closeIfUnfocused{
        &CGUISysFineEditDialogBase::CloseIfUnfocused, this};
    Core::TCommandListener<Core::TCommand<CGUISysFineEditDialogBase>> m_closeIfNotKey{
        &CGUISysFineEditDialogBase::CloseIfNotKey, this};
};

class CGUISysParamFineEditDialog : public CGUISysFineEditDialogBase
{
public:
    // The control is not owned and must outlive the dialog.
    explicit CGUISysParamFineEditDialog(Controls::IParamControl& control);
    ~CGUISysParamFineEditDialog() override;

    CGUISysParamTextEditBox& GetParamEditBox() { return m_box; }

private:
    void BeforeCreate() override;
    void AfterCreate(bool hasContent) override;
    const char* MakeTitle() override;
    void OnDestroyed() override;
    void FollowParam();

    Controls::IParamControl& m_control;
    CGUISysParamTextEditBox m_box;
    Core::CCharString m_title;
    bool m_capturing = false;
    Core::TCommandListener<Core::TCommand<CGUISysParamFineEditDialog>> m_followParam{
        &CGUISysParamFineEditDialog::FollowParam, this};
    // A connection to another parameter, or none, changes the info.
    Core::TCommandListener<Core::TCommand<CGUISysParamFineEditDialog>> m_followInfo{
        &CGUISysParamFineEditDialog::FollowParam, this};
};

class CGUISysStringFineEditDialog : public CGUISysFineEditDialogBase
{
public:
    // The control is not owned and must outlive the dialog.
    explicit CGUISysStringFineEditDialog(Controls::CStringControl& control);
    ~CGUISysStringFineEditDialog() override;

    // Keeps the box's height.
    void SetEditWidth(int width);
    CGUISysStringEditBox& GetStringEditBox() { return m_box; }

private:
    void BeforeCreate() override;
    const char* MakeTitle() override;
    void OnDestroyed() override;

    Controls::CStringControl& m_control;
    CGUISysStringEditBox m_box;
    Core::CCharString m_title;
    bool m_capturing = false;
};

// The creation function the parameter-dialog openers use by default.
GUI::CWindow* CreateSysParamFineEditDialog(Controls::IParamControl& control);

} // namespace Orrin::DataModel::GUIWidgets
