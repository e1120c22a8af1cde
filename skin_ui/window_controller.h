// CWindowController shows, hides, places and opens one window of a skin.
// What the skin builds inside the window is queued in the controller's open
// list and opened only when the window is first shown (and again after its
// native window was destroyed); the window remembers where the user put it
// in its stored positions, which the skin publishes.
//
// The skin model owns the controller; the window outlives it until the model
// is disconnected. GUI thread only.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "skin_ui/widget_open_list.h"

namespace Orrin::GUI {
class IWindow;
} // namespace Orrin::GUI

namespace Orrin::AppEngine {

class CWindowController : public virtual Core::IDisconnect
{
public:
    // The stored position that means none.
    static constexpr double kNoPosition = 9007199254740992.0;

    explicit CWindowController(GUI::IWindow* window);
    CWindowController(const CWindowController&) = delete;
    CWindowController& operator=(const CWindowController&) = delete;
    ~CWindowController() override;

    void Disconnect() override;

    void SetVisible(bool show);
    bool IsVisible() const;
    void SetModal(bool modal);
    bool IsModal() const { return m_modal; }
    void SetHPosition(double position);
    void SetVPosition(double position);
    double GetHPosition() const { return m_hPosition; }
    double GetVPosition() const { return m_vPosition; }
    void SetResetPositionOnClose(bool reset) { m_resetPositionOnClose = reset; }
    bool IsResetPositionOnClose() const { return m_resetPositionOnClose; }
    // Places the shown window at its stored position; true when it moved.
    bool ApplyPosition();
    // The post-open command: the controller is ready; false while the
    // native window does not exist, so that the command stays pending.
    bool OnPostOpen();

    CWidgetOpenList& GetOpenList() { return m_openList; }
    Core::IEventProvider& GetHPositionChangedEvent() { return m_hPositionChanged; }
    Core::IEventProvider& GetVPositionChangedEvent() { return m_vPositionChanged; }
    Core::IEventProvider& GetVisibleChangedEvent() { return m_visibleChanged; }
    GUI::IWindow* GetWindow() const { return m_window; }
    bool IsReady() const { return m_ready; }
    bool IsPlaced() const { return m_placed; }

    // A stored coordinate as a screen coordinate: false for none, and for a
    // value (from a skin, a link or a script) that rounds beyond the int range.
    static bool ToCoordinate(double position, int& coordinate);

private:
    void OnWindowDestroyed();
    void OnWindowVisibilityChanged();
    void OnWindowMoved();
    bool HasNativeWindow() const;
    // Centres unless both coordinates are set, then moves to those set.
    bool Place();
    void ResetPositions();

    using CListener = Core::TCommandListener<Core::TCommand<CWindowController>>;

    CWidgetOpenList m_openList;
    bool m_resetPositionOnClose = false;
    Core::CEventProvider m_hPositionChanged;
    Core::CEventProvider m_vPositionChanged;
    Core::CEventProvider m_visibleChanged;
    bool m_modal = false;
    GUI::IWindow* m_window;
    CListener m_destroyedListener{&CWindowController::OnWindowDestroyed, this};
    CListener m_visibilityListener{&CWindowController::OnWindowVisibilityChanged, this};
    CListener m_movedListener{&CWindowController::OnWindowMoved, this};
    bool m_ready = false;
    double m_hPosition = kNoPosition;
    double m_vPosition = kNoPosition;
    bool m_placed = false;
    bool m_notifyVisibility = true;
};

} // namespace Orrin::AppEngine
