// The creatable native window: the window layer plus the creation of its
// NSWindow or NSPanel, a default events handler and keyboard target, and the
// handling of keys no target wants. Dialogs, frame windows, skin windows and
// editor windows derive from it; each creates its native window in
// DoCreateForNativeParent through one of the creation functions below.
//
// A key the keyboard target does not want goes to the window's owning window
// once (a second resend while one is under way is refused), else to the
// platform. Escape closes a window set to close on Escape before any target
// sees it.
#pragma once

#include "gui/creatable_window.h"
#include "gui/macos/window_base.h"
#include "gui/native_targets.h"
#include "gui/widget_events_target.h"

namespace Orrin::GUI {

class CWindow : public CWindowBase, public virtual ICreatableWindow
{
public:
    // Style flags of CreateWithStyleFlags.
    enum EStyleFlag : int
    {
        kClosable = 0x01,
        kMiniaturizable = 0x02,
        kResizable = 0x04,
        kTitled = 0x20,
        kUtility = 0x40, // a panel
        kResizableToo = 0x80,
    };

    CWindow();
    ~CWindow() override;

    bool CreateIn(IWidgetBase* parent) override { return DoCreateIn(parent); }
    bool CreateInWindow(IWindow* parent) override { return DoCreateInWindow(parent); }
    bool Create(IWidget* parent) override { return DoCreate(parent); }
    bool CreateForNativeParent(id parent) override { return DoCreateForNativeParent(parent); }

    // In the window of the parent's nearest native widget.
    virtual bool DoCreateIn(IWidgetBase* parent);
    // False while the parent window has no native window.
    virtual bool DoCreateInWindow(IWindow* parent);
    // False while the parent widget is in no window.
    virtual bool DoCreate(IWidget* parent);
    // Creates the native window with one of the creation functions.
    virtual bool DoCreateForNativeParent(id parent) = 0;
    virtual IWidgetEventsTarget& GetEventsHandler() { return m_eventsHandler; }
    virtual IKeyboardTarget& GetKeyboardTarget() { return m_keyboardTarget; }

    // Adds the window variable to the window layer's class.
    Class CreateNativeClass(Class superclass, const char* name) override;
    // The events handler hears of the destruction first.
    void OnWindowDestroy(INativeEvent& event) override;
    void HandleKeyEvent(Private::COSXNativeNSEvent& event) override;
    BOOL OnCanBecomeKeyWindow(Private::COSXNativeBoolReturnEvent&) override { return YES; }

    // Centres the window's native window on the screen.
    static void Center(IWindow* window);

protected:
    // A titled, closable NSWindow.
    bool CreateTopLevel(id parent);
    bool CreateTitledWindow(id parent);
    // Titled, closable utility panel without zoom and miniaturize buttons.
    bool CreateDialogPanel(id parent);
    // Titled utility panel without zoom and miniaturize buttons.
    bool CreateFineEditPanel(id parent);
    // A panel when kUtility is set, else a window; the flags give the style.
    // A panel hides the zoom button unless resizable, then the miniaturize
    // button unless miniaturizable, then the close button unless closable,
    // each only after the one before it; a window that is not resizable
    // gets a disabled zoom button.
    bool CreateWithStyleFlags(id parent, int flags);
    // Makes the native window of the Cocoa class (NSWindow or NSPanel) at the
    // stored position and size. False, without a native window, for a parent
    // marked as null window, a class the run time refuses, or a creation the
    // events handler refuses.
    bool CreateNativeWindow(id parent, const char* cocoaClass, NSUInteger styleMask);

private:
    void HideStandardButton(NSUInteger which);
    // Sends the key event on to the owning window; the flag guards against
    // resending while a resend is under way.
    bool ResendToOwner(Private::COSXNativeNSEvent& event, bool& resending);

    CNativeWidgetEventsHandler m_eventsHandler;
    CNativeKeyboardTarget m_keyboardTarget;
    bool m_resendingKeyDown = false;
    bool m_resendingKeyUp = false;
};

} // namespace Orrin::GUI
