/*
 * Hosts a tree of light widgets inside one native widget and shares that widget's input among
 * them. The mouse target sends an event to the captured light widget or to the one found under the
 * mouse, and the keyboard target sends keys to the focused one. Both work with the input manager,
 * which holds focus, capture and the drag and drop registrations. Handlers may remove widgets from
 * the tree, so the mouse target keeps a widget across such calls in a CWatch, which ForgetWidget
 * clears. Size and enabled state pass both ways between the adapter and the root.
 */
#include "gui/macos/light_widget_adapter.h"

#include <algorithm>

#include "gui/input_state.h"
#include "gui/light_widget_lookup.h"
#include "gui/macos/osx_native_event.h"
#include "gui/native_view.h"
#include "gui/native_window.h"
#include "gui/translated_mouse_event.h"

namespace Orrin::GUI {

namespace {

// Focus changes the framework makes itself carry an event whose native part
// does nothing when handed on.
using CEmptyEvent = Private::CDummyEvent;

// Gives the event in the widget's own coordinates by shifting it by the negated origin: for a
// widget at (30, 20), a mouse position of (50, 45) in the view becomes (20, 25).
Private::CTranslatedMouseEvent Translated(const IMouseEvent& event, const ILightWidget& widget)
{
    Private::CTranslatedMouseEvent translated(event);
    const Core::C2DPoint origin = widget.GetNativePosition();
    translated.SetOffset(Core::C2DPoint(-origin.x, -origin.y));
    return translated;
}

bool IsInKeyWindow(const IWidget& widget)
{
    // The null test matters: a widget outside any window would otherwise match when there is no
    // key window either.
    id window = widget.GetOwningWindow();
    return window && window == GetKeyWindow();
}

} // namespace

// ---------------------------------------------------------------------------
// Input manager

CLightWidgetAdapter::CInputManager::CWatch::CWatch(CInputManager& manager, ILightWidget* widget)
    : m_manager(manager), m_widget(widget)
{
    // Registered even for a null widget, so that the destructor can rely on finding the entry.
    m_manager.m_watches.push_back(this);
}

CLightWidgetAdapter::CInputManager::CWatch::~CWatch()
{
    auto& watches = m_manager.m_watches;
    // Erasing the end iterator is undefined, so the entry made by the constructor must still be in
    // the list here.
    watches.erase(std::find(watches.begin(), watches.end(), this));
}

CLightWidgetAdapter::CInputManager::CInputManager(CLightWidgetAdapter& adapter, ILightWidget* root,
                                                  CMouseTarget& mouseTarget)
    : m_adapter(adapter), m_root(root), m_mouseTarget(mouseTarget)
{
}

CLightWidgetAdapter::CInputManager::~CInputManager()
{
    // The native widget was given plain pointers to these objects, so they are withdrawn before
    // the members that own them are destroyed.
    if (m_dragSource)
        m_adapter.CWidget::RemoveDragSource(m_dragSource.get());
    if (m_dropTarget)
        m_adapter.CWidget::RemoveDropTarget(m_dropTarget.get());
}

// Moves the light focus and returns the widget that had it. The new value is stored before any
// handler runs, so handlers already see it, and a handler that calls back in here wins over the
// outer call.
ILightWidget* CLightWidgetAdapter::CInputManager::SetFocus(ILightWidget* widget)
{
    ILightWidget* previous = m_focus;
    m_focus = widget;
    if (previous && previous != widget)
        previous->GetKeyboardTarget()->OnFocusLost(CEmptyEvent());
    // The previous widget's handler may have moved the focus on.
    if (m_focus != widget)
        return previous;
    // The view should have focus exactly when a light widget does. If they differ, the view is
    // asked to change, and the new widget hears of it through CKeyboardTarget::OnFocusGained. If
    // the view already has focus, as when it moves from one light widget to another, the new
    // widget is told directly. While the view's own focus is changing, it is not asked again.
    const bool wanted = m_focus != nullptr;
    if (!m_viewFocusChanging && m_adapter.HasFocus() != wanted)
        m_adapter.SetFocus(wanted);
    else if (m_focus)
        m_focus->GetKeyboardTarget()->OnFocusGained(CEmptyEvent());
    return previous;
}

void CLightWidgetAdapter::CInputManager::DropFocus()
{
    // Unlike SetFocus(nullptr), this leaves the view's focus alone. The member is cleared first,
    // so the handler finds nothing focused.
    ILightWidget* focus = m_focus;
    m_focus = nullptr;
    if (focus)
        focus->GetKeyboardTarget()->OnFocusLost(CEmptyEvent());
}

void CLightWidgetAdapter::CInputManager::UpdateAutoFocus()
{
    // Focus follows the mouse only in the key window and while the mouse is not captured, so it is
    // not pulled away in the middle of a press.
    if (!m_adapter.IsMouseOver() || m_adapter.HasMouseCapture() || !IsInKeyWindow(m_adapter))
        return;
    // There is no event to take a position from, so the current screen position is converted to
    // the view.
    const Core::C2DPoint point = ConvertScreenToView(m_adapter.GetNativeHandle(), GetMousePosition());
    ILightWidget* target = FindLightFocusTarget(m_root, point);
    if (target && target->IsAutoFocus())
        target->SetFocus(true);
}

ILightWidget* CLightWidgetAdapter::CInputManager::SetCapture(ILightWidget* widget)
{
    // Neither widget is told of the change.
    ILightWidget* previous = m_capture;
    m_capture = widget;
    return previous;
}

void CLightWidgetAdapter::CInputManager::SetDragSourceRegistered(bool registered)
{
    if (registered)
    {
        // All light widgets share one native drag source. The first registration creates it, a
        // second only raises the count to 2, and it goes when the count is back at 0. A withdrawal
        // at 0 is ignored.
        if (++m_dragSourceCount == 1)
        {
            m_dragSource = std::make_unique<CLightWidgetAdapterDragSource>(m_root);
            m_adapter.CWidget::AddDragSource(m_dragSource.get());
        }
    }
    else if (m_dragSourceCount > 0 && --m_dragSourceCount == 0)
    {
        // Withdrawn before it is freed, because the registration is a plain pointer.
        m_adapter.CWidget::RemoveDragSource(m_dragSource.get());
        m_dragSource.reset();
    }
}

void CLightWidgetAdapter::CInputManager::SetDropTypeRegistered(const char* type, bool registered)
{
    if (!type)
        return;
    if (registered)
    {
        // Counts registrations over all types together: one type registered twice counts 2, and
        // the target stays until both are withdrawn.
        ++m_dropTypeCount;
        if (!m_dropTarget)
            m_dropTarget = std::make_unique<CLightWidgetAdapterDropTarget>(m_root);
    }
    else
    {
        // A withdrawal without a registration must not take the count below zero.
        if (m_dropTypeCount == 0 || !m_dropTarget)
            return;
        --m_dropTypeCount;
    }
    // Withdrawn with the types it had and registered again with the new
    // ones, so that the view accepts exactly the types now held.
    m_adapter.CWidget::RemoveDropTarget(m_dropTarget.get());
    m_dropTarget->RegisterType(type, registered);
    if (m_dropTypeCount > 0)
        m_adapter.CWidget::AddDropTarget(m_dropTarget.get());
    else
        m_dropTarget.reset();
}

// Clears the pointers to the widget held by the watches, the capture, the hover, the drag and drop
// objects and the focus, so that none is used after the widget is gone.
void CLightWidgetAdapter::CInputManager::ForgetWidget(ILightWidget* widget)
{
    if (!widget)
        return;
    // The search does not stop at the first match: in OnMouseMove both watches can hold the same
    // widget.
    for (CWatch* watch : m_watches)
        if (watch->m_widget == widget)
            watch->m_widget = nullptr;
    if (m_capture == widget)
        m_capture = nullptr;
    if (m_mouseTarget.GetHovered() == widget)
        m_mouseTarget.ForgetHovered();
    if (m_dragSource)
        m_dragSource->ForgetWidget(widget);
    if (m_dropTarget)
        m_dropTarget->ForgetWidget(widget);
    // Focus comes last because its handler runs outside code, which then finds the other pointers
    // already cleared.
    if (m_focus == widget)
    {
        // Cleared first, so that the widget's state no longer shows focus.
        m_focus = nullptr;
        widget->GetKeyboardTarget()->OnFocusLost(CEmptyEvent());
    }
}

// ---------------------------------------------------------------------------
// Mouse routing

CLightWidgetAdapter::CMouseTarget::CMouseTarget(CLightWidgetAdapter& adapter, ILightWidget* root,
                                                CInputManager& manager)
    : m_adapter(adapter), m_root(root), m_manager(manager)
{
}

void CLightWidgetAdapter::CMouseTarget::ButtonDown(const IMouseEvent& event, bool left)
{
    const Core::C2DPoint point = event.GetPosition();
    ILightWidget* target = FindLightMouseTarget(m_root, point);
    // Set before the handler runs, so that the handler can change it. A press over no widget also
    // replaces the capture, with null.
    m_manager.SetCapture(target);
    if (!target)
        return;
    CInputManager::CWatch watch(m_manager, target);
    if (left)
        target->GetMouseTarget()->OnLeftButtonDown(Translated(event, *target));
    else
        target->GetMouseTarget()->OnRightButtonDown(Translated(event, *target));
    // The press handler may have removed the widget, which empties the watch. A widget that
    // accepts focus itself gets none from here; otherwise focus goes to the focus target found at
    // the same point.
    if (watch.Get() && !watch.Get()->AcceptsFocus())
    {
        if (ILightWidget* focus = FindLightFocusTarget(m_root, point))
            focus->SetFocus(true);
    }
}

void CLightWidgetAdapter::CMouseTarget::OnLeftButtonDown(const IMouseEvent& event)
{
    ButtonDown(event, true);
}

void CLightWidgetAdapter::CMouseTarget::OnRightButtonDown(const IMouseEvent& event)
{
    ButtonDown(event, false);
}

void CLightWidgetAdapter::CMouseTarget::ButtonUp(const IMouseEvent& event, bool left)
{
    ILightWidget* capture = m_manager.GetCapture();
    // The captured widget gets the release wherever the mouse is; the lookup serves only when
    // nothing is captured.
    ILightWidget* receiver = capture ? capture : FindLightMouseTarget(m_root, event.GetPosition());
    if (receiver)
    {
        CInputManager::CWatch watch(m_manager, receiver);
        if (left)
            receiver->GetMouseTarget()->OnLeftButtonUp(Translated(event, *receiver));
        else
            receiver->GetMouseTarget()->OnRightButtonUp(Translated(event, *receiver));
        // Still the capture after its release handler: it gets the click.
        if (capture && watch.Get() && m_manager.GetCapture() == capture)
        {
            if (left)
                capture->GetMouseTarget()->OnLeftClick(Translated(event, *capture));
            else
                capture->GetMouseTarget()->OnRightClick(Translated(event, *capture));
        }
    }
    // With both buttons held, releasing one keeps the capture, so the other release still reaches
    // the same widget.
    if (!event.IsAnyButtonDown())
        m_manager.SetCapture(nullptr);
}

void CLightWidgetAdapter::CMouseTarget::OnLeftButtonUp(const IMouseEvent& event)
{
    ButtonUp(event, true);
}

void CLightWidgetAdapter::CMouseTarget::OnRightButtonUp(const IMouseEvent& event)
{
    ButtonUp(event, false);
}

bool CLightWidgetAdapter::CMouseTarget::OnLeftDoubleClick(const IMouseEvent& event)
{
    ILightWidget* target = FindLightMouseTarget(m_root, event.GetPosition());
    return target && target->GetMouseTarget()->OnLeftDoubleClick(Translated(event, *target));
}

void CLightWidgetAdapter::CMouseTarget::OnRightDoubleClick(const IMouseEvent& event)
{
    // The captured widget comes first here, while a left double click goes by position alone.
    ILightWidget* target = m_manager.GetCapture();
    if (!target)
        target = FindLightMouseTarget(m_root, event.GetPosition());
    if (target)
        target->GetMouseTarget()->OnRightDoubleClick(Translated(event, *target));
}

void CLightWidgetAdapter::CMouseTarget::OnMouseEnter(const IMouseEvent& event)
{
    // The old hovered widget is dropped without a leave message.
    m_hovered = nullptr;
    const Core::C2DPoint point = event.GetPosition();
    ILightWidget* target = FindLightMouseTarget(m_root, point);
    if (!target)
        return;
    CInputManager::CWatch watch(m_manager, target);
    target->GetMouseTarget()->OnMouseEnter(Translated(event, *target));
    // The enter handler may have removed the widget; storing it as hovered would then leave a
    // dangling pointer.
    if (!watch.Get())
        return;
    m_hovered = target;
    // The same conditions as in UpdateAutoFocus, with the position taken from the event.
    if (!target->AcceptsFocus() && !m_adapter.HasMouseCapture() && IsInKeyWindow(m_adapter))
    {
        ILightWidget* focus = FindLightFocusTarget(m_root, point);
        if (focus && focus->IsAutoFocus())
            focus->SetFocus(true);
    }
}

void CLightWidgetAdapter::CMouseTarget::OnMouseMove(const IMouseEvent& event)
{
    ILightWidget* capture = m_manager.GetCapture();
    ILightWidget* found = capture ? capture : FindLightMouseTarget(m_root, event.GetPosition());
    // Moving from A to B without a capture, target holds B and hovered holds A: step 2 sends A its
    // leave and step 4 sends B its enter. B's first move message comes only with the next event,
    // through step 3. Each handler may remove either widget, so the watches are read again after
    // each step.
    CInputManager::CWatch target(m_manager, found);
    CInputManager::CWatch hovered(m_manager, m_hovered);

    // 1. A captured widget the mouse left.
    if (target.Get() && m_manager.IsCaptured(target.Get()) && target.Get()->IsMouseOver() &&
        !target.Get()->HitTest(ToLightWidgetPoint(*target.Get(), event.GetPosition())))
    {
        // Copied out and no longer hovered before the call, so that a handler that comes back here
        // does not send a second leave.
        ILightWidget* left = target.Get();
        if (m_hovered == left)
            m_hovered = nullptr;
        left->GetMouseTarget()->OnMouseLeave(Translated(event, *left));
    }
    // 2. The hovered widget is not the one under the mouse any more.
    if (hovered.Get() && hovered.Get() != target.Get() && m_hovered == hovered.Get())
    {
        ILightWidget* left = hovered.Get();
        m_hovered = nullptr;
        left->GetMouseTarget()->OnMouseLeave(Translated(event, *left));
    }
    // Read again, since the leave handlers above may have removed the widget.
    ILightWidget* widget = target.Get();
    if (!widget)
        return;
    // 3. Still over the hovered widget.
    if (m_hovered == widget)
    {
        widget->GetMouseTarget()->OnMouseMove(Translated(event, *widget));
        return;
    }
    // 4. Nothing hovered: a captured widget outside only moves; otherwise the
    // widget is entered.
    if (m_manager.IsCaptured(widget) && !widget->HitTest(ToLightWidgetPoint(*widget, event.GetPosition())))
    {
        // A pressed widget thus keeps following the mouse outside its bounds. Once the mouse is
        // back inside, the hit test succeeds and it is entered again below.
        widget->GetMouseTarget()->OnMouseMove(Translated(event, *widget));
        return;
    }
    // Set before the call: if the enter handler removes the widget, ForgetWidget clears this
    // pointer too.
    m_hovered = widget;
    widget->GetMouseTarget()->OnMouseEnter(Translated(event, *widget));
}

void CLightWidgetAdapter::CMouseTarget::OnMouseOver(const IMouseEvent& event)
{
    if (ILightWidget* target = FindLightMouseTarget(m_root, event.GetPosition()))
        target->GetMouseTarget()->OnMouseOver(Translated(event, *target));
}

void CLightWidgetAdapter::CMouseTarget::OnMouseLeave(const IMouseEvent& event)
{
    // While the view itself holds the mouse, a press is still going on outside its bounds and the
    // light capture must last.
    if (!m_adapter.HasMouseCapture())
        m_manager.SetCapture(nullptr);
    ILightWidget* hovered = m_hovered;
    m_hovered = nullptr;
    if (hovered)
        hovered->GetMouseTarget()->OnMouseLeave(Translated(event, *hovered));
}

bool CLightWidgetAdapter::CMouseTarget::OnMouseDrag(const IMouseEvent& event)
{
    // Only the captured widget takes part in a drag; without one the answer is false. Dragged out
    // of its bounds, it gets the drag and then a leave; dragged back in, an enter and then the
    // drag.
    CInputManager::CWatch capture(m_manager, m_manager.GetCapture());
    if (!capture.Get())
        return false;
    if (!m_hovered && capture.Get()->HitTest(ToLightWidgetPoint(*capture.Get(), event.GetPosition())))
    {
        m_hovered = capture.Get();
        capture.Get()->GetMouseTarget()->OnMouseEnter(Translated(event, *capture.Get()));
        // The enter handler may have removed the widget or led to its removal.
        if (!capture.Get())
            return false;
    }
    const bool answer = capture.Get()->GetMouseTarget()->OnMouseDrag(Translated(event, *capture.Get()));
    // Fetched anew after the drag handler. The answer already taken is returned even when the
    // widget is gone.
    ILightWidget* widget = capture.Get();
    if (widget && m_hovered == widget && widget->IsMouseOver() &&
        !widget->HitTest(ToLightWidgetPoint(*widget, event.GetPosition())))
    {
        m_hovered = nullptr;
        widget->GetMouseTarget()->OnMouseLeave(Translated(event, *widget));
    }
    return answer;
}

void CLightWidgetAdapter::CMouseTarget::OnMouseWheel(const IMouseWheelEvent& event)
{
    // The wheel goes to the focused widget, not to the one under the mouse, and its event is
    // handed on without the shift to the widget's coordinates.
    if (ILightWidget* focus = m_manager.GetFocus())
        focus->GetMouseTarget()->OnMouseWheel(event);
}

// ---------------------------------------------------------------------------
// Keyboard routing

IKeyboardTarget* CLightWidgetAdapter::CKeyboardTarget::Focused() const
{
    // Looked up for each event: when a key-down handler moves the focus, the matching key-up goes
    // to the newly focused widget.
    ILightWidget* focus = m_manager.GetFocus();
    return focus ? focus->GetKeyboardTarget() : nullptr;
}

void CLightWidgetAdapter::CKeyboardTarget::OnKeyDown(const IKeyEvent& event)
{
    if (IKeyboardTarget* target = Focused())
        target->OnKeyDown(event);
}

void CLightWidgetAdapter::CKeyboardTarget::OnKeyUp(const IKeyEvent& event)
{
    if (IKeyboardTarget* target = Focused())
        target->OnKeyUp(event);
}

void CLightWidgetAdapter::CKeyboardTarget::OnKeyChar(const IKeyEvent& event)
{
    if (IKeyboardTarget* target = Focused())
        target->OnKeyChar(event);
}

bool CLightWidgetAdapter::CKeyboardTarget::WantsKey(const IKeyEvent& event)
{
    IKeyboardTarget* target = Focused();
    return target && target->WantsKey(event);
}

void CLightWidgetAdapter::CKeyboardTarget::OnFocusGained(const IEvent& event)
{
    // SetFocus stores the widget before it asks the view for focus, so the widget to tell is
    // already known here.
    if (IKeyboardTarget* target = Focused())
        target->OnFocusGained(event);
}

void CLightWidgetAdapter::CKeyboardTarget::OnFocusLost(const IEvent&)
{
    // The flag keeps SetFocus from asking the view to give up the focus it is already losing; the
    // light widget still gets its focus-lost call.
    m_manager.SetViewFocusChanging(true);
    m_manager.SetFocus(nullptr);
    m_manager.SetViewFocusChanging(false);
    m_manager.SetCapture(nullptr);
}

// ---------------------------------------------------------------------------
// The adapter

CLightWidgetAdapter::CLightWidgetAdapter(ILightWidget* root, int ownership)
    : m_root(root, ownership == 1),
      m_rootWidget(root),
      m_eventsTarget(*this, m_eventsHandler),
      m_inputManager(*this, root, m_mouseTarget),
      m_mouseTarget(*this, root, m_inputManager),
      m_keyboardTarget(m_inputManager)
{
    // The input manager and the mouse target refer to each other, so one is bound before the other
    // is built, and their constructors must do no more than store the references.
    if (!root)
        return;
    root->SetNativeContainer(this, &m_inputManager);
    root->GetEnabledChangedEvent().AddListener(&m_rootEnabledListener);
    root->GetSizeChangedEventProvider().AddListener(&m_rootSizeListener);
    // The listeners report later changes only, so the current size and enabled state are copied
    // once.
    SetSize(root->GetSize());
    SetEnabled(root->IsEnabled());
}

CLightWidgetAdapter::~CLightWidgetAdapter()
{
    if (ILightWidget* root = m_rootWidget)
    {
        // A root that is not owned can outlive the adapter, and the listeners are members of the
        // adapter.
        root->GetEnabledChangedEvent().RemoveListener(&m_rootEnabledListener);
        root->GetSizeChangedEventProvider().RemoveListener(&m_rootSizeListener);
        // The tree leaves the input manager before it goes.
        root->SetNativeContainer(nullptr, nullptr);
    }
    // Released here rather than with the members, so that an owned tree goes while the input
    // manager and the mouse target still exist.
    m_root.Reset();
    m_rootWidget = nullptr;
}

void CLightWidgetAdapter::OnRootSizeChanged()
{
    if (ILightWidget* root = m_rootWidget)
        SetSize(root->GetSize());
}

void CLightWidgetAdapter::OnRootEnabledChanged()
{
    if (ILightWidget* root = m_rootWidget)
        SetEnabled(root->IsEnabled());
}

void CLightWidgetAdapter::DropFocusAndHover()
{
    // The light widget is told first and the member cleared, so when the view then loses its
    // focus, CKeyboardTarget::OnFocusLost finds no widget and sends no second message.
    m_inputManager.DropFocus();
    if (HasFocus())
    {
        m_inputManager.SetViewFocusChanging(true);
        SetFocus(false);
        m_inputManager.SetViewFocusChanging(false);
    }
    // The hovered widget gets no leave message here.
    m_mouseTarget.ForgetHovered();
    m_inputManager.SetCapture(nullptr);
}

void CLightWidgetAdapter::ReleaseCapture()
{
    // Done while the children still exist, since the focused one is told of its loss. Besides
    // giving up the capture, this method empties the root.
    DropFocusAndHover();
    if (ILightWidget* root = m_rootWidget)
        root->RemoveAllChildren();
}

void CLightWidgetAdapter::SetMouseSensitive(bool sensitive)
{
    if (ILightWidget* root = m_rootWidget)
        root->SetMouseSensitive(sensitive);
    CWidget::SetMouseSensitive(sensitive);
}

bool CLightWidgetAdapter::IsMouseSensitive() const
{
    // One sensitive light widget in the tree is enough, even when the native widget's own flag is
    // off.
    return CWidget::IsMouseSensitive() || HasMouseSensitiveLightWidget(m_rootWidget);
}

bool CLightWidgetAdapter::AcceptsMouseAt(const Core::C2DPoint& point)
{
    // A point where no light widget would take the mouse is refused, although it lies inside the
    // view.
    return IsMouseSensitive() && FindLightMouseTarget(m_rootWidget, point) != nullptr;
}

void CLightWidgetAdapter::SetCursor(const ICursor* cursor)
{
    if (ILightWidget* root = m_rootWidget)
        root->SetCursor(cursor);
}

ICursor* CLightWidgetAdapter::GetCursor() const
{
    // SetCursor stores on the root, but the cursor shown is that of the hovered widget, so the
    // result is null while nothing is hovered.
    ILightWidget* hovered = m_mouseTarget.GetHovered();
    return hovered ? hovered->GetCursor() : nullptr;
}

void CLightWidgetAdapter::ResetMouseButtons()
{
    CWidget::ResetMouseButtons();
    // After a reset no release need follow to end the press, so the capture is ended here.
    m_inputManager.SetCapture(nullptr);
}

Graphics::I2DGraphics* CLightWidgetAdapter::GetGraphics()
{
    ILightWidget* root = m_rootWidget;
    return root ? root->GetRecursiveGraphics() : nullptr;
}

void CLightWidgetAdapter::CEventsTarget::OnSize(const ISizeEvent& event)
{
    // The counterpart of OnRootSizeChanged: a native resize reaches the root, and a resize of the
    // root reaches the native widget.
    if (ILightWidget* root = m_adapter.m_rootWidget)
        root->SetSize(event.GetSize());
    CWidgetEventsTarget::OnSize(event);
}

void CLightWidgetAdapter::CEventsTarget::OnEnable(const IEnableEvent& event)
{
    if (ILightWidget* root = m_adapter.m_rootWidget)
        root->SetEnabled(event.IsEnabled());
    CWidgetEventsTarget::OnEnable(event);
}

void CLightWidgetAdapter::CEventsTarget::OnDestroy(const IEvent& event)
{
    // Runs before the base class handles the destruction, while the focused light widget can still
    // be told.
    m_adapter.DropFocusAndHover();
    CWidgetEventsTarget::OnDestroy(event);
}

void CLightWidgetAdapter::ApplyRenderingScale()
{
    // The scale belongs to the native view, so there is none to read before creation. It is read
    // again when the window changes, because the new window may be on a screen with another scale.
    if (m_rootWidget && GetNativeHandle())
        m_rootWidget->GetRecursiveGraphics()->SetRenderingScale(GetNativeScaleFactor(GetNativeHandle()));
}

bool CLightWidgetAdapter::CEventsTarget::OnCreate(const IWindowCreateEvent& event)
{
    // Set first, so that the base class's handler already finds the right scale.
    m_adapter.ApplyRenderingScale();
    return CWidgetEventsTarget::OnCreate(event);
}

void CLightWidgetAdapter::CEventsTarget::OnWindowChanged(const IEvent& event)
{
    m_adapter.ApplyRenderingScale();
    CWidgetEventsTarget::OnWindowChanged(event);
}

} // namespace Orrin::GUI
