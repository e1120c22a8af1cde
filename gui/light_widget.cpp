/*
 * Implements a widget that has no native view of its own: it lives in a tree of light widgets
 * whose root hangs in one native container and shares that root's input manager. Mouse and
 * keyboard events reach a widget through its inner targets, which update the state, pass the event
 * to an optional custom handler and raise the widget's events. Invalidations climb from child to
 * container until the root hands them to the native container; painting runs back down through
 * each widget's recursive graphics, which draws directly or through a cached bitmap. Parent and
 * child each record the link between them, so SetContainer, AddChild and RemoveChild call one
 * another and rely on m_busy and on early returns to stop the recursion. Leaving a tree must
 * withdraw focus, capture and drag registrations while the old manager can still be reached.
 */
#include "gui/light_widget.h"

#include <algorithm>
#include <cmath>

#include "core/containers/iterators.h"
#include "graphics/draw_limits.h"
#include "graphics/drawing_helpers.h"
#include "gui/cursor_type.h"
#include "gui/native_view.h"
#include "gui/native_window.h"

namespace Orrin::GUI {

namespace {

// Announces or withdraws the data types a drop target accepts.
void RegisterDropTypes(IInputManager& manager, IDragDropTarget& target, bool on)
{
    // The iterator belongs to the caller, hence the unique_ptr. A target without an iterator
    // registers nothing, and the same holds when its types are withdrawn.
    std::unique_ptr<CTypeNamesIterator> types(target.GetDataTypes());
    if (!types)
        return;
    for (types->First(); !types->IsEnd(); types->Next())
        manager.SetDropTypeRegistered(types->GetValue(), on);
}

// The child a holder carries.
struct THolderToWidgetConverter
{
    // For the child list E is CChildHolder*, so Get() yields a widget pointer and the result is a
    // reference to the widget itself, not a copy.
    template <typename R, typename E>
    static R Convert(E& holder)
    {
        return *holder->Get();
    }
};

// Visits direct children only, in list order. Callers that need the whole subtree recurse from the
// function they pass in.
template <typename F>
void ForEachChild(ILightWidget& widget, F&& function)
{
    std::unique_ptr<Containers::I2WaysIterator<ILightWidget>> children(widget.CreateChildrenIterator());
    if (!children)
        return;
    for (children->First(); !children->IsEnd(); children->Next())
        function(children->GetItem());
}

// Goes depth first, parent before children, and works through ILightWidget alone, so it also
// covers children that are not CLightWidget. RegisterDragDrop, in contrast, skips those.
void ForgetSubtree(IInputManager& manager, ILightWidget& widget)
{
    manager.ForgetWidget(&widget);
    ForEachChild(widget, [&manager](ILightWidget& child) { ForgetSubtree(manager, child); });
}

// Halves move away from zero whatever the rounding mode: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double value)
{
    return static_cast<int>(std::lround(value));
}

// Used on drawing scales: 2.0 and -1.0 are whole, 1.5 is not.
bool IsWhole(double value)
{
    return std::floor(value) == value;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

CLightWidget::CLightWidget() : m_cursor(CCursor::CreateSystemCursor(kCursorNormal)) {}

// Leaves the tree first and drops the children last. From here on m_destroying makes GetSize
// answer from m_lastSize and keeps SetContainer from applying a new rendering scale.
CLightWidget::~CLightWidget()
{
    // A derived class that did not detach leaves its container here, where
    // only the widget's own state is left to answer.
    m_destroying = true;
    // The custom handlers are unhooked before the widget leaves the tree, so that a focus or mouse
    // callback raised by leaving does not reach them.
    m_customKeyboardTarget = CKeyboardTarget(nullptr);
    m_customMouseTarget = CMouseTarget(nullptr);
    if (m_container)
        SetContainer(nullptr, 1, nullptr);
    else if (m_inputManager)
    {
        // Left once for the whole subtree: the children below must not
        // withdraw their registrations a second time.
        LeaveInputManager(m_inputManager);
        // With the manager cleared, GetInputManager returns null for the children too, so
        // LeaveInputManager does nothing when RemoveAllChildren detaches them.
        m_inputManager = nullptr;
        m_nativeContainer = nullptr;
    }
    RemoveAllChildren();
}

// Yields null for a null pointer and for another implementation of ILightWidget, so callers have
// to test the result.
CLightWidget* CLightWidget::FromInterface(ILightWidget* widget)
{
    return dynamic_cast<CLightWidget*>(widget);
}

// Starts listening to the graphics. Without graphics it returns before m_attached is set, so it
// can be called again once they exist; after a success further calls do nothing.
void CLightWidget::AttachToContainer()
{
    if (m_attached)
        return;
    Graphics::I2DGraphics* graphics = GetGraphics();
    if (!graphics)
        return;
    m_attached = true;
    graphics->GetInvalidateEventProvider().AddListener(&m_graphicsInvalidateListener);
    graphics->GetSizeChangedEventProvider().AddListener(&m_graphicsSizeListener);
    // The starting value for OnGraphicsSizeChanged, which needs the previous size to repaint the
    // area the widget used to cover.
    m_lastSize = graphics->GetSize();
}

// Undoes AttachToContainer and then takes the widget out of its tree. The listeners can be removed
// only while GetGraphics still returns the graphics they were added to, so a derived class has to
// call this before its graphics go.
void CLightWidget::DetachFromContainer()
{
    if (m_attached)
    {
        if (Graphics::I2DGraphics* graphics = GetGraphics())
        {
            graphics->GetInvalidateEventProvider().RemoveListener(&m_graphicsInvalidateListener);
            graphics->GetSizeChangedEventProvider().RemoveListener(&m_graphicsSizeListener);
        }
        m_attached = false;
    }
    if (m_container)
        SetContainer(nullptr, 1, nullptr);
    else if (m_inputManager)
    {
        // A root hosted natively has no m_container, so SetContainer(nullptr) would return at once
        // and leave the registrations in place. The manager is therefore left by hand, before the
        // pointer to it is cleared.
        LeaveInputManager(m_inputManager);
        m_inputManager = nullptr;
        m_nativeContainer = nullptr;
    }
}

// ---------------------------------------------------------------------------
// State

void CLightWidget::UpdateState()
{
    // The tests run in order of precedence: disabled beats mouse over, which beats focus. A
    // focused widget under the pointer shows kStateMouseOver and goes back to kStateFocused when
    // the pointer leaves.
    EWidgetState state = kStateNormal;
    if (!m_enabled)
        state = kStateDisabled;
    else if (IsMouseOver())
        state = kStateMouseOver;
    else if (HasFocus())
        state = kStateFocused;
    m_state.SetValue(state);
}

void CLightWidget::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // The flag and the state change before the event, so listeners already see the new values.
    m_enabled = enabled;
    UpdateState();
    m_enabledEvent.Notify();
    if (IInputManager* manager = GetInputManager())
        manager->UpdateAutoFocus();
}

id CLightWidget::GetOwningWindow() const
{
    IWidgetBase* native = GetNativeContainer();
    return native ? native->GetOwningWindow() : nullptr;
}

void CLightWidget::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    // InvalidateRect passes nothing to the container while the widget is hidden. Hiding must
    // therefore invalidate before the flag changes, and showing must do so after it.
    if (m_visible)
        InvalidateInContainer();
    m_visible = visible;
    if (m_visible)
        InvalidateInContainer();
    m_visibleEvent.Notify();
    // Descendants keep their own m_visible, but their IsShown depends on this widget, so the whole
    // subtree is told.
    NotifyShownChanged();
    if (IInputManager* manager = GetInputManager())
        manager->UpdateAutoFocus();
}

// Climbs the tree: a widget is shown only if it and each container above it are visible and the
// native container at the root is shown. A tree without a native container is not shown.
bool CLightWidget::IsShown() const
{
    if (!m_visible)
        return false;
    if (m_container)
        return m_container->IsShown();
    if (m_nativeContainer)
        return m_nativeContainer->IsShown();
    return false;
}

// Translucent opacity or a mode other than kDrawOpOver lets the background matter even when the
// graphics are opaque. DrawThroughCache relies on this to decide whether to clear its bitmap.
bool CLightWidget::IsTransparent() const
{
    const Graphics::I2DGraphics* graphics = GetGraphics();
    return (graphics && const_cast<Graphics::I2DGraphics*>(graphics)->IsTransparent()) || m_opacity < 1.0 ||
           m_blendMode != Graphics::kDrawOpOver;
}

// Giving up focus works only for the current holder, so SetFocus(false) cannot take it from
// another widget. A widget with m_acceptFocus off ignores both calls.
void CLightWidget::SetFocus(bool take)
{
    IInputManager* manager = GetInputManager();
    if (!m_acceptFocus || !manager)
        return;
    if (take)
        manager->SetFocus(this);
    else if (manager->GetFocus() == this)
        manager->SetFocus(nullptr);
}

bool CLightWidget::HasFocus() const
{
    IInputManager* manager = GetInputManager();
    return manager && manager->GetFocus() == this;
}

void CLightWidget::SetOpacity(float opacity)
{
    // Clamped before the comparison, so setting 1.5 on a fully opaque widget counts as no change
    // and raises no event.
    const double clamped = std::clamp(static_cast<double>(opacity), 0.0, 1.0);
    if (clamped == m_opacity)
        return;
    m_opacity = clamped;
    InvalidateInContainer();
    m_opacityEvent.Notify();
}

void CLightWidget::SetAutoFocus(bool autoFocus)
{
    m_lightMouseTarget.SetAutoFocus(autoFocus);
    // A pointer already inside the widget will not cause another enter event, so the focus is
    // taken here.
    if (autoFocus && IsMouseOver())
        SetFocus(true);
}

bool CLightWidget::HasMouseCapture() const
{
    IInputManager* manager = GetInputManager();
    return manager && manager->IsCaptured(this);
}

// Tests this widget's own graphics and not its children; the recursive graphics cover those. The
// bounds are half open: at width 100, x = 99 can hit and x = 100 cannot.
bool CLightWidget::HitTest(const Core::C2DPoint& point)
{
    Graphics::I2DGraphics* graphics = GetGraphics();
    if (!graphics)
        return false;
    const Core::C2DSize size = graphics->GetSize();
    if (point.x < 0 || point.y < 0 || point.x >= size.width || point.y >= size.height)
        return false;
    return graphics->HitTest(point);
}

Core::TIArgEventProvider<const IKeyEvent&>& CLightWidget::GetKeyDownEventProvider(IKeyEventFilter* filter)
{
    return m_keyDownManager.GetEventProvider(filter);
}

Core::TIArgEventProvider<const IKeyEvent&>& CLightWidget::GetKeyUpEventProvider(IKeyEventFilter* filter)
{
    return m_keyUpManager.GetEventProvider(filter);
}

void CLightWidget::SetCursor(const ICursor* cursor)
{
    // Keeps a clone, so the caller's cursor may be destroyed afterwards. Null leaves the widget
    // without a cursor of its own.
    m_cursor.reset(cursor ? cursor->Clone() : nullptr);
}

void CLightWidget::SetBlendMode(int mode)
{
    // A mode cairo does not know would abort the process at the next paint.
    if (mode == m_blendMode || !Graphics::IsInEnumRange(mode, Graphics::kMaxBlendMode))
        return;
    m_blendMode = mode;
    Invalidate();
}

// The size is kept by the graphics, so without graphics the call has no effect. The widget reacts
// through its size listener, once attached.
void CLightWidget::SetSize(const Core::C2DSize& size)
{
    if (Graphics::I2DGraphics* graphics = GetGraphics())
        graphics->SetSize(size);
}

Core::C2DSize CLightWidget::GetSize() const
{
    if (m_destroying)
        return m_lastSize;
    const Graphics::I2DGraphics* graphics = GetGraphics();
    return graphics ? graphics->GetSize() : Core::C2DSize();
}

// Before there are graphics the caller gets m_sizeEvent. Listeners added to it still hear of later
// changes, because OnGraphicsSizeChanged raises it as well.
Core::IEventProvider& CLightWidget::GetSizeChangedEventProvider()
{
    Graphics::I2DGraphics* graphics = GetGraphics();
    return graphics ? graphics->GetSizeChangedEventProvider() : m_sizeEvent;
}

// ---------------------------------------------------------------------------
// Invalidation and moving

void CLightWidget::InvalidateRect(const Core::C2DRectangle& rect, bool raise)
{
    // The rectangle is in this widget's coordinates. An empty one ends the climb here, which also
    // happens when a child's area was clipped away entirely by its container.
    if (rect.IsEmpty())
        return;
    if (m_visible)
    {
        if (m_container)
        {
            Core::C2DRectangle moved = rect;
            moved.Offset(m_position);
            // Moves the area into container coordinates and cuts it to the container. For example,
            // a 50 by 20 area at the origin of a widget at (80, 10) in a 100 by 100 container
            // becomes 20 by 20 at (80, 10).
            const Core::C2DRectangle clipped = moved.Intersect(Core::C2DRectangle(Core::C2DPoint(), m_container->GetSize()));
            m_container->InvalidateRect(clipped);
        }
        else if (m_nativeContainer)
            m_nativeContainer->InvalidateRect(rect);
    }
    // Raised for hidden widgets too. The recursive graphics mark their cache dirty on
    // m_invalidateEvent, so a change made while hidden is not lost.
    if (raise)
    {
        m_invalidateEvent.Notify(rect);
        m_invalidatedEvent.Notify();
    }
}

void CLightWidget::Invalidate()
{
    InvalidateRect(Core::C2DRectangle(Core::C2DPoint(), GetSize()), true);
}

// Asks for a repaint without raising the events. The widget's own content has not changed when it
// moves, hides or fades, so its cached bitmap stays valid.
void CLightWidget::InvalidateInContainer()
{
    InvalidateRect(Core::C2DRectangle(Core::C2DPoint(), GetSize()), false);
}

void CLightWidget::OnGraphicsInvalidated(const Core::C2DRectangle& rect)
{
    InvalidateRect(rect, true);
}

void CLightWidget::OnGraphicsSizeChanged()
{
    // The graphics already have the new size, so the old area must come from m_lastSize. Shrinking
    // from 100 to 60 wide first invalidates 100, including the strip now uncovered, and then 60.
    InvalidateRect(Core::C2DRectangle(Core::C2DPoint(), m_lastSize), true);
    Invalidate();
    m_lastSize = GetSize();
    m_sizeEvent.Notify();
}

void CLightWidget::SetPosition(const Core::C2DPoint& position)
{
    if (position == m_position)
        return;
    if (m_visible)
    {
        // Invalidates at the old place and again at the new one, since InvalidateRect offsets by
        // the current m_position. A hidden widget has nothing to repaint at either.
        InvalidateInContainer();
        m_position = position;
        InvalidateInContainer();
    }
    else
        m_position = position;
    m_positionEvent.Notify();
    // Positions in the native view add up along the tree, so descendants have moved as well even
    // though their own m_position is unchanged.
    NotifyNativePositionChanged();
    if (m_visible)
    {
        if (IInputManager* manager = GetInputManager())
            manager->UpdateAutoFocus();
    }
}

void CLightWidget::MoveBy(const Core::C2DVector& delta)
{
    if (delta.x == 0 && delta.y == 0)
        return;
    Core::C2DPoint position = m_position;
    position += delta;
    SetPosition(position);
}

void CLightWidget::BringToFront()
{
    // Kept in a local because RemoveChild clears m_container through SetContainer.
    ILightWidget* container = m_container;
    if (!container)
        return;
    // Children are painted in list order, so adding the child again at the end puts it on top. The
    // ownership mode returned by the removal is passed back in, which keeps it unchanged.
    const int ownership = container->RemoveChild(this);
    container->AddChild(this, ownership, nullptr);
}

// ---------------------------------------------------------------------------
// The tree

IWidgetBase* CLightWidget::GetNativeContainer() const
{
    // Walks up to the root, because a native container is recorded only there. The result is null
    // if the root has none or is not a CLightWidget.
    const ILightWidget* widget = this;
    while (const ILightWidget* container = widget->GetContainer())
        widget = container;
    if (widget == this)
        return m_nativeContainer;
    const CLightWidget* root = dynamic_cast<const CLightWidget*>(widget);
    return root ? root->m_nativeContainer : nullptr;
}

IWidget* CLightWidget::GetParentWidget()
{
    if (m_container)
        return m_container->GetParentWidget();
    return dynamic_cast<IWidget*>(m_nativeContainer);
}

// Adds the positions up to the root: a widget at (10, 10) in a root at (5, 20) gives (15, 30).
Core::C2DPoint CLightWidget::GetNativePosition() const
{
    Core::C2DPoint position = m_position;
    if (m_container)
        position += m_container->GetNativePosition();
    return position;
}

// Only the root's m_inputManager counts. It must therefore be asked for before m_container is
// cleared, as SetContainer and SetNativeContainer do.
IInputManager* CLightWidget::GetInputManager() const
{
    return m_container ? m_container->GetInputManager() : m_inputManager;
}

Core::C2DPoint CLightWidget::GetScreenPosition() const
{
    IWidget* parent = const_cast<CLightWidget*>(this)->GetParentWidget();
    if (!parent)
        return Core::C2DPoint();
    return ConvertViewToScreen(parent->GetNativeHandle(), GetNativePosition());
}

void CLightWidget::NotifyShownChanged()
{
    m_shownEvent.Notify();
    ForEachChild(*this, [](ILightWidget& child) { child.NotifyShownChanged(); });
}

void CLightWidget::NotifyNativePositionChanged()
{
    m_nativePositionEvent.Notify();
    ForEachChild(*this, [](ILightWidget& child) { child.NotifyNativePositionChanged(); });
}

// Needs the subtree still complete, since both steps walk the children. Null is accepted and means
// there is nothing to leave.
void CLightWidget::LeaveInputManager(IInputManager* manager)
{
    if (!manager)
        return;
    ForgetSubtree(*manager, *this);
    RegisterDragDrop(manager, false);
}

// Sources count once per widget however many there are, matching AddDragSource and
// RemoveDragSource, which report the first and the last. Drop types are reported for each target.
// Calls with on and off balance as long as the lists stay the same in between.
void CLightWidget::RegisterOwnDragDrop(IInputManager* manager, bool on)
{
    if (!m_dragSources.empty())
        manager->SetDragSourceRegistered(on);
    for (IDragDropTarget* target : m_dropTargets)
        RegisterDropTypes(*manager, *target, on);
}

void CLightWidget::RegisterDragDrop(IInputManager* manager, bool on)
{
    if (!manager)
        return;
    RegisterOwnDragDrop(manager, on);
    ForEachChild(*this, [manager, on](ILightWidget& child) {
        if (CLightWidget* light = FromInterface(&child))
            light->RegisterDragDrop(manager, on);
    });
}

void CLightWidget::ApplyRenderingScale(IWidgetBase* oldNative)
{
    // The scale belongs to the native view, so there is nothing to do while the root is the same
    // or the tree has none. Otherwise the new scale goes down to the whole subtree.
    IWidgetBase* native = GetNativeContainer();
    if (native == oldNative || !native)
        return;
    IWidget* widget = dynamic_cast<IWidget*>(native);
    id view = widget ? widget->GetNativeHandle() : nullptr;
    if (!view)
        return;
    m_recursiveGraphics.SetRenderingScale(GetNativeScaleFactor(view));
}

// Moves the widget between light containers and may be called first or from AddChild. When it
// comes first, container->AddChild calls back here and returns at once because m_container already
// matches. When AddChild comes first, the nested AddChild is stopped by m_busy.
void CLightWidget::SetContainer(ILightWidget* container, int ownership, ILightWidget* after)
{
    if (container == m_container)
        return;
    IWidgetBase* oldNative = GetNativeContainer();
    // The whole subtree leaves the old tree, not only this widget: its focus,
    // capture or hover would otherwise dangle once it is deleted.
    LeaveInputManager(GetInputManager());
    // Cleared before the old container removes its holder, so that its call
    // back into here returns at once.
    ILightWidget* old = m_container;
    m_container = nullptr;
    m_nativeContainer = nullptr;
    m_inputManager = nullptr;
    if (old)
        old->RemoveChild(this);
    m_container = container;
    if (container)
        container->AddChild(this, ownership, after);
    // Registers with the new tree's manager; the old one was left above. A null manager is
    // ignored, so the subtree registers later, when its root gets one.
    RegisterDragDrop(GetInputManager(), true);
    if (!m_destroying)
        ApplyRenderingScale(oldNative);
}

// Makes the widget a root inside a native container, or takes it out of one when native is null. A
// surrounding light container is left first.
void CLightWidget::SetNativeContainer(IWidgetBase* native, IInputManager* manager)
{
    IWidgetBase* oldNative = GetNativeContainer();
    IInputManager* oldManager = GetInputManager();
    // Focus, capture and hover are dropped even if the manager stays the same, because the widget
    // is changing its place.
    if (oldManager)
        ForgetSubtree(*oldManager, *this);
    if (m_container)
    {
        // Leaves the light container without touching the managers: the
        // registrations move below.
        ILightWidget* old = m_container;
        m_container = nullptr;
        old->RemoveChild(this);
    }
    m_nativeContainer = native;
    m_inputManager = manager;
    // Drag and drop registrations move only when the manager differs. The old manager was saved at
    // the start because GetInputManager no longer returns it here.
    if (manager != oldManager)
    {
        RegisterDragDrop(oldManager, false);
        RegisterDragDrop(manager, true);
    }
    ApplyRenderingScale(oldNative);
}

std::vector<CLightWidget::CChildHolder*>::iterator CLightWidget::FindChild(ILightWidget* child)
{
    // The set answers for strangers without walking the list, so m_childSet and m_children must
    // always change together.
    if (m_childSet.find(child) == m_childSet.end())
        return m_children.end();
    // From both ends: children are added at the end and usually leave from
    // either end.
    for (size_t front = 0, back = m_children.size(); front < back; ++front)
    {
        // With four children the order is 3, 0, 2, 1. The loop ends when the two indices meet, and
        // with an odd count the middle one is looked at twice, which does no harm.
        if (m_children[--back]->Get() == child)
            return m_children.begin() + static_cast<std::ptrdiff_t>(back);
        if (m_children[front]->Get() == child)
            return m_children.begin() + static_cast<std::ptrdiff_t>(front);
    }
    return m_children.end();
}

Core::C2DRectangle CLightWidget::GetChildRect(ILightWidget* child) const
{
    return Core::C2DRectangle(child->GetPosition(), child->GetSize());
}

// Adds a child or, if it is already here, updates only its ownership and leaves its place as it
// is. Calls made while another change to the list is running are ignored.
void CLightWidget::AddChild(ILightWidget* child, int ownership, ILightWidget* after)
{
    if (m_busy || !child || child == this)
        return;
    m_busy = true;
    // The child leaves its former container and manager before it enters the list here. Its call
    // back into AddChild returns because m_busy is set.
    child->SetContainer(this, ownership, after);
    auto present = FindChild(child);
    if (present != m_children.end())
        (*present)->Set(child, ownership == 1);
    else
    {
        // Placed right behind after, or at the end if after is null, is the child itself or is not
        // in this container.
        auto position = m_children.end();
        if (after && after != child)
        {
            auto found = FindChild(after);
            if (found != m_children.end())
                position = found + 1;
        }
        m_children.insert(position, new CChildHolder(child, ownership == 1));
        m_childSet.insert(child);
        child->Invalidate();
    }
    m_busy = false;
}

// Returns the ownership mode the child had, so the caller can add it elsewhere on the same terms.
// An unknown child gives 0, and so does a call made while the list is changing.
int CLightWidget::RemoveChild(ILightWidget* child)
{
    if (m_busy)
        return 0;
    auto found = FindChild(child);
    if (found == m_children.end())
        return 0;
    m_busy = true;
    CChildHolder* holder = *found;
    // Read before Release, and the child is used further down, so the holder has to give it up
    // before it is deleted at the end.
    const int ownership = holder->GetMode();
    holder->Release();
    m_children.erase(found);
    m_childSet.erase(child);
    const Core::C2DRectangle rect = GetChildRect(child);
    child->SetContainer(nullptr, 1, nullptr);
    // The child can no longer reach this container, so the area it covered is repainted from here.
    InvalidateRect(rect);
    delete holder;
    m_busy = false;
    return ownership;
}

void CLightWidget::RemoveAllChildren()
{
    // Taken out first: listeners of the invalidations below may change the
    // list again.
    std::vector<CChildHolder*> children;
    children.swap(m_children);
    m_childSet.clear();
    const bool wasBusy = m_busy;
    // Stops the RemoveChild call that each child makes from SetContainer, and additions by
    // listeners. The earlier value is restored because this may run inside another change.
    m_busy = true;
    for (CChildHolder* holder : children)
    {
        ILightWidget* child = holder->Get();
        InvalidateRect(GetChildRect(child));
        // The child learns that it has no container any more, and its
        // subtree leaves the input manager before an owned child is deleted.
        child->SetContainer(nullptr, 1, nullptr);
        delete holder;
    }
    m_busy = wasBusy;
}

Containers::I2WaysIterator<ILightWidget>* CLightWidget::CreateChildrenIterator()
{
    // The caller owns the iterator and has to delete it; ForEachChild does so with a unique_ptr.
    return new Containers::TStd2WaysIterator<std::vector<CChildHolder*>, ILightWidget, THolderToWidgetConverter>(
        m_children);
}

// ---------------------------------------------------------------------------
// Drag and drop registration

bool CLightWidget::AddDragSource(IDragDropSource* source)
{
    const bool wasEmpty = m_dragSources.empty();
    // The GUI prefix selects the free helper, since the plain name would find this member
    // function. A refused source changes no registration.
    if (!GUI::AddDragSource(m_dragSources, source))
        return false;
    if (wasEmpty)
    {
        if (IInputManager* manager = GetInputManager())
            manager->SetDragSourceRegistered(true);
    }
    return true;
}

bool CLightWidget::RemoveDragSource(IDragDropSource* source)
{
    if (!GUI::RemoveDragSource(m_dragSources, source))
        return false;
    if (m_dragSources.empty())
    {
        if (IInputManager* manager = GetInputManager())
            manager->SetDragSourceRegistered(false);
    }
    return true;
}

bool CLightWidget::AddDropTarget(IDragDropTarget* target)
{
    if (!GUI::AddDropTarget(m_dropTargets, target))
        return false;
    if (IInputManager* manager = GetInputManager())
        RegisterDropTypes(*manager, *target, true);
    return true;
}

bool CLightWidget::RemoveDropTarget(IDragDropTarget* target)
{
    if (!GUI::RemoveDropTarget(m_dropTargets, target))
        return false;
    // The target is asked for its types again after it has left the list, so it must still exist
    // and should name the same types as when it was added.
    if (IInputManager* manager = GetInputManager())
        RegisterDropTypes(*manager, *target, false);
    return true;
}

// A point outside the widget or its shape finds no source, whatever the registered sources would
// answer themselves.
IDragDropSource* CLightWidget::GetDragSourceAt(const Core::C2DPoint& point)
{
    return HitTest(point) ? FindDragSource(m_dragSources, point) : nullptr;
}

IDragDropTarget* CLightWidget::GetDropTargetAt(const Core::C2DPoint& point)
{
    return HitTest(point) ? FindDropTarget(m_dropTargets, point) : nullptr;
}

// ---------------------------------------------------------------------------
// Mouse target

void CLightWidget::CLightMouseTarget::SetMouseOver(bool over)
{
    m_mouseOver = over;
    m_widget.UpdateState();
}

// Shared by both buttons. Focus is requested before the custom handler runs, so a handler that
// moves the focus elsewhere has the last word. On a press m_nativeEvent comes before the custom
// handler; on a release it comes after.
void CLightWidget::CLightMouseTarget::ButtonDown(const IMouseEvent& event, bool left)
{
    SetMouseOver(true);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.SetFocus(true);
    if (left)
        m_widget.m_customMouseTarget.OnLeftButtonDown(event);
    else
        m_widget.m_customMouseTarget.OnRightButtonDown(event);
    m_widget.m_mouseButtonEvent.Notify(event);
}

void CLightWidget::CLightMouseTarget::OnLeftButtonDown(const IMouseEvent& event)
{
    ButtonDown(event, true);
}

void CLightWidget::CLightMouseTarget::OnRightButtonDown(const IMouseEvent& event)
{
    ButtonDown(event, false);
}

void CLightWidget::CLightMouseTarget::OnLeftButtonUp(const IMouseEvent& event)
{
    m_widget.m_customMouseTarget.OnLeftButtonUp(event);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.m_mouseButtonEvent.Notify(event);
}

void CLightWidget::CLightMouseTarget::OnRightButtonUp(const IMouseEvent& event)
{
    m_widget.m_customMouseTarget.OnRightButtonUp(event);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.m_mouseButtonEvent.Notify(event);
}

void CLightWidget::CLightMouseTarget::OnLeftClick(const IMouseEvent& event)
{
    m_widget.m_customMouseTarget.OnLeftClick(event);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.m_mouseButtonEvent.Notify(event);
}

bool CLightWidget::CLightMouseTarget::OnLeftDoubleClick(const IMouseEvent& event)
{
    // The custom handler alone decides the answer. It is kept while the events are raised, so
    // listeners hear of the double click but cannot change the result.
    const bool answer = m_widget.m_customMouseTarget.OnLeftDoubleClick(event);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.m_mouseButtonEvent.Notify(event);
    m_widget.m_doubleClickEvent.Notify(event);
    return answer;
}

void CLightWidget::CLightMouseTarget::OnRightClick(const IMouseEvent& event)
{
    m_widget.m_customMouseTarget.OnRightClick(event);
    m_widget.m_nativeEvent.Notify(event);
}

void CLightWidget::CLightMouseTarget::OnRightDoubleClick(const IMouseEvent& event)
{
    m_widget.m_customMouseTarget.OnRightDoubleClick(event);
    m_widget.m_nativeEvent.Notify(event);
}

void CLightWidget::CLightMouseTarget::OnMouseEnter(const IMouseEvent& event)
{
    // The flag is set before m_mouseOverEvent, so its listeners read the new value.
    SetMouseOver(true);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.m_mouseOverEvent.Notify();
    if (m_autoFocus)
    {
        IWidget* native = m_widget.GetParentWidget();
        // Hovering takes the focus only if the native widget has no mouse capture and its window
        // is the key window. Otherwise a drag passing over, or a pointer above a background
        // window, would move the focus.
        if (native && !native->HasMouseCapture())
        {
            id window = native->GetOwningWindow();
            if (window && window == GetKeyWindow())
                m_widget.SetFocus(true);
        }
    }
    m_widget.m_customMouseTarget.OnMouseEnter(event);
}

void CLightWidget::CLightMouseTarget::OnMouseMove(const IMouseEvent& event)
{
    m_widget.m_customMouseTarget.OnMouseMove(event);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.m_mouseMoveEvent.Notify(event.GetPosition());
}

void CLightWidget::CLightMouseTarget::OnMouseOver(const IMouseEvent& event)
{
    SetMouseOver(true);
    m_widget.m_customMouseTarget.OnMouseOver(event);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.m_pointEvent.Notify(event.GetPosition());
}

void CLightWidget::CLightMouseTarget::OnMouseLeave(const IMouseEvent& event)
{
    SetMouseOver(false);
    m_widget.m_customMouseTarget.OnMouseLeave(event);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.m_mouseOverEvent.Notify();
}

bool CLightWidget::CLightMouseTarget::OnMouseDrag(const IMouseEvent& event)
{
    const bool answer = m_widget.m_customMouseTarget.OnMouseDrag(event);
    m_widget.m_nativeEvent.Notify(event);
    return answer;
}

void CLightWidget::CLightMouseTarget::OnMouseWheel(const IMouseWheelEvent& event)
{
    m_widget.m_customMouseTarget.OnMouseWheel(event);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.m_wheelEvent.Notify(event);
}

// ---------------------------------------------------------------------------
// Keyboard target

void CLightWidget::CLightKeyboardTarget::OnKeyDown(const IKeyEvent& event)
{
    m_widget.m_customKeyboardTarget.OnKeyDown(event);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.m_keyDownManager.Notify(event);
}

void CLightWidget::CLightKeyboardTarget::OnKeyUp(const IKeyEvent& event)
{
    m_widget.m_customKeyboardTarget.OnKeyUp(event);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.m_keyUpManager.Notify(event);
}

void CLightWidget::CLightKeyboardTarget::OnKeyChar(const IKeyEvent& event)
{
    m_widget.m_customKeyboardTarget.OnKeyChar(event);
    m_widget.m_nativeEvent.Notify(event);
}

// The key is wanted if the custom handler or either event manager accepts it; the first to accept
// ends the search. m_nativeEvent is raised whatever the answer.
bool CLightWidget::CLightKeyboardTarget::WantsKey(const IKeyEvent& event)
{
    const bool wanted = m_widget.m_customKeyboardTarget.WantsKey(event) || m_widget.m_keyDownManager.Accept(event) ||
                        m_widget.m_keyUpManager.Accept(event);
    m_widget.m_nativeEvent.Notify(event);
    return wanted;
}

// UpdateState asks the input manager who has the focus, so the manager must have recorded the
// change before it calls here. OnFocusLost depends on the same order.
void CLightWidget::CLightKeyboardTarget::OnFocusGained(const IEvent& event)
{
    m_widget.UpdateState();
    m_widget.m_customKeyboardTarget.OnFocusGained(event);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.m_focusEvent.Notify();
}

void CLightWidget::CLightKeyboardTarget::OnFocusLost(const IEvent& event)
{
    m_widget.UpdateState();
    m_widget.m_customKeyboardTarget.OnFocusLost(event);
    m_widget.m_nativeEvent.Notify(event);
    m_widget.m_focusEvent.Notify();
}

// ---------------------------------------------------------------------------
// Recursive graphics

CLightWidget::CRecursiveGraphics::CRecursiveGraphics(CLightWidget& widget)
    : m_widget(widget), m_invalidateListener(&CRecursiveGraphics::OnWidgetInvalidated, this)
{
    // The event must already exist here and still exist in the destructor, so the widget has to
    // declare m_invalidateEvent ahead of its recursive graphics.
    m_widget.m_invalidateEvent.AddListener(&m_invalidateListener);
}

CLightWidget::CRecursiveGraphics::~CRecursiveGraphics()
{
    m_widget.m_invalidateEvent.RemoveListener(&m_invalidateListener);
}

void CLightWidget::CRecursiveGraphics::OnWidgetInvalidated(const Core::C2DRectangle& rect)
{
    // Marked before the event goes out, so a listener that draws at once does not get the old
    // bitmap.
    m_cacheDirty = true;
    m_invalidateEvent.Notify(rect);
}

// Switching buffering off frees the bitmap. DrawThroughCache may still create one when opacity or
// blending calls for it, but then redraws it on each pass.
void CLightWidget::CRecursiveGraphics::SetBuffered(bool buffered)
{
    m_buffered = buffered;
    if (!buffered)
        m_cache.reset();
}

// Paints the widget with its subtree, the origin being the widget's top left corner. Opacity and
// blending have to act on the finished group: at opacity 0.5 a child drawn directly would let its
// parent shine through.
void CLightWidget::CRecursiveGraphics::Draw(Graphics::IDrawSurface& surface)
{
    Graphics::I2DGraphics* graphics = m_widget.GetGraphics();
    if (!m_widget.m_visible || !graphics)
        return;
    const Core::C2DSize size = graphics->GetSize();
    surface.SaveState();
    Graphics::ClipToRect(surface, Core::C2DRectangle(Core::C2DPoint(), size));
    const bool hasChildren = !m_widget.m_children.empty();
    const double opacity = m_widget.m_opacity;
    bool graphicsTakesOpacity = false;
    // The opacity is applied once, when the cache is painted, so the graphics go back to 1.0; 0.5
    // applied at both places would give 0.25. A single unbuffered widget may let its graphics fade
    // themselves and spare the bitmap.
    if (hasChildren || m_buffered)
        graphics->SetOpacity(1.0);
    else
        graphicsTakesOpacity = graphics->SetOpacity(opacity);
    const bool over = m_widget.m_blendMode == Graphics::kDrawOpOver;
    surface.GetSettings().SetBlendMode(static_cast<Graphics::BlendMode>(m_widget.m_blendMode));
    // The cache is needed for a buffered widget, for an opacity the graphics did not take, and for
    // a special blend mode with children. Everything else is drawn straight to the surface.
    const bool direct = !m_buffered && !(opacity < 1.0 && !graphicsTakesOpacity) && !(!over && hasChildren);
    if (direct)
        DrawContent(surface);
    else if (opacity > 0.0)
        DrawThroughCache(surface);
    surface.RestoreState();
}

// Renders the widget into a bitmap at device resolution and paints that with the opacity and blend
// mode set by Draw. The bitmap is reused only for buffered widgets.
void CLightWidget::CRecursiveGraphics::DrawThroughCache(Graphics::IDrawSurface& surface)
{
    const Core::C2DSize size = m_widget.GetSize();
    if (size.width <= 0 || size.height <= 0)
        return;
    // The scale is negative on a flipped axis, so its absolute value gives the size; a zero scale
    // falls back to the widget's own size. At scale 2, a 100 by 50 widget gets a full size of 200
    // by 100.
    const Geometry::Point scale = surface.UserToDeviceDistance();
    Core::C2DSize fullSize = size;
    if (scale.x != 0.0 && scale.y != 0.0)
        fullSize = Core::C2DSize(RoundHalfAway(size.width * std::fabs(scale.x)),
                                 RoundHalfAway(size.height * std::fabs(scale.y)));
    if (fullSize.width <= 0 || fullSize.height <= 0)
        return;
    // Taken from the rounded size, not from the scale. A width of 101 at scale 1.5 is 151.5, which
    // rounds to 152, so the factor is about 1.505 and the content fills the last pixel column.
    const double toCacheX = static_cast<double>(fullSize.width) / size.width;
    const double toCacheY = static_cast<double>(fullSize.height) / size.height;

    // Only the part that can show is cached: the surface is already clipped
    // to the widget, the view and the area being redrawn. A widget far
    // larger than its view would otherwise ask for gigabytes.
    const Geometry::Rectangle<double> clip = surface.GetClipping().GetClipExtents();
    // Rounds outwards and stays within the full size. With the factor 1.505, a clip from 10 to 30
    // becomes pixels 15 to 46, so partly covered pixels at the edges are included.
    const auto cachePixel = [](double value, double factor, int limit, bool up) {
        const double scaled = value * factor;
        const double rounded = up ? std::ceil(scaled) : std::floor(scaled);
        return static_cast<int>(std::clamp(rounded, 0.0, static_cast<double>(limit)));
    };
    const int left = cachePixel(clip.x, toCacheX, fullSize.width, false);
    const int top = cachePixel(clip.y, toCacheY, fullSize.height, false);
    const int right = cachePixel(clip.x + clip.width, toCacheX, fullSize.width, true);
    const int bottom = cachePixel(clip.y + clip.height, toCacheY, fullSize.height, true);
    const Core::C2DRectangle area(left, top, right - left, bottom - top);
    if (area.IsEmpty())
        return;

    // The bitmap covers the request if its area contains the needed one at the same full size. A
    // change of size or scale therefore renders anew, while a smaller clip inside the cached area
    // does not.
    const bool covered = m_cache && m_cacheFullSize == fullSize && m_cacheArea.Intersect(area) == area;
    if (!covered || (m_cacheDirty || !m_buffered))
    {
        // A bitmap of the right size is used again to save the allocation.
        if (!m_cache || m_cache->GetSize() != area.size)
        {
            m_cache.reset();
            m_cache = std::make_unique<Graphics::CDIBBitmap>(area.size, 32);
        }
        // A reused bitmap still holds the last picture, which would show through wherever the new
        // content is transparent.
        if (m_widget.IsTransparent())
            m_cache->Clear();
        m_cacheFullSize = fullSize;
        m_cacheArea = area;
        std::unique_ptr<Graphics::IDrawSurface> cacheSurface(m_cache->CreateDrawSurface());
        if (!cacheSurface)
            return;
        // The scale acts on a point first and the translation second, so widget coordinates turn
        // into full size pixels and then shift until the cached area starts at (0, 0).
        cacheSurface->GetTransform().Translate(-area.origin.x, -area.origin.y);
        cacheSurface->GetTransform().Scale(toCacheX, toCacheY);
        DrawContent(*cacheSurface);
        // The drawing surface is closed before the bitmap serves as a source below.
        cacheSurface.reset();
        m_cacheDirty = false;
    }
    surface.SaveState();
    // Undoes the factors so that one unit is one cache pixel. The source offset and the clip below
    // can then use m_cacheArea, which may be larger than the area asked for.
    surface.GetTransform().Scale(1.0 / toCacheX, 1.0 / toCacheY);
    surface.GetSource().SetBitmap(*m_cache, -m_cacheArea.origin.x, -m_cacheArea.origin.y, Graphics::kExtendNone,
                                  Graphics::kFilterGood);
    Graphics::ClipToRect(surface, m_cacheArea);
    if (m_widget.m_opacity == 1.0)
        surface.Paint();
    else
        surface.PaintWithAlpha(m_widget.m_opacity);
    surface.RestoreState();
}

// Draws the widget's own graphics and then the children on top, in list order. The caller's clip
// and transform are back in place when it returns.
void CLightWidget::CRecursiveGraphics::DrawContent(Graphics::IDrawSurface& surface)
{
    const Core::C2DRectangle bounds(Core::C2DPoint(), m_widget.GetSize());
    surface.SaveState();
    // Children that paint opaquely hide parts of the widget's own graphics.
    for (CChildHolder* holder : m_widget.m_children)
    {
        // Once nothing is left of the clip, the remaining children cannot take away more, and the
        // widget's own graphics are skipped entirely.
        if (Graphics::IsClipEmpty(surface))
            break;
        ILightWidget* child = holder->Get();
        if (child->IsVisible())
            child->GetRecursiveGraphics()->ExcludeOpaqueArea(surface, child->GetPosition(), bounds);
    }
    if (!Graphics::IsClipEmpty(surface))
    {
        // Excluded areas do not fall on device pixels at a fractional scale:
        // their edges would show.
        const Geometry::Point scale = surface.UserToDeviceDistance();
        if (!IsWhole(scale.x) || !IsWhole(scale.y))
        {
            // Restoring brings back the clip without the exclusions, and saving again keeps the
            // pair balanced for the RestoreState below. At scale 1.5 the graphics are thus drawn
            // in full beneath the children; at 2.0 the exclusions stay.
            surface.RestoreState();
            surface.SaveState();
        }
        m_widget.GetGraphics()->Draw(surface);
    }
    surface.RestoreState();
    // Walks the list directly, so nothing called while drawing may add or remove children of this
    // widget.
    for (CChildHolder* holder : m_widget.m_children)
    {
        ILightWidget* child = holder->Get();
        if (!child->IsVisible())
            continue;
        surface.SaveState();
        Graphics::ClipToRect(surface, m_widget.GetChildRect(child));
        if (!Graphics::IsClipEmpty(surface))
        {
            // The clip was set in parent coordinates; the translation then gives the child its own
            // origin. The restore after it keeps both from reaching the next sibling.
            const Core::C2DPoint position = child->GetPosition();
            surface.GetTransform().Translate(position.x, position.y);
            child->GetRecursiveGraphics()->Draw(surface);
        }
        surface.RestoreState();
    }
}

// Hits if the widget's graphics or those of a descendant contain the point. The point is shifted
// into each child's coordinates: (15, 30) for a child at (10, 10) becomes (5, 20).
bool CLightWidget::CRecursiveGraphics::HitTest(const Core::C2DPoint& point)
{
    Graphics::I2DGraphics* graphics = m_widget.GetGraphics();
    if (graphics && graphics->HitTest(point))
        return true;
    for (CChildHolder* holder : m_widget.m_children)
    {
        ILightWidget* child = holder->Get();
        const Core::C2DPoint position = child->GetPosition();
        if (child->GetRecursiveGraphics()->HitTest(Core::C2DPoint(point.x - position.x, point.y - position.y)))
            return true;
    }
    return false;
}

// Returns false when the opacity cannot be applied here, and the calling Draw then uses its own
// cache. A buffered widget accepts any value because its cache is painted with it; an unbuffered
// one needs graphics that accept it and no children.
bool CLightWidget::CRecursiveGraphics::SetOpacity(double opacity)
{
    if (!m_buffered)
    {
        Graphics::I2DGraphics* graphics = m_widget.GetGraphics();
        if (!m_widget.m_children.empty() || !graphics || !graphics->SetOpacity(opacity))
            return false;
    }
    m_widget.m_opacity = opacity;
    return true;
}

bool CLightWidget::CRecursiveGraphics::IsTransparent()
{
    Graphics::I2DGraphics* graphics = m_widget.GetGraphics();
    // Without graphics nothing is painted, which counts as transparent.
    return !graphics || graphics->IsTransparent();
}

// Takes out of the clip what this subtree will cover completely, so that the parent does not paint
// beneath it. The offset is the widget's position in the surface's coordinates.
void CLightWidget::CRecursiveGraphics::ExcludeOpaqueArea(Graphics::IDrawSurface& surface, const Core::C2DPoint& offset,
                                                         const Core::C2DRectangle& clip)
{
    Graphics::I2DGraphics* graphics = m_widget.GetGraphics();
    // A faded, hidden or specially blended widget still needs what lies behind it, so neither it
    // nor its children exclude anything.
    if (!graphics || !m_widget.m_visible || m_widget.m_opacity != 1.0 ||
        m_widget.m_blendMode != Graphics::kDrawOpOver)
        return;
    graphics->ExcludeOpaqueArea(surface, offset, clip);
    // Opaque graphics have already excluded their own area, and children are clipped to that area
    // when drawn, so asking them would add nothing.
    if (!graphics->IsTransparent())
        return;
    // Children may exclude only what lies inside this widget, since painting is cut there too. A
    // child reaching past the edge would otherwise leave a hole in the parent.
    const Core::C2DRectangle inner = Core::C2DRectangle(offset, graphics->GetSize()).Intersect(clip);
    for (CChildHolder* holder : m_widget.m_children)
    {
        ILightWidget* child = holder->Get();
        if (!child->IsVisible())
            continue;
        // Offsets add up on the way down: a child at (5, 0) in a widget at (10, 10) is excluded at
        // (15, 10).
        Core::C2DPoint position = child->GetPosition();
        position += offset;
        child->GetRecursiveGraphics()->ExcludeOpaqueArea(surface, position, inner);
    }
}

// Passes the scale to the graphics of each widget in the subtree, visible or not, so one shown
// later already has the right value.
void CLightWidget::CRecursiveGraphics::SetRenderingScale(double scale)
{
    if (Graphics::I2DGraphics* graphics = m_widget.GetGraphics())
        graphics->SetRenderingScale(scale);
    for (CChildHolder* holder : m_widget.m_children)
        holder->Get()->GetRecursiveGraphics()->SetRenderingScale(scale);
}

void CLightWidget::CRecursiveGraphics::SetSize(const Core::C2DSize& size)
{
    // The size, its getter and its event all lead back to the widget, so the recursive graphics
    // hold no size that could drift apart from it.
    m_widget.SetSize(size);
}

Core::C2DSize CLightWidget::CRecursiveGraphics::GetSize() const
{
    return m_widget.GetSize();
}

Core::IEventProvider& CLightWidget::CRecursiveGraphics::GetSizeChangedEventProvider()
{
    return m_widget.GetSizeChangedEventProvider();
}

} // namespace Orrin::GUI
