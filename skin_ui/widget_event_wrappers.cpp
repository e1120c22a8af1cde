/*
 * Turns a widget's input events into stored values and notifications. Each wrapper registers its
 * listener members with the widget's providers on construction; an event then lands in a handler,
 * which stores what the getters read, where there is such a value, and raises the wrapper's own
 * events. Disconnect takes the listeners off and clears a stored pointer that doubles as the
 * connected flag, so it can be repeated, and the destructor after an earlier Disconnect no longer
 * touches the widget. The key wrapper also owns a filter that accepts strokes by key name.
 */
#include "skin_ui/widget_event_wrappers.h"

#include <cmath>
#include <cstring>

#include "gui/light_widget.h"
#include "gui/light_widget_coordinates.h"
#include "gui/widget.h"

using namespace Orrin;

// ---------------------------------------------------------------------------

CWidgetMousePositionWrapper::CWidgetMousePositionWrapper(GUI::IWidgetBase& widget, double scale)
    : m_widget(&widget), m_scale(std::isfinite(scale) && scale > 0.0 ? scale : 1.0)
{
    widget.GetMouseMoveEventProvider().AddListener(&m_listener);
}

CWidgetMousePositionWrapper::~CWidgetMousePositionWrapper()
{
    // The listener is a member, so it has to leave the provider before this object's memory goes.
    Disconnect();
}

void CWidgetMousePositionWrapper::Disconnect()
{
    if (m_widget == nullptr)
        return;
    m_widget->GetMouseMoveEventProvider().RemoveListener(&m_listener);
    m_widget = nullptr;
}

void CWidgetMousePositionWrapper::OnMouseMove(Core::C2DPoint point)
{
    // Both coordinates are compared and stored before either event is raised, so a handler of the
    // x event already reads the y of the same move.
    const bool xChanged = point.x != m_x;
    const bool yChanged = point.y != m_y;
    m_x = point.x;
    m_y = point.y;
    if (xChanged)
        m_xChanged.Notify();
    if (yChanged)
        m_yChanged.Notify();
}

Core::C2DPoint CWidgetMousePositionWrapper::GetScreenOrigin() const
{
    // After Disconnect the pointer is null, both casts fail and the default point is returned.
    if (auto* light = dynamic_cast<GUI::ILightWidget*>(m_widget))
        return GUI::GetScreenPosition(*light);
    if (auto* native = dynamic_cast<GUI::IWidget*>(m_widget))
        return native->GetScreenPosition();
    return {};
}

double CWidgetMousePositionWrapper::GetScreenX() const
{
    // The stored point is in widget pixels and is added without dividing by the scale: with an
    // origin of 200, a stored x of 30 and a scale of 2 this gives 230, while GetX gives 15.
    return double(GetScreenOrigin().x + m_x);
}

double CWidgetMousePositionWrapper::GetScreenY() const
{
    return double(GetScreenOrigin().y + m_y);
}

// ---------------------------------------------------------------------------

CWidgetMouseButtonsState::CWidgetMouseButtonsState(GUI::IWidgetBase& widget) : m_widget(&widget)
{
    widget.GetMouseButtonEventProvider().AddListener(&m_buttonListener);
    widget.GetMouseOverChangedEventProvider().AddListener(&m_overListener);
}

CWidgetMouseButtonsState::~CWidgetMouseButtonsState()
{
    Disconnect();
}

void CWidgetMouseButtonsState::Disconnect()
{
    if (m_widget == nullptr)
        return;
    m_widget->GetMouseButtonEventProvider().RemoveListener(&m_buttonListener);
    m_widget->GetMouseOverChangedEventProvider().RemoveListener(&m_overListener);
    m_widget = nullptr;
}

void CWidgetMouseButtonsState::OnButton(const GUI::IMouseEvent& event)
{
    // The whole state is rebuilt from the buttons held now, not adjusted by the one that changed,
    // so a missed event cannot leave a stale bit. Left and middle held together give 1 + 4 = 5.
    SetState((event.IsButtonDown(0) ? 1 : 0) + (event.IsButtonDown(1) ? 2 : 0) + (event.IsButtonDown(2) ? 4 : 0));
}

void CWidgetMouseButtonsState::OnMouseOverChanged()
{
    // A release outside the widget reaches it only while it holds the mouse.
    if (m_widget != nullptr && !m_widget->IsMouseOver() && !m_widget->HasMouseCapture())
        SetState(0);
}

void CWidgetMouseButtonsState::SetState(int state)
{
    // Both the button and the mouse-over handler end here, so a repeated state raises no event.
    if (state == m_state)
        return;
    m_state = state;
    m_stateChanged.Notify();
}

// ---------------------------------------------------------------------------

CWidgetMouseWheelEventsWrapper::CWidgetMouseWheelEventsWrapper(GUI::IWidgetBase& widget) : m_widget(&widget)
{
    widget.GetMouseWheelEventProvider().AddListener(&m_listener);
}

CWidgetMouseWheelEventsWrapper::~CWidgetMouseWheelEventsWrapper()
{
    Disconnect();
}

void CWidgetMouseWheelEventsWrapper::Disconnect()
{
    if (m_widget == nullptr)
        return;
    m_widget->GetMouseWheelEventProvider().RemoveListener(&m_listener);
    m_widget = nullptr;
}

