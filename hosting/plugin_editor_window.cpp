/*
 * Hosts a plug-in editor in a native window and ties the two lifetimes together. SetEditor
 * detaches the old editor and creates a native window; the creation event then opens the editor in
 * the content view, sizes that view and starts the idle timer. The destroy event closes the editor
 * and stops the timer. Window, event handler and timer share one editor pointer, which
 * DetachEditor clears only after closing, because the destroy event still needs it. Typed keys go
 * to the owner widget's native view when there is an owner, else to the default target.
 */
#include "hosting/plugin_editor_window.h"

#include "gui/native_event.h"
#include "gui/native_view.h"
#include "gui/objc_support.h"

namespace Orrin::Audio::PluginHost {

namespace {

constexpr const char* kLoadingTitle = "Loading...";
constexpr const char* kUnknownPluginName = "Plug-In";

// The native view the editor lives in: the content widget's, else the native
// window's content view; null without a native window.
id ContentViewOf(GUI::CWindow& window)
{
    if (GUI::IWidget* content = window.GetContent())
        return content->GetNativeHandle();
    id native = window.GetNativeHandle();
    return native ? objc_msgSend<id>(native, GUI::Private::Selector("contentView")) : nullptr;
}

} // namespace

// ------------------------------------------------------------ window events

CPluginEditorWindow::CWindowEvents::CWindowEvents(CPluginEditorWindow& owner)
    : GUI::CWidgetEventsTarget(owner.CFrameWindow::GetEventsHandler()), m_owner(owner)
{
}

CPluginEditorWindow::CWindowEvents::~CWindowEvents()
{
    StopIdleTimer();
}

bool CPluginEditorWindow::CWindowEvents::OnCreate(const GUI::IWindowCreateEvent&)
{
    // The title is applied to a new native window only after its creation;
    // whoever looks while the editor opens must read that it is loading.
    m_owner.SetTitle(kLoadingTitle);
    bool opened = false;
    if (Plugin::IPluginEditor* editor = m_owner.m_editor)
    {
        id view = ContentViewOf(m_owner);
        opened = view && editor->Open(view);
        // The size the editor has on opening is applied here, without waiting for a size event
        // from it.
        if (opened)
            m_owner.OnEditorSizeChanged();
    }
    // A timer that is already running is kept; a second one would double the idle calls and lose
    // the pointer needed to remove the first.
    if (!m_idleCommand)
    {
        m_idleCommand = new Core::TCommand<CPluginEditorWindow>(&CPluginEditorWindow::OnIdleTimer, &m_owner);
        m_owner.GetTimerProvider().AddTimer(kIdlePeriodMilliseconds, m_idleCommand);
    }
    return opened;
}

void CPluginEditorWindow::CWindowEvents::OnDestroy(const GUI::IEvent&)
{
    if (m_owner.m_editor)
        m_owner.m_editor->Close();
    StopIdleTimer();
}

void CPluginEditorWindow::CWindowEvents::StopIdleTimer()
{
    if (!m_idleCommand)
        return;
    // The member is cleared before the removal, so a repeated call, as from OnDestroy and then the
    // destructor, finds nothing to remove.
    Core::ICommand* command = m_idleCommand;
    m_idleCommand = nullptr;
    m_owner.GetTimerProvider().RemoveTimer(command, true);
}

// --------------------------------------------------------------- key events

void CPluginEditorWindow::CWindowKeyEvents::OnKeyDown(const GUI::IKeyEvent& event)
{
    if (!m_ownerWidget)
        GUI::CKeyboardTarget::OnKeyDown(event);
    else
        SendToOwner(event, m_keyDownDepth);
}

void CPluginEditorWindow::CWindowKeyEvents::OnKeyUp(const GUI::IKeyEvent& event)
{
    if (!m_ownerWidget)
        GUI::CKeyboardTarget::OnKeyUp(event);
    else
        SendToOwner(event, m_keyUpDepth);
}

bool CPluginEditorWindow::CWindowKeyEvents::WantsKey(const GUI::IKeyEvent&)
{
    return m_ownerWidget != nullptr;
}

void CPluginEditorWindow::CWindowKeyEvents::SendToOwner(const GUI::IKeyEvent& event, int& depth)
{
    // Guards against an event that the owner's view sends back to this window: calls at depth 0
    // and 1 are delivered, a third nested one finds 2 and is dropped. Key down and key up pass
    // separate counters, so one kind does not use up the other's depth.
    if (depth > 1)
        return;
    ++depth;
    GUI::INativeEvent* native = event.GetNativeEvent();
    // Sent only where the view answers the message (SendTo checks).
    if (id view = native ? m_ownerWidget->GetNativeHandle() : nullptr)
        native->SendTo(view);
    --depth;
}

// ------------------------------------------------------------------- window

CPluginEditorWindow::CPluginEditorWindow(GUI::IWidget* ownerWidget)
    : m_windowEvents(*this), m_keyEvents(CFrameWindow::GetKeyboardTarget(), ownerWidget)
{
}

CPluginEditorWindow::~CPluginEditorWindow()
{
    if (m_editor)
    {
        // The listener goes first, so that a size change during the close cannot call into a
        // window being destroyed.
        m_editor->GetSizeChangedEventProvider().RemoveListener(&m_sizeListener);
        // Forgotten first: the native window going with the base must not
        // close it a second time.
        Plugin::IPluginEditor* editor = m_editor;
        m_editor = nullptr;
        editor->Close();
    }
    // The timer's command points at this object, so the timer must be gone before the object is.
    m_windowEvents.StopIdleTimer();
    // The native window goes here, while the handlers above still exist.
    Close();
}

void CPluginEditorWindow::SetTitlePrefix(const char* prefix)
{
    const char* text = prefix ? prefix : "";
    if (m_titlePrefix == text)
        return;
    m_titlePrefix = text;
    ApplyTitle();
}

void CPluginEditorWindow::ApplyTitle()
{
    // Prefix and name are joined without a separator, so the prefix brings its own: "Ch 1: " and
    // "Plug-In" give "Ch 1: Plug-In".
    Core::CCharString title(m_titlePrefix);
    title.Append(m_pluginName);
    SetTitle(title.GetString());
}

void CPluginEditorWindow::DetachEditor()
{
    if (m_editor)
        m_editor->GetSizeChangedEventProvider().RemoveListener(&m_sizeListener);
    // Without a native window no destroy event will come, so the editor is then closed directly.
    // The pointer is cleared last, since OnDestroy closes the editor through it.
    if (GetNativeHandle())
        Close(); // closes the editor through OnDestroy
    else if (m_editor)
        m_editor->Close();
    m_editor = nullptr;
}

bool CPluginEditorWindow::SetEditor(Plugin::IPluginEditor* editor, const DSP::IConstFilterProductInfo* productInfo,
                                    GUI::IWidget* ownerWidget)
{
    // The old editor goes even when the new one is then refused for want of a parent window.
    DetachEditor();
    id parent = nullptr;
    if (ownerWidget)
    {
        parent = ownerWidget->GetOwningWindow();
        if (!parent)
            return false;
    }
    // The cast selects the overload that takes a native window. A null owner widget arrives there
    // as a null parent.
    return SetEditor(editor, productInfo, static_cast<void*>(parent));
}

bool CPluginEditorWindow::SetEditor(Plugin::IPluginEditor* editor, const DSP::IConstFilterProductInfo* productInfo,
                                    void* parentNativeWindow)
{
    DetachEditor();
    m_editor = editor;
    if (!editor)
        return false;
    const bool visible = IsVisible();
    SetVisible(false);
    // Attached before the creation, because the editor is opened during it and may report a size
    // at once.
    editor->GetSizeChangedEventProvider().AttachListener(&m_sizeListener);
    SetTitle(kLoadingTitle);
    const bool created = CreateWithStyleFlags(static_cast<id>(parentNativeWindow), kStyleFlags);
    m_pluginName = productInfo ? productInfo->GetName() : kUnknownPluginName;
    ApplyTitle();
    SetVisible(visible);
    // When this is false the editor is still attached; the next SetEditor or the destructor
    // detaches it.
    return created;
}

void CPluginEditorWindow::OnEditorSizeChanged()
{
    id view = ContentViewOf(*this);
    if (!view || !m_editor)
        return;
    const Core::C2DSize wanted = m_editor->GetSize();
    if (wanted != GUI::GetNativeViewSize(view))
        GUI::SetNativeViewSize(view, wanted);
}

void CPluginEditorWindow::OnIdleTimer()
{
    if (m_editor)
        m_editor->Idle();
}

} // namespace Orrin::Audio::PluginHost
