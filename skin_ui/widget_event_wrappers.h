// The input of a skin widget as values and events of the skin model: the
// mouse position, the buttons held, wheel steps, double clicks and filtered
// key strokes. Each wrapper listens to one event source of the widget from
// its construction until it is disconnected or deleted, keeps what the
// published objects read, and raises their change events only on a real
// change (the wheel, double-click and key events fire on every occurrence).
//
// The skin model owns the wrappers; it disconnects them while the widget is
// still alive, so they never touch a widget that is gone. Main thread only.
#pragma once

#include <string>

#include "core/command.h"
#include "core/events/arg_event_provider.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "gui/event.h"
#include "gui/widget_base.h"

class CWidgetMousePositionWrapper : public Orrin::Core::IDisconnect
{
public:
    // A scale that is not a finite positive number counts as 1, so a
    // position never becomes infinite or NaN.
    CWidgetMousePositionWrapper(Orrin::GUI::IWidgetBase& widget, double scale);
    ~CWidgetMousePositionWrapper() override;
    CWidgetMousePositionWrapper(const CWidgetMousePositionWrapper&) = delete;
    CWidgetMousePositionWrapper& operator=(const CWidgetMousePositionWrapper&) = delete;
    void Disconnect() override;

    // In unscaled pixels.
    double GetX() const { return m_x / m_scale; }
    double GetY() const { return m_y / m_scale; }
    // The widget's origin on the screen plus the point in widget pixels,
    // worked out at each read.
    double GetScreenX() const;
    double GetScreenY() const;
    double GetScale() const { return m_scale; }

    Orrin::Core::IEventProvider& GetXChangedEvent() { return m_xChanged; }
    Orrin::Core::IEventProvider& GetYChangedEvent() { return m_yChanged; }

private:
    void OnMouseMove(Orrin::Core::C2DPoint point);
    Orrin::Core::C2DPoint GetScreenOrigin() const;

    Orrin::GUI::IWidgetBase* m_widget;
    double m_scale;
    int m_x = 0;
    int m_y = 0;
    Orrin::Core::CEventProvider m_xChanged;
    Orrin::Core::CEventProvider m_yChanged;
    Orrin::Core::TArgCommandListener<Orrin::Core::TArgCommand<CWidgetMousePositionWrapper, Orrin::Core::C2DPoint>,
                                     Orrin::Core::C2DPoint>
        m_listener{&CWidgetMousePositionWrapper::OnMouseMove, this};
};

// 1 x left + 2 x right + 4 x middle.
class CWidgetMouseButtonsState : public Orrin::Core::IDisconnect
{
public:
    explicit CWidgetMouseButtonsState(Orrin::GUI::IWidgetBase& widget);
    ~CWidgetMouseButtonsState() override;
    CWidgetMouseButtonsState(const CWidgetMouseButtonsState&) = delete;
    CWidgetMouseButtonsState& operator=(const CWidgetMouseButtonsState&) = delete;
    void Disconnect() override;

    double GetState() const { return m_state; }
    Orrin::Core::IEventProvider& GetStateChangedEvent() { return m_stateChanged; }

private:
    void OnButton(const Orrin::GUI::IMouseEvent& event);
    void OnMouseOverChanged();
    void SetState(int state);

    Orrin::GUI::IWidgetBase* m_widget;
    int m_state = 0;
    Orrin::Core::CEventProvider m_stateChanged;
    Orrin::Core::TArgCommandListener<
        Orrin::Core::TArgCommand<CWidgetMouseButtonsState, const Orrin::GUI::IMouseEvent&>,
        const Orrin::GUI::IMouseEvent&>
        m_buttonListener{&CWidgetMouseButtonsState::OnButton, this};
    Orrin::Core::TCommandListener<Orrin::Core::TCommand<CWidgetMouseButtonsState>> m_overListener{
        &CWidgetMouseButtonsState::OnMouseOverChanged, this};
};

class CWidgetMouseWheelEventsWrapper : public Orrin::Core::IDisconnect
{
public:
    explicit CWidgetMouseWheelEventsWrapper(Orrin::GUI::IWidgetBase& widget);
    ~CWidgetMouseWheelEventsWrapper() override;
    CWidgetMouseWheelEventsWrapper(const CWidgetMouseWheelEventsWrapper&) = delete;
    CWidgetMouseWheelEventsWrapper& operator=(const CWidgetMouseWheelEventsWrapper&) = delete;
    void Disconnect() override;

    Orrin::Core::CEventProvider& GetWheelUpEvent() { return m_wheelUp; }
    Orrin::Core::CEventProvider& GetWheelDownEvent() { return m_wheelDown; }

private:
    void OnWheel(const Orrin::GUI::IMouseWheelEvent& event);

