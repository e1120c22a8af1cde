/*
 * Drives a window's showing, placing and modality together with the list of content to open in it.
 * The list starts disabled; OnPostOpen marks the controller ready and replays the visibility
 * requested so far, and SetVisible then opens the content, places the window and shows it.
 * Positions flow both ways: the setters move a visible window, and moves of the window are written
 * back once it has been placed. Destruction of the window returns the controller to its unready
 * state.
 */
#include "skin_ui/window_controller.h"

#include <climits>
#include <cmath>

#include "graphics/bitmap_conversions.h"
#include "gui/macos/window.h"
#include "gui/window.h"

namespace Orrin::AppEngine {

CWindowController::CWindowController(GUI::IWindow* window) : m_window(window)
{
    m_openList.SetEnabled(false);
    if (m_window != nullptr) {
        m_window->GetDestroyedEventProvider().AddListener(&m_destroyedListener);
        m_window->GetVisibleChangedEventProvider().AddListener(&m_visibilityListener);
        m_window->GetMovedEventProvider().AddListener(&m_movedListener);
    }
}

CWindowController::~CWindowController()
{
    Disconnect();
}

void CWindowController::Disconnect()
{
    if (m_window == nullptr)
        return;
    m_window->GetDestroyedEventProvider().RemoveListener(&m_destroyedListener);
    m_window->GetVisibleChangedEventProvider().RemoveListener(&m_visibilityListener);
    m_window->GetMovedEventProvider().RemoveListener(&m_movedListener);
    m_window = nullptr;
}

// Answers false and leaves the coordinate untouched when there is no usable position; Place then
// centres that axis.
bool CWindowController::ToCoordinate(double position, int& coordinate)
{
    if (position == kNoPosition)
        return false;
    const double rounded = std::round(position);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too. A
    // position of 3e9 exceeds INT_MAX and is refused before it is converted.
    if (!(rounded >= double(INT_MIN) && rounded <= double(INT_MAX)))
        return false;
    coordinate = Graphics::RoundToPixels(position);
    return true;
}

bool CWindowController::HasNativeWindow() const
{
    return m_window != nullptr && m_window->GetNativeHandle() != nullptr;
}

bool CWindowController::IsVisible() const
{
    return m_window != nullptr && m_window->IsVisible();
}

// Before the controller is ready, a show request skips the opening and only sets the window's own
// visibility, which OnPostOpen reads back later.
void CWindowController::SetVisible(bool show)
{
    if (m_window == nullptr)
        return;
    if (show && m_ready) {
        if (!HasNativeWindow()) {
            // Created hidden: it shows below, once its content is open.
            m_notifyVisibility = false;
            m_window->SetVisible(false);
            m_notifyVisibility = true;
        }
        m_openList.SetEnabled(true);
        // The first entry is opened alone; the remaining ones and the placing follow only if a
        // native window exists after it.
        m_openList.OpenNext();
        if (HasNativeWindow()) {
            m_openList.Execute();
            // Set before Place, so that a move it causes is recorded by OnWindowMoved.
            m_placed = true;
            Place();
        }
    }
    if (HasNativeWindow())
        m_window->SetModal(show && m_modal);
    // Only a window that was shown is closed: a hidden one (its post-open
    // command keeps it hidden) keeps the position it is to appear at.
    const bool closing = !show && m_window->IsVisible();
    // The closing test above has to come before this call, which changes what IsVisible answers.
    m_window->SetVisible(show);
    if (closing && m_resetPositionOnClose)
        ResetPositions();
}

void CWindowController::SetModal(bool modal)
{
    if (modal == m_modal)
        return;
    m_modal = modal;
    // A hidden window only remembers the wish; SetVisible applies it when the window is shown.
    if (HasNativeWindow())
        m_window->SetModal(m_window->IsVisible() && m_modal);
}

void CWindowController::SetHPosition(double position)
{
    if (position == m_hPosition)
        return;
    m_hPosition = position;
    // Raised whether or not the window moved: the move handler finds the
    // value already stored and would not raise it.
    ApplyPosition();
    m_hPositionChanged.Notify();
}

void CWindowController::SetVPosition(double position)
{
    if (position == m_vPosition)
        return;
    m_vPosition = position;
    // Raised whether or not the window moved: the move handler finds the
    // value already stored and would not raise it.
    ApplyPosition();
    m_vPositionChanged.Notify();
}

bool CWindowController::ApplyPosition()
{
    // For a window that is not showing, the stored position is enough: SetVisible places it on the
    // next show.
    if (m_window == nullptr || !m_ready || !HasNativeWindow() || !m_window->IsVisible())
        return false;
    return Place();
}

bool CWindowController::Place()
{
    const Core::C2DPoint before = m_window->GetPosition();
    int x = 0;
    int y = 0;
    // Both positions are converted before centring, since a move raised by Center can overwrite
    // the stored ones.
    const bool hasX = ToCoordinate(m_hPosition, x);
    const bool hasY = ToCoordinate(m_vPosition, y);
    if (!(hasX && hasY))
        GUI::CWindow::Center(m_window);
    // Centring supplies the axis without a position: with h = 100, no v and a centred point of
    // (400, 300), the window goes to (100, 300).
    Core::C2DPoint position = m_window->GetPosition();
    if (hasX)
        position.x = x;
    if (hasY)
        position.y = y;
    m_window->SetPosition(position);
    return m_window->GetPosition() != before;
}

bool CWindowController::OnPostOpen()
{
    m_ready = true;
    if (m_window == nullptr)
        return true;
    SetVisible(m_window->IsVisible());
    return HasNativeWindow();
}

// Raises an event only for a position that was set. SetVisible and the visibility handler may both
// call this for one closing, and the second call then does nothing.
void CWindowController::ResetPositions()
{
    if (m_hPosition != kNoPosition) {
        m_hPosition = kNoPosition;
        m_hPositionChanged.Notify();
    }
    if (m_vPosition != kNoPosition) {
        m_vPosition = kNoPosition;
        m_vPositionChanged.Notify();
    }
}

void CWindowController::OnWindowDestroyed()
{
    // Clearing the open flags lets the content be opened again for a new native window, which
    // needs another OnPostOpen first.
    m_openList.CloseAll();
    m_openList.SetEnabled(false);
    m_ready = false;
    m_placed = false;
}

void CWindowController::OnWindowVisibilityChanged()
{
    // The hiding that precedes a first creation is no close by the user.
    if (!m_notifyVisibility)
        return;
    if (m_window != nullptr && !m_window->IsVisible() && m_resetPositionOnClose)
        ResetPositions();
    m_visibleChanged.Notify();
}

void CWindowController::OnWindowMoved()
{
    // Moves before the first placing are ignored, or they would replace the position the window is
    // meant to appear at.
    if (!m_placed || m_window == nullptr)
        return;
    const Core::C2DPoint position = m_window->GetPosition();
    const double h = position.x;
    const double v = position.y;
    // After a setter, the stored value often equals the new coordinate already, so no second event
    // is raised. If the window ended up elsewhere, the actual coordinate replaces the requested
    // one.
    if (h != m_hPosition) {
        m_hPosition = h;
        m_hPositionChanged.Notify();
    }
    if (v != m_vPosition) {
        m_vPosition = v;
        m_vPositionChanged.Notify();
    }
}

} // namespace Orrin::AppEngine
