// The portable half of every window: the state (title, flags, position,
// size, opacity), kept and applied to the native window through the window
// primitives. Before creation the setters only store; once the native window
// exists it is the truth for position, size and title, which the getters
// read back. The Cocoa layer derives from it and creates the window.
#pragma once

#include "core/events/arg_event_provider.h"
#include "core/events/event_provider.h"
#include "core/ownership.h"
#include "core/text/char_string.h"
#include "gui/default_button_manager.h"
#include "gui/widget.h"
#include "gui/window.h"

namespace Orrin::GUI {

class CWindowRoot : public virtual IWindow, public virtual IWindowProc
{
public:
    CWindowRoot();
    // Clears the default-button manager before the content goes, then raises
    // the deleted event and deletes an owned content widget.
    ~CWindowRoot() override;
    CWindowRoot(const CWindowRoot&) = delete;
    CWindowRoot& operator=(const CWindowRoot&) = delete;

    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }
    void SetEnabled(bool enabled) override;

    id GetOwningWindow() const override;
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return m_visible; }
    bool IsShown() const override;
    Core::IEventProvider& GetVisibleChangedEventProvider() override { return m_visibleChangedEvent; }
    void SetPosition(const Core::C2DPoint& position) override;
    void MoveBy(const Core::C2DVector& delta) override;
    Core::C2DPoint GetPosition() const override;
    void BringToFront() override;
    // Whether the alpha is not exactly 1.
    bool IsTransparent() const override;
    void SetFocus(bool focus) override;
    bool HasFocus() const override;
    Core::IEventProvider& GetFocusChangedEventProvider() override { return m_focusChangedEvent; }
    void SetOpacity(float opacity) override;
    float GetOpacity() const override { return m_opacity; }
    Core::IEventProvider& GetOpacityChangedEventProvider() override { return m_opacityChangedEvent; }
    Core::TIArgEventProvider<const IEvent&>& GetNativeEventProvider() override { return m_nativeEvent; }

    id GetNativeHandle() const override { return m_nativeHandle; }
    void ShowOnTop() override;
    Core::IEventProvider& GetClosedEventProvider() override { return m_closedEvent; }
    Core::IEventProvider& GetMovedEventProvider() override { return m_movedEvent; }
    void SetTitle(const char* title) override;
    const char* GetTitle() const override;
    CDefaultButtonManager& GetDefaultButtonManager() override { return m_defaultButtonManager; }
    void SetCloseOnEscape(bool close) override { m_closeOnEscape = close; }
    // Keeps the top edge; negative components count as 0.
    void SetSize(const Core::C2DSize& size) override;
    Core::C2DSize GetSize() const override;
    Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChangedEvent; }
    void SetHideOnClose(bool hide) override { m_hideOnClose = hide; }
    Core::IEventProvider& GetDestroyedEventProvider() override { return m_destroyedEvent; }
    bool IsCreated() const override { return m_nativeHandle != nullptr; }
    // Empty without a native window.
    Core::C2DSize GetClientSize() override;
    Core::C2DRectangle GetClientRect() override;
    void WithNativeHandle(INativeHandleUser& user, void* context) override;
    double GetScaleFactor() const override;
    Core::IEventProvider& GetCreatedEventProvider() override { return m_createdEvent; }
    Core::IEventProvider& GetDeletedEventProvider() override { return m_deletedEvent; }

    bool IsCloseOnEscape() const { return m_closeOnEscape; }
    bool IsHideOnClose() const { return m_hideOnClose; }

protected:
    void SetNativeHandle(id window) { m_nativeHandle = window; }

    id m_nativeHandle = nullptr;
    Core::CEventProvider m_createdEvent;
    Core::CEventProvider m_destroyedEvent;
    Core::CEventProvider m_deletedEvent;
    Core::CEventProvider m_sizeChangedEvent;
    Core::CEventProvider m_focusChangedEvent;
    Core::CEventProvider m_opacityChangedEvent;
    // Handed out by a const getter: listening does not change the window.
    mutable Core::CEventProvider m_enabledChangedEvent;
    Core::CEventProvider m_visibleChangedEvent;
    Core::CEventProvider m_closedEvent;
    Core::CEventProvider m_movedEvent;
    Core::TArgEventProvider<const IEvent&> m_nativeEvent;
    // The getters refresh these from the native window.
    mutable Core::CCharString m_title;
    bool m_enabled = true;
    mutable Core::C2DSize m_size;
    bool m_visible = true;
    mutable Core::C2DPoint m_position;
    float m_opacity = 1.0f;
    Core::TOwnership<IWidget> m_content;
    CDefaultButtonManager m_defaultButtonManager;
    bool m_closeOnEscape = false;
    bool m_closing = false;
    bool m_hideOnClose = false;
};

} // namespace Orrin::GUI
