/*
 * Lets the platform see a whole tree of light widgets as a single drag source and a single drop
 * target. The source side looks up the light source when a drag starts and keeps it, with its
 * widget, until the drag ends or the widget is forgotten. The target side looks up again as the
 * pointer moves and turns a change of light target into a leave and an enter. Registered type
 * names are counted separately from the drag in progress.
 */
#include "gui/light_widget_adapter_drag_drop.h"

#include "core/containers/iterators.h"
#include "gui/light_widget_lookup.h"
#include "gui/translated_mouse_event.h"

namespace Orrin::GUI {

namespace {

// Shifts the event by the negated native position: a widget at (30, 20) gets the offset (-30,
// -20), so a pointer at (35, 28) arrives as (5, 8).
Private::CTranslatedMouseEvent Translated(const IMouseEvent& event, const ILightWidget& widget)
{
    Private::CTranslatedMouseEvent translated(event);
    const Core::C2DPoint origin = widget.GetNativePosition();
    translated.SetOffset(Core::C2DPoint(-origin.x, -origin.y));
    return translated;
}

} // namespace

// ---------------------------------------------------------------------------
// Drag source

bool CLightWidgetAdapterDragSource::CanStartDrag(const Core::C2DPoint& point)
{
    // Leaves the remembered source alone, so asking during a drag does not disturb it.
    return FindLightDragSource(m_root, point).second != nullptr;
}

int32_t CLightWidgetAdapterDragSource::OnDragStart(const Core::C2DPoint& point, const IMouseEvent& event)
{
    const auto [widget, source] = FindLightDragSource(m_root, point);
    // Widget and source are set or cleared together; a start that finds no source also drops what
    // an earlier drag left.
    m_widget = source ? widget : nullptr;
    m_source = source;
    if (!source)
        return kDragDropNone;
    return source->OnDragStart(ToLightWidgetPoint(*widget, point), Translated(event, *widget));
}

Core::C2DPoint CLightWidgetAdapterDragSource::GetDragImagePosition()
{
    if (!m_source || !m_widget)
        return Core::C2DPoint();
    // The source answers in its widget's coordinates: with the widget at (30, 20) and an answer of
    // (4, 5), the result is (34, 25).
    Core::C2DPoint position = m_widget->GetNativePosition();
    position += m_source->GetDragImagePosition();
    return position;
}

CTypeNamesIterator* CLightWidgetAdapterDragSource::GetDataTypes()
{
    return m_source ? m_source->GetDataTypes() : nullptr;
}

bool CLightWidgetAdapterDragSource::SaveDataForType(System::IClipboard& clipboard, const char* type)
{
    return m_source && m_source->SaveDataForType(clipboard, type);
}

Graphics::I2DGraphics* CLightWidgetAdapterDragSource::GetDragImage()
{
    return m_source ? m_source->GetDragImage() : nullptr;
}

bool CLightWidgetAdapterDragSource::HasDataForType(const char* type)
{
    return m_source && m_source->HasDataForType(type);
}

int32_t CLightWidgetAdapterDragSource::SetDragOperation(int32_t operation)
{
    return m_source ? m_source->SetDragOperation(operation) : kDragDropNone;
}

void CLightWidgetAdapterDragSource::OnDragEnd(int32_t operation)
{
    // Cleared before the call, so a handler that re-enters this object finds the drag over, and
    // nothing it sets is overwritten afterwards.
    IDragDropSource* source = m_source;
    m_source = nullptr;
    m_widget = nullptr;
    if (source)
        source->OnDragEnd(operation);
}

// Matches this one widget, not its descendants. Afterwards the drag goes on without a source:
// queries get empty answers and OnDragEnd notifies nobody.
void CLightWidgetAdapterDragSource::ForgetWidget(ILightWidget* widget)
{
    if (widget && widget == m_widget)
    {
        m_widget = nullptr;
        m_source = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Drop target

void CLightWidgetAdapterDropTarget::RegisterType(const char* type, bool registered)
{
    if (!type)
        return;
    const Core::CCharString name(type);
    auto found = m_types.find(name);
    // Two registrations of one type count 1, then 2; the first withdrawal leaves 1 and the type
    // stays, the second erases it. Withdrawing an unknown type does nothing.
    if (registered)
    {
        if (found == m_types.end())
            m_types.emplace(name, 1);
        else
            ++found->second;
    }
    else if (found != m_types.end() && --found->second <= 0)
        m_types.erase(found);
}

int CLightWidgetAdapterDropTarget::GetTypeCount(const char* type) const
{
    auto found = m_types.find(Core::CCharString(type));
    return found == m_types.end() ? 0 : found->second;
}

CTypeNamesIterator* CLightWidgetAdapterDropTarget::GetDataTypes()
{
    // Walks the map's keys, so a type registered several times is listed once.
    return new Containers::TStdConstValueIterator<std::map<Core::CCharString, int32_t>, const char*,
                                                  Containers::TStdPairFirstValueAccess>(m_types);
}

CLightWidgetAdapterDropTarget::SFound CLightWidgetAdapterDropTarget::Find(const Core::C2DPoint& point)
{
    // Only a hit is reused, and only during a drag at an unchanged point; a miss is looked up
    // again each time.
    if (m_inDrag && m_cached.target && point == m_cachedPoint)
        return m_cached;
    const auto [widget, target] = FindLightDropTarget(m_root, point);
    m_cached = SFound{widget, target};
    m_cachedPoint = point;
    return m_cached;
}

bool CLightWidgetAdapterDropTarget::CanAcceptDrop(const Core::C2DPoint& point)
{
    return Find(point).target != nullptr;
}

int32_t CLightWidgetAdapterDropTarget::Enter(System::IClipboard& clipboard, const IMouseEvent& event,
                                             int32_t allowed)
{
    const SFound found = Find(event.GetPosition());
    m_currentTarget = found.target;
    // A lookup without a target leaves both members null, so a current target always comes with
    // its widget.
    m_currentWidget = found.target ? found.widget : nullptr;
    if (!m_currentTarget)
        return kDragDropNone;
    return m_currentTarget->OnDragEnter(clipboard, Translated(event, *m_currentWidget), allowed);
}

int32_t CLightWidgetAdapterDropTarget::OnDragEnter(System::IClipboard& clipboard, const IMouseEvent& event,
                                                   int32_t allowed)
{
    // Set before Enter, whose lookup can then reuse a hit that CanAcceptDrop just found at the
    // same point.
    m_inDrag = true;
    return Enter(clipboard, event, allowed);
}

bool CLightWidgetAdapterDropTarget::Switch(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed,
                                           int32_t& entered)
{
    const SFound found = Find(event.GetPosition());
    // Targets are compared, not widgets; moving over empty space with no current target is no
    // switch either.
    if (found.target == m_currentTarget)
        return false;
    if (IDragDropTarget* previous = m_currentTarget)
    {
        // The old target is let go before it hears of the leave, and the leave comes before the
        // new target's enter.
        m_currentTarget = nullptr;
        m_currentWidget = nullptr;
        previous->OnDragLeave();
    }
    entered = Enter(clipboard, event, allowed);
    return true;
}

int32_t CLightWidgetAdapterDropTarget::OnDragOver(System::IClipboard& clipboard, const IMouseEvent& event,
                                                  int32_t allowed)
{
    int32_t entered = kDragDropNone;
    // A newly entered target answers through its enter alone; its first OnDragOver comes with a
    // later event.
    if (Switch(clipboard, event, allowed, entered))
        return entered;
    if (!m_currentTarget)
        return kDragDropNone;
    return m_currentTarget->OnDragOver(clipboard, Translated(event, *m_currentWidget), allowed);
}

int32_t CLightWidgetAdapterDropTarget::PrepareDrop(System::IClipboard& clipboard, const IMouseEvent& event,
                                                   int32_t allowed)
{
    int32_t entered = kDragDropNone;
    // Unlike in OnDragOver, the enter's answer is dropped: a target entered here is asked to
    // prepare in the same call.
    Switch(clipboard, event, allowed, entered);
    if (!m_currentTarget)
        return kDragDropNone;
    return m_currentTarget->PrepareDrop(clipboard, Translated(event, *m_currentWidget), allowed);
}

void CLightWidgetAdapterDropTarget::OnDragLeave()
{
    IDragDropTarget* target = m_currentTarget;
    Clear();
    if (target)
        target->OnDragLeave();
}

int32_t CLightWidgetAdapterDropTarget::OnDrop(System::IClipboard& clipboard, const IMouseEvent& event,
                                              int32_t allowed)
{
    // The drop goes to the target already current, without a new lookup at the event's position.
    // The copies are needed because Clear ends the drag before the target is called.
    IDragDropTarget* target = m_currentTarget;
    ILightWidget* widget = m_currentWidget;
    Clear();
    if (!target)
        return kDragDropNone;
    return target->OnDrop(clipboard, Translated(event, *widget), allowed);
}

void CLightWidgetAdapterDropTarget::Clear()
{
    m_currentTarget = nullptr;
    m_currentWidget = nullptr;
    // The cached point may stay, since Find ignores it without a cached target.
    m_cached = SFound();
    m_inDrag = false;
}

void CLightWidgetAdapterDropTarget::ForgetWidget(ILightWidget* widget)
{
    if (!widget)
        return;
    // The target gets no OnDragLeave, and the drag stays active, so the next move can enter
    // another target.
    if (widget == m_currentWidget)
    {
        m_currentWidget = nullptr;
        m_currentTarget = nullptr;
    }
    // Checked separately, because the last lookup may have found a different widget from the
    // current one.
    if (widget == m_cached.widget)
        m_cached = SFound();
}

} // namespace Orrin::GUI
