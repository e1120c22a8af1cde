// The window a hosted plug-in's own editor opens in: it gives the editor a
// native view, follows the editor's size, calls its idle operation every
// 50 ms while open, closes it when the native window goes, and hands the
// keys typed in it to the owner widget (the skin around the plug-in), so
// that the skin's keyboard handling keeps working while the editor has the
// focus. The window object outlives its native windows: each SetEditor
// makes a new one. Main thread only.
#pragma once

#include "audio/dsp/filter_product_info.h"
#include "audio/plugin/plugin_editor.h"
#include "core/command.h"
#include "core/events/notify.h"
#include "core/text/char_string.h"
#include "gui/keyboard_target.h"
#include "gui/macos/frame_window.h"
#include "gui/widget_events_target.h"

namespace Orrin::Audio::PluginHost {

class CPluginEditorWindow : public GUI::CFrameWindow
{
public:
    // Title bar, close and minimize buttons; not resizable, zoom disabled.
    static constexpr int kStyleFlags = kTitled | kMiniaturizable | kClosable;
    static constexpr int kIdlePeriodMilliseconds = 50;

    class CWindowEvents : public GUI::CWidgetEventsTarget
    {
    public:
        explicit CWindowEvents(CPluginEditorWindow& owner);
        ~CWindowEvents() override;
        // Opens the editor in the content view and starts the idle timer;
        // false (the native window goes again) unless the editor opened.
        bool OnCreate(const GUI::IWindowCreateEvent& event) override;
        // Closes the editor and stops the idle timer; the editor stays
        // attached.
        void OnDestroy(const GUI::IEvent& event) override;

        bool IsIdleTimerRunning() const { return m_idleCommand != nullptr; }

    private:
        friend class CPluginEditorWindow;
        void StopIdleTimer();

        Core::TCommand<CPluginEditorWindow>* m_idleCommand = nullptr;
        CPluginEditorWindow& m_owner;
    };

    class CWindowKeyEvents : public GUI::CKeyboardTarget
    {
    public:
        CWindowKeyEvents(GUI::IKeyboardTarget& defaultTarget, GUI::IWidget* ownerWidget)
            : GUI::CKeyboardTarget(&defaultTarget), m_ownerWidget(ownerWidget)
        {
        }
        // With an owner widget the key goes to the owner's view, never to
        // the window's default target; deliveries nested more than two deep
        // are dropped.
        void OnKeyDown(const GUI::IKeyEvent& event) override;
        void OnKeyUp(const GUI::IKeyEvent& event) override;
        bool WantsKey(const GUI::IKeyEvent& event) override;

        GUI::IWidget* GetOwnerWidget() const { return m_ownerWidget; }

    private:
        void SendToOwner(const GUI::IKeyEvent& event, int& depth);

        GUI::IWidget* m_ownerWidget;
        int m_keyUpDepth = 0;
        int m_keyDownDepth = 0;
    };

    // The owner widget (may be null) receives the window's keys; its native
    // window becomes the parent of the window's native windows.
    explicit CPluginEditorWindow(GUI::IWidget* ownerWidget);
    // Closes the attached editor directly (the native window, if any, goes
    // with the base).
    ~CPluginEditorWindow() override;

    GUI::IWidgetEventsTarget& GetEventsHandler() override { return m_windowEvents; }
    GUI::IKeyboardTarget& GetKeyboardTarget() override { return m_keyEvents; }

    // Null counts as empty; an equal prefix changes nothing.
    void SetTitlePrefix(const char* prefix);
    const char* GetTitlePrefix() const { return m_titlePrefix.GetString(); }

    // Detaches the current editor, then attaches this one in a new native
    // window whose parent is the owner widget's window. False when the
    // owner widget is in no window (nothing attached then).
    bool SetEditor(Plugin::IPluginEditor* editor, const DSP::IConstFilterProductInfo* productInfo,
                   GUI::IWidget* ownerWidget);
    // Detaches the current editor and attaches this one (null only
    // detaches); true when the native window was made and the editor
    // opened in it.
    bool SetEditor(Plugin::IPluginEditor* editor, const DSP::IConstFilterProductInfo* productInfo,
                   void* parentNativeWindow);
    Plugin::IPluginEditor* GetEditor() const { return m_editor; }

    // The content view takes the editor's size when they differ.
    void OnEditorSizeChanged();
    void OnIdleTimer();

    bool IsIdleTimerRunning() const { return m_windowEvents.IsIdleTimerRunning(); }

private:
    void DetachEditor();
    void ApplyTitle();

    Plugin::IPluginEditor* m_editor = nullptr;
    Core::TCommandListener<Core::TCommand<CPluginEditorWindow>> m_sizeListener{&CPluginEditorWindow::OnEditorSizeChanged,
                                                                            this};
    CWindowEvents m_windowEvents;
    CWindowKeyEvents m_keyEvents;
    Core::CCharString m_titlePrefix;
    Core::CCharString m_pluginName;
};

} // namespace Orrin::Audio::PluginHost
