// The window layer of the Cocoa layer: binds a CWindowRoot to an NSWindow of
// a class made at run time, whose methods call back into the framework
// window. It observes the window's notifications, runs modal loops, closes
// by the close protocol below, attaches the window to parent and owner
// windows, and owns the window's timer provider and thread invoker, bound to
// the thread that created the window. CWindow derives from it and creates
// the native window.
//
// Closing: Close() destroys the native window and raises destroyed only. A
// close by the user raises closed, then destroyed; a window set to hide on
// close is hidden instead and stays alive, and a modal loop running for it
// ends. Closing an owner window closes every window it owns.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "core/system/osx_thread_invoker.h"
#include "core/system/osx_timer_provider.h"
#include "gui/window_root.h"

namespace Orrin::GUI::Private {
class COSXNativeNSEvent;
class COSXNativeBoolReturnEvent;
}

namespace Orrin::GUI {

class CWindowBase : public CWindowRoot
{
public:
    CWindowBase();
    // A native window still there is closed; its modal loop is stopped.
    ~CWindowBase() override;

    System::ITimerProvider& GetTimerProvider() override { return m_timerProvider; }
    System::IThreadInvoker& GetThreadInvoker() override { return m_threadInvoker; }

    // The widget of the window's content view; null without one.
    IWidget* GetContent() override;
    // The window's content area follows the content widget's size.
    void SetContent(IWidget* content, bool owned) override;
    // Whether the window deletes this content when it lets it go.
    bool OwnsContent(const IWidget* content) const { return content && m_content.IsOwned() && m_content.Get() == content; }
    void SetOwnerWindow(id owner) override { SetParentWindow(owner, false); }
    // Runs a modal loop for the window until EndModal, a close or a hide.
    void ShowModal() override;
    // Ends the loop of ShowModal; nothing when none runs.
    void EndModal() override;
    // True posts a modal loop for the window to the main thread; false stops
    // it. Nothing when the flag does not change.
    void SetModal(bool modal) override;
    void Close() override;

    // The default handling of a message: the native superclass performs it.
    void ProcessNativeEvent(INativeEvent& event) override;

    // The run-time window class over the Cocoa class under that name, with
    // the window methods and the null-window variable; not yet registered.
    // Null when the run time refuses the name.
    virtual Class CreateNativeClass(Class superclass, const char* name);
    // The window's notifications, and the window's own parent and owner.
    virtual void AddObservers();
    virtual void RemoveObservers();
    // The native window goes: by its deallocation, or closing (an event
    // without native content).
    virtual void OnNativeDestroyed(INativeEvent& event);
    // "keyDown:" and "keyUp:" of the window class.
    virtual void OnKeyEvent(Private::COSXNativeNSEvent& event);
    virtual void OnWindowDestroy(INativeEvent& event);
    virtual void HandleKeyEvent(Private::COSXNativeNSEvent& event);
    virtual void OnResized() {}
    virtual void OnMoved() {}
    virtual BOOL OnAcceptsFirstResponder(Private::COSXNativeBoolReturnEvent& event);
    virtual BOOL OnCanBecomeKeyWindow(Private::COSXNativeBoolReturnEvent& event);
    virtual void OnWillClose() {}
    // The thread invoker delivers to the calling thread, the timers fire on
    // its run loop.
    virtual void AttachToCurrentThread();
    // Detaches from the previous parent or owner first. A child window moves
    // with its parent natively; an owned window is closed when its owner
    // closes. Either rises to the parent's level when below it. Null only
    // detaches.
    virtual void SetParentWindow(id parent, bool asChild);
    // The owner window, else the native parent window; null for none.
    virtual id GetOwnerWindow();

    Class GetNativeSuperclass() const { return m_nativeSuperclass; }
    bool IsInModalLoop() const { return m_inModalLoop; }
    bool IsModal() const { return m_modal; }

    // The framework window of a native window of a run-time window class;
    // null for other windows.
    static CWindowBase* FromNativeWindow(id window);

protected:
    // Makes the native window the window's own (CWindow, after creating it).
    void AdoptNativeWindow(id window, Class superclass);
    // Forgets the native window and what came with it.
    void ForgetNativeWindow();

    Class m_nativeSuperclass = nullptr;
    COSXTimerProvider m_timerProvider;
    COSXThreadInvoker m_threadInvoker;
    bool m_contentListening = false;
    id m_ownerWindow = nullptr;
    bool m_inModalLoop = false;
    bool m_modal = false;

private:
    friend struct CWindowBaseMethods;

    void OnContentSizeChanged();
    // The host deleted the content widget without taking it out first.
    void OnContentDeleted();
    void StopListeningToContent();
    void StopWatchingContentDeletion();
    // The notification handlers of the window class.
    void OnResizedNotification();
    void OnMovedNotification();
    void OnWillCloseNotification();
    BOOL OnShouldClose(INativeEvent& event);
    void RaiseFocusChanged();

    Core::TCommandListener<Core::TCommand<CWindowBase>> m_contentSizeCommand{&CWindowBase::OnContentSizeChanged,
                                                                            this};
    Core::TCommandListener<Core::TCommand<CWindowBase>> m_contentDeletedCommand{&CWindowBase::OnContentDeleted,
                                                                               this};
    IWidget* m_listenedContent = nullptr;
    // The content widget for as long as the window names it, shown or not.
    IWidget* m_watchedContent = nullptr;
};

} // namespace Orrin::GUI