void CWidgetMouseWheelEventsWrapper::OnWheel(const GUI::IMouseWheelEvent& event)
{
    // Raises one event per step, and the sign picks the loop that runs: 3 gives three wheel-up
    // events, -2 gives two wheel-down events, 0 gives none.
    const int steps = event.GetWheelDelta();
    for (int i = 0; i < steps; ++i)
        m_wheelUp.Notify();
    for (int i = 0; i > steps; --i)
        m_wheelDown.Notify();
}

// ---------------------------------------------------------------------------

CWidgetMouseDoubleClickEventWrapper::CWidgetMouseDoubleClickEventWrapper(GUI::IWidgetBase& widget)
    : m_widget(&widget)
{
    widget.GetDoubleClickEventProvider().AddListener(&m_listener);
}

CWidgetMouseDoubleClickEventWrapper::~CWidgetMouseDoubleClickEventWrapper()
{
    Disconnect();
}

void CWidgetMouseDoubleClickEventWrapper::Disconnect()
{
    if (m_widget == nullptr)
        return;
    m_widget->GetDoubleClickEventProvider().RemoveListener(&m_listener);
    m_widget = nullptr;
}

void CWidgetMouseDoubleClickEventWrapper::OnDoubleClick(const GUI::IMouseEvent&)
{
    m_doubleClicked.Notify();
}

// ---------------------------------------------------------------------------

CWidgetKeyEventsWrapper::CKeysFilter::CKeysFilter(const char* filter) : m_filter(filter != nullptr ? filter : "")
{
}

std::string CWidgetKeyEventsWrapper::CKeysFilter::GetKeyName(const GUI::IKeyEvent& event)
{
    const int code = event.GetVirtualKey();
    // A character key goes by the character itself. It is handled before the range check below,
    // which covers the keys named by their position in the list.
    if (code == GUI::Keys::kCharacter) {
        const int character = event.GetCharacter();
        return character > 0 && character <= 126 ? std::string(1, char(character)) : std::string();
    }
    if (code < GUI::Keys::kEnter || code > GUI::Keys::kF20)
        return {};
    // The code-th item of the names list.
    const char* names = GUI::Keys::kVirtualKeyNames;
    // Skips one separator per code, so code 2 lands on the third item, counting from item 0. The
    // result of strchr is used unchecked: the list must keep an item for each code up to kF20, in
    // the order of the codes.
    for (int i = 0; i < code; ++i)
        names = std::strchr(names, ';') + 1;
    // The last item has no separator after it, so its length runs to the end of the text.
    const char* end = std::strchr(names, ';');
    return std::string(names, end != nullptr ? size_t(end - names) : std::strlen(names));
}

// Looks for the key's name among the items of the filter text. Items are compared whole and
// case-sensitively, with no trimming, so a blank after a separator counts as part of the item.
bool CWidgetKeyEventsWrapper::CKeysFilter::Accept(const GUI::IKeyEvent& event)
{
    // The wrapper passes no filter at all for "all"; this covers a filter object constructed
    // directly with that text.
    if (m_filter == "all")
        return true;
    const std::string name = GetKeyName(event);
    // A nameless key must stop here, or it would match an empty item such as the one between two
    // adjacent separators.
    if (name.empty())
        return false;
    size_t start = 0;
    // With "a;b" and the key b, the first pass compares characters 0 to 1, start moves to 2, no
    // further separator is found, end becomes 3 and "b" matches.
    while (start <= m_filter.size()) {
        size_t end = m_filter.find(';', start);
        if (end == std::string::npos)
            end = m_filter.size();
        if (m_filter.compare(start, end - start, name) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

CWidgetKeyEventsWrapper::CWidgetKeyEventsWrapper(GUI::IWidgetBase& widget, const char* handledKeys, bool keyUp)
    : m_widget(&widget),
      m_filter(handledKeys != nullptr && std::strcmp(handledKeys, "all") == 0 ? nullptr : new CKeysFilter(handledKeys))
{
    // The provider is asked for with the filter, which is null for "all". The filter stays owned
    // by this object and must outlive the registration.
    m_source = keyUp ? &widget.GetKeyUpEventProvider(m_filter) : &widget.GetKeyDownEventProvider(m_filter);
    m_source->AddListener(&m_listener);
}

CWidgetKeyEventsWrapper::~CWidgetKeyEventsWrapper()
{
    Disconnect();
    // Only after Disconnect, because the provider was obtained with this filter. Deleting null is
    // harmless in the "all" case.
    delete m_filter;
}

void CWidgetKeyEventsWrapper::Disconnect()
{
    if (m_source == nullptr)
        return;
    // The manager drops the filter's entry with its last listener.
    m_source->RemoveListener(&m_listener);
    m_source = nullptr;
    m_widget = nullptr;
}

void CWidgetKeyEventsWrapper::OnKey(const GUI::IKeyEvent& event)
{
    // Text is taken only from character keys; for other keys, or when the event has no text, the
    // characters become empty.
    const int code = event.GetVirtualKey();
    const char* text = code == GUI::Keys::kCharacter ? event.GetText() : nullptr;
    const std::string characters = text != nullptr ? text : "";
    // Changes are worked out first and both fields stored before anything is raised, so handlers
    // see a matching code and text. Pressing the same key again raises only the key event, which
    // comes last, when the values are already current.
    const bool codeChanged = code != m_keyCode;
    const bool charactersChanged = characters != m_characters;
    m_keyCode = code;
    m_characters = characters;
    if (codeChanged)
        m_keyCodeChanged.Notify();
    if (charactersChanged)
        m_charactersChanged.Notify();
    // Platform key events repeat once.
    m_keyEvent.Notify();
}
