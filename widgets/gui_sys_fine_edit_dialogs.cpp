/*
 * Runs small edit panels whose life is tied to focus and to one capture on the edited control.
 * OnCreate lets the derived dialog prepare, places the edit box in the window, focuses it and only
 * then starts listening for Enter or lost focus, which close the panel. Destroying the window
 * leads to OnDestroyed, where the derived dialog ends its capture. Derived destructors must call
 * CloseNow and OnDestroyed themselves, while their members still exist.
 */
#include "widgets/gui_sys_fine_edit_dialogs.h"

#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/values/param_control.h"
#include "gui/objc_support.h"
#include "widgets/param_fine_edit_dialog.h"

namespace Orrin::DataModel::GUIWidgets {

using GUI::Private::Selector;

// The edit box is a member of the derived dialog and not yet constructed here, so the reference
// may only be stored.
CGUISysFineEditDialogBase::CGUISysFineEditDialogBase(GUI::Widgets::CTextEditBoxBase& editBox)
    : m_editBox(editBox), m_events(*this, CWindow::GetEventsHandler())
{
}

CGUISysFineEditDialogBase::~CGUISysFineEditDialogBase()
{
    // The edit box is already gone at this point. CloseNow in the derived destructor has cleared
    // the listening flag, so this call returns without touching it.
    Listen(false);
}

void CGUISysFineEditDialogBase::CloseNow()
{
    // Listening stops first, so that focus changes caused by closing do not ask for another close.
    Listen(false);
    if (GetNativeHandle())
        Close();
}

void CGUISysFineEditDialogBase::CEvents::OnDestroy(const GUI::IEvent& event)
{
    m_dialog.Listen(false);
    m_dialog.OnDestroyed();
    CWidgetEventsTarget::OnDestroy(event);
}

void CGUISysFineEditDialogBase::Listen(bool listen)
{
    // The flag lets callers repeat a request freely without adding or removing a listener twice.
    if (listen == m_listening)
        return;
    m_listening = listen;
    if (listen)
    {
        m_editBox.GetFocusChangedEventProvider().AddListener(&m_closeIfUnfocused);
        m_editBox.GetEnterEvent().AddListener(&m_closeDialog);
        GetFocusChangedEventProvider().AddListener(&m_closeIfNotKey);
    }
    else
    {
        m_editBox.GetFocusChangedEventProvider().RemoveListener(&m_closeIfUnfocused);
        m_editBox.GetEnterEvent().RemoveListener(&m_closeDialog);
        GetFocusChangedEventProvider().RemoveListener(&m_closeIfNotKey);
    }
}

bool CGUISysFineEditDialogBase::OnCreate(const GUI::IWindowCreateEvent& event)
{
    BeforeCreate();
    SetCloseOnEscape(true);
    // The qualified name runs the base handler directly, without virtual dispatch.
    const bool accepted = m_events.CWidgetEventsTarget::OnCreate(event);
    // The focus moves below must not close the panel.
    Listen(false);
    SetTitle(MakeTitle());
    id contentView = GetNativeHandle() ? objc_msgSend<id>(GetNativeHandle(), Selector("contentView")) : nil;
    const bool hasContent = contentView != nil;
    if (hasContent)
    {
        // The content fits the edit box exactly.
        m_pane.SetSize(m_editBox.GetSize());
        if (m_pane.CreateInView(contentView))
        {
            SetContent(&m_pane, false);
            m_editBox.SetPosition(Core::C2DPoint(0, 0));
            m_editBox.Create(&m_pane);
            SetFocus(true);
            m_editBox.SetFocus(true);
            // With the whole text selected, the first typed character replaces it.
            m_editBox.SelectText();
        }
        Listen(true);
    }
    // Called with or without content, so the derived dialog can undo its preparation when there is
    // nothing to edit in.
    AfterCreate(hasContent);
    return accepted && hasContent;
}

void CGUISysFineEditDialogBase::CloseDialog()
{
    Listen(false);
    if (GetNativeHandle())
        Close();
}

void CGUISysFineEditDialogBase::CloseIfUnfocused()
{
    // The event also comes when focus is gained, so the state is asked for.
    if (!m_editBox.HasFocus())
        CloseDialog();
}

void CGUISysFineEditDialogBase::CloseIfNotKey()
{
    if (!GetNativeHandle() || HasFocus())
        return;
    // Never inside the event that took the key status away. The window's own
    // invoker drops what it still holds when the dialog is deleted.
    GetThreadInvoker().InvokeAsync(
        new Core::TCommand<CGUISysFineEditDialogBase>(&CGUISysFineEditDialogBase::DestroyPosted, this), true);
}

// Runs later from the invoker, when the window may already be closed, hence the fresh look at the
// handle.
void CGUISysFineEditDialogBase::DestroyPosted()
{
    // Key again by now (a modal run or the opener's showing made it so):
    // the user is not done.
    if (GetNativeHandle() && !HasFocus())
        Close();
}

CGUISysParamFineEditDialog::CGUISysParamFineEditDialog(Controls::IParamControl& control)
    : CGUISysFineEditDialogBase(m_box), m_control(control)
{
    m_box.SetSize(Core::C2DSize(kEditWidth, m_box.GetSize().GetHeight()));
    m_control.GetParamChangedEvent().AddListener(&m_followParam);
    m_control.GetInfoChangedEvent().AddListener(&m_followInfo);
}

CGUISysParamFineEditDialog::~CGUISysParamFineEditDialog()
{
    // Closing here still reaches this class's OnDestroyed. The explicit call after it covers a
    // dialog without a window, and the capture flag prevents a second EndCapture.
    CloseNow();
    OnDestroyed();
    m_control.GetParamChangedEvent().RemoveListener(&m_followParam);
    m_control.GetInfoChangedEvent().RemoveListener(&m_followInfo);
}

void CGUISysParamFineEditDialog::BeforeCreate()
{
    // Before the box is focused: a new text would drop its selection.
    if (ICaptureParam* param = m_control.GetWritableParam())
        m_box.Connect(*param);
}

void CGUISysParamFineEditDialog::AfterCreate(bool hasContent)
{
    if (!hasContent)
        m_box.Disconnect();
    // Begun even without content; OnDestroyed ends it in either case.
    if (!m_capturing)
    {
        m_capturing = true;
        m_control.BeginCapture();
    }
}

void CGUISysParamFineEditDialog::FollowParam()
{
    ICaptureParam* param = m_control.GetWritableParam();
    // Connecting the same parameter again is avoided, since a renewed text would drop the user's
    // selection.
    if (param == m_box.GetControl().GetWritableParam())
        return;
    if (param)
        m_box.Connect(*param);
    else
        m_box.Disconnect();
}

namespace {

// The info's "display_name" metadata when it has one, else its name.
void TitleOf(const IConstObjectInfo& info, Core::CCharString& title)
{
    // Set first as the fallback: a missing factory, object or value leaves it standing.
    title.Set(info.GetName());
    const Runtime::IClonableNamedObjectsFactory* metadata = info.GetObjectsFactory();
    IConstCaptureString* displayName =
        metadata ? Runtime::CreateNamedObject<IConstCaptureString>(*metadata, "display_name") : nullptr;
    if (!displayName)
        return;
    if (const char* value = displayName->GetValue())
        title.Set(value);
    // The object was created for this call, so it goes back to the same factory even when its
    // value was null.
    Runtime::ReleaseNamedObject(*metadata, displayName);
}

} // namespace

const char* CGUISysParamFineEditDialog::MakeTitle()
{
    // Cleared so that a control without a parameter gives an empty title, not the one from before.
    m_title.Set("");
    if (const IConstCaptureParam* param = m_control.GetParam())
        TitleOf(param->GetInfo(), m_title);
    return m_title.GetString();
}

void CGUISysParamFineEditDialog::OnDestroyed()
{
    m_box.Disconnect();
    if (m_capturing)
    {
        // Cleared before the call, so that coming back here from EndCapture cannot end the capture
        // twice.
        m_capturing = false;
        m_control.EndCapture();
    }
}

// The box is built on the dialog's control itself, so each keystroke is written through it and
// falls inside the capture begun in BeforeCreate.
CGUISysStringFineEditDialog::CGUISysStringFineEditDialog(Controls::CStringControl& control)
    : CGUISysFineEditDialogBase(m_box), m_control(control), m_box(&control)
{
    m_box.SetSize(Core::C2DSize(kEditWidth, m_box.GetSize().GetHeight()));
}

CGUISysStringFineEditDialog::~CGUISysStringFineEditDialog()
{
    CloseNow();
    OnDestroyed();
}

void CGUISysStringFineEditDialog::SetEditWidth(int width)
{
    // Negative widths become 0. OnCreate sizes the pane from the box, so a width meant for the
    // pane has to be set before the window is created.
    m_box.SetSize(Core::C2DSize(width < 0 ? 0 : width, m_box.GetSize().GetHeight()));
}

void CGUISysStringFineEditDialog::BeforeCreate()
{
    // The capture opens before the box exists natively, so no keystroke can come ahead of it.
    if (!m_capturing)
    {
        m_capturing = true;
        m_control.BeginCapture();
    }
}

const char* CGUISysStringFineEditDialog::MakeTitle()
{
    const char* name = m_control.GetInfo().GetName();
    m_title.Set(name ? name : "");
    return m_title.GetString();
}

void CGUISysStringFineEditDialog::OnDestroyed()
{
    if (m_capturing)
    {
        m_capturing = false;
        m_control.EndCapture();
    }
}

GUI::CWindow* CreateSysParamFineEditDialog(Controls::IParamControl& control)
{
    // The caller owns the dialog, and the control must outlive it because the destructor still
    // uses it.
    return new CGUISysParamFineEditDialog(control);
}

} // namespace Orrin::DataModel::GUIWidgets