    Orrin::GUI::IWidgetBase* m_widget;
    Orrin::Core::CEventProvider m_wheelUp;
    Orrin::Core::CEventProvider m_wheelDown;
    Orrin::Core::TArgCommandListener<
        Orrin::Core::TArgCommand<CWidgetMouseWheelEventsWrapper, const Orrin::GUI::IMouseWheelEvent&>,
        const Orrin::GUI::IMouseWheelEvent&>
        m_listener{&CWidgetMouseWheelEventsWrapper::OnWheel, this};
};

class CWidgetMouseDoubleClickEventWrapper : public Orrin::Core::IDisconnect
{
public:
    explicit CWidgetMouseDoubleClickEventWrapper(Orrin::GUI::IWidgetBase& widget);
    ~CWidgetMouseDoubleClickEventWrapper() override;
    CWidgetMouseDoubleClickEventWrapper(const CWidgetMouseDoubleClickEventWrapper&) = delete;
    CWidgetMouseDoubleClickEventWrapper& operator=(const CWidgetMouseDoubleClickEventWrapper&) = delete;
    void Disconnect() override;

    Orrin::Core::CEventProvider& GetDoubleClickedEvent() { return m_doubleClicked; }

private:
    void OnDoubleClick(const Orrin::GUI::IMouseEvent& event);

    Orrin::GUI::IWidgetBase* m_widget;
    Orrin::Core::CEventProvider m_doubleClicked;
    Orrin::Core::TArgCommandListener<
        Orrin::Core::TArgCommand<CWidgetMouseDoubleClickEventWrapper, const Orrin::GUI::IMouseEvent&>,
        const Orrin::GUI::IMouseEvent&>
        m_listener{&CWidgetMouseDoubleClickEventWrapper::OnDoubleClick, this};
};

// The last key that the filter let through, and an event per stroke.
class CWidgetKeyEventsWrapper : public Orrin::Core::IDisconnect
{
public:
    // "handled_keys": a ";" list of key names, or "all" for every key.
    class CKeysFilter : public Orrin::GUI::IKeyEventFilter
    {
    public:
        explicit CKeysFilter(const char* filter);
        bool Accept(const Orrin::GUI::IKeyEvent& event) override;

        // The name a key goes by in the filter text; empty for a key that has
        // none (unknown keys, characters above 126).
        static std::string GetKeyName(const Orrin::GUI::IKeyEvent& event);

    private:
        std::string m_filter;
    };

    ~CWidgetKeyEventsWrapper() override;
    CWidgetKeyEventsWrapper(const CWidgetKeyEventsWrapper&) = delete;
    CWidgetKeyEventsWrapper& operator=(const CWidgetKeyEventsWrapper&) = delete;
    void Disconnect() override;

    double GetKeyCode() const { return m_keyCode; }
    const char* GetCharacters() const { return m_characters.c_str(); }
    Orrin::Core::CEventProvider& GetKeyEvent() { return m_keyEvent; }
    Orrin::Core::IEventProvider& GetKeyCodeChangedEvent() { return m_keyCodeChanged; }
    Orrin::Core::IEventProvider& GetCharactersChangedEvent() { return m_charactersChanged; }
    // Null for "all".
    CKeysFilter* GetFilter() const { return m_filter; }

protected:
    // `keyUp` picks the widget's key-up manager instead of the key-down one.
    CWidgetKeyEventsWrapper(Orrin::GUI::IWidgetBase& widget, const char* handledKeys, bool keyUp);

private:
    void OnKey(const Orrin::GUI::IKeyEvent& event);

    Orrin::GUI::IWidgetBase* m_widget;
    CKeysFilter* m_filter;
    Orrin::Core::TIArgEventProvider<const Orrin::GUI::IKeyEvent&>* m_source = nullptr;
    int m_keyCode = Orrin::GUI::Keys::kUnknown;
    std::string m_characters;
    Orrin::Core::CEventProvider m_keyEvent;
    Orrin::Core::CEventProvider m_keyCodeChanged;
    Orrin::Core::CEventProvider m_charactersChanged;
    Orrin::Core::TArgCommandListener<
        Orrin::Core::TArgCommand<CWidgetKeyEventsWrapper, const Orrin::GUI::IKeyEvent&>,
        const Orrin::GUI::IKeyEvent&>
        m_listener{&CWidgetKeyEventsWrapper::OnKey, this};
};

class CWidgetKeyDownEventsWrapper : public CWidgetKeyEventsWrapper
{
public:
    CWidgetKeyDownEventsWrapper(Orrin::GUI::IWidgetBase& widget, const char* handledKeys)
        : CWidgetKeyEventsWrapper(widget, handledKeys, false)
    {
    }
};

class CWidgetKeyUpEventsWrapper : public CWidgetKeyEventsWrapper
{
public:
    CWidgetKeyUpEventsWrapper(Orrin::GUI::IWidgetBase& widget, const char* handledKeys)
        : CWidgetKeyEventsWrapper(widget, handledKeys, true)
    {
    }
};
