/*
 * Ties a native macOS window to a framework window object. A run-time Objective-C class forwards
 * key, focus, close, move, resize and dealloc messages to CWindowBaseMethods, which looks up the
 * CWindowBase and calls its handlers. A close normally arrives as the will-close notification and
 * leads to OnNativeDestroyed, which raises the events, removes the observers and cuts the tie;
 * Close() finishes the job itself if that did not happen. Cleanup that needs m_nativeHandle must
 * run before ForgetNativeWindow clears it. The class also follows the size and deletion of its
 * content widget and runs modal sessions.
 */
#include "gui/macos/window_base.h"

#include <memory>

#include "core/system/objc_classes.h"
#include "gui/macos/osx_native_event.h"
#include "gui/macos/system_text_services.h"
#include "gui/native_conversions.h"
#include "gui/native_view.h"
#include "gui/native_window.h"
#include "gui/objc_support.h"
#include "gui/widget.h"
#include "gui/widget_root.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI {

using Private::Selector;

namespace {

id Application()
{
    return objc_msgSend<id>(Private::ClassReceiver("NSApplication"), Selector("sharedApplication"));
}

id NotificationCenter()
{
    return objc_msgSend<id>(Private::ClassReceiver("NSNotificationCenter"), Selector("defaultCenter"));
}

// Autoreleased.
id NotificationName(const char* name)
{
    return objc_autorelease(MakeNSString(name));
}

// The native window is its own observer: the selectors are methods that CreateNativeClass adds.
// The notification name is autoreleased, so callers put a pool around the call.
void Observe(id observer, const char* selector, const char* name, id object)
{
    objc_msgSend<void, id, SEL, id, id>(NotificationCenter(), Selector("addObserver:selector:name:object:"), observer,
                                        Selector(selector), NotificationName(name), object);
}

// Naming the object removes just that registration, so a window can stop watching its owner's
// close and still watch its own.
void StopObserving(id observer, const char* name, id object)
{
    objc_msgSend<void, id, id, id>(NotificationCenter(), Selector("removeObserver:name:object:"), observer,
                                   NotificationName(name), object);
}

// For a native window that lost its framework window: the superclass of the
// run-time class, which holds the platform's behaviour.
Class PlatformClassOf(id self)
{
    return class_getSuperclass(object_getClass(self));
}

} // namespace

// The methods of the run-time window class: each finds the framework window
// through the window variable and does nothing (or the platform's default)
// when the native window has none.
struct CWindowBaseMethods
{
    static void KeyEvent(id self, SEL selector, id event)
    {
        CWindowBase* window = CWindowBase::FromNativeWindow(self);
        if (!window)
        {
            // The call goes to the superclass of the run-time class, since that class's own key
            // method would lead back here.
            Private::COSXNativeNSEvent native(self, selector, event);
            native.CallSuper(PlatformClassOf(self));
            return;
        }
        // The handling may close the window or delete its framework window:
        // the native window stays valid until the call is over.
        objc_retain(self);
        Private::COSXNativeNSEvent native(self, selector, event);
        window->OnKeyEvent(native);
        objc_release(self);
    }

    // Cocoa sends cancelOperation: along the responder chain for Escape, for instance from a text
    // view that took the key itself, so closing on Escape works there too.
    static void CancelOperation(id self, SEL, id)
    {
        CWindowBase* window = CWindowBase::FromNativeWindow(self);
        if (window && window->IsCloseOnEscape())
            window->Close();
    }

    static BOOL AcceptsFirstResponder(id self, SEL selector)
    {
        CWindowBase* window = CWindowBase::FromNativeWindow(self);
        if (!window)
            return NO;
        Private::COSXNativeBoolReturnEvent native(self, selector);
        return window->OnAcceptsFirstResponder(native);
    }

    static BOOL CanBecomeKeyWindow(id self, SEL selector)
    {
        CWindowBase* window = CWindowBase::FromNativeWindow(self);
        if (!window)
            return NO;
        Private::COSXNativeBoolReturnEvent native(self, selector);
        return window->OnCanBecomeKeyWindow(native);
    }

    static void KeyStatusChanged(id self, SEL selector)
    {
        CWindowBase* window = CWindowBase::FromNativeWindow(self);
        Private::COSXNativeEvent native(self, selector);
        native.CallSuper(window ? window->m_nativeSuperclass : PlatformClassOf(self));
        // The platform's handling may run code that closes or deletes the framework window, so it
        // is looked up again before the event is raised.
        if ((window = CWindowBase::FromNativeWindow(self)))
            window->RaiseFocusChanged();
    }

    // Cocoa asks this for the close button and performClose:, but not for a plain close message,
    // so Close() skips the question.
    static BOOL ShouldClose(id self, SEL selector, id sender)
    {
        CWindowBase* window = CWindowBase::FromNativeWindow(self);
        if (!window)
            return YES;
        Private::COSXNativeShouldCloseEvent native(self, selector, sender);
        return window->OnShouldClose(native);
    }

    static void WillClose(id self, SEL, id)
    {
        if (CWindowBase* window = CWindowBase::FromNativeWindow(self))
            window->OnWillCloseNotification();
    }

    // Sent by the owner's will-close notification, which SetParentWindow observes, so that an
    // owned window closes with its owner.
    static void ParentWillClose(id self, SEL, id)
    {
        if (CWindowBase* window = CWindowBase::FromNativeWindow(self))
            window->Close();
    }

    static void Resized(id self, SEL, id)
    {
        if (CWindowBase* window = CWindowBase::FromNativeWindow(self))
            window->OnResizedNotification();
    }

    static void Moved(id self, SEL, id)
    {
        if (CWindowBase* window = CWindowBase::FromNativeWindow(self))
            window->OnMovedNotification();
    }

    // After a normal close the framework window is already detached and only the platform's
    // dealloc runs. If it is still attached, the whole teardown runs now and passes dealloc on at
    // its end.
    static void Dealloc(id self, SEL selector)
    {
        Private::COSXNativeEvent native(self, selector);
        if (CWindowBase* window = CWindowBase::FromNativeWindow(self))
            window->OnNativeDestroyed(native);
        else
            native.CallSuper(PlatformClassOf(self));
    }
};

namespace {

id GetOwningWindowImplementation(id self, SEL)
{
    CWindowBase* window = CWindowBase::FromNativeWindow(self);
    return window ? window->GetOwnerWindow() : nil;
}

} // namespace

CWindowBase::CWindowBase()
{
    System::EnsureActivationPolicy();
}

CWindowBase::~CWindowBase()
{
    // The object is detached before the close message, so callbacks during that close find no
    // framework window and cannot reach a half-destroyed object. For the same reason they raise no
    // closed or destroyed event.
    if (id window = m_nativeHandle)
    {
        EndModal();
        SetModal(false);
        AttachWindowObject(window, nullptr);
        RemoveObservers();
        ForgetNativeWindow();
        void* pool = objc_autoreleasePoolPush();
        objc_msgSend<void>(window, Selector("close"));
        objc_autoreleasePoolPop(pool);
    }
    // Content can be set and listened to without a native window, so these run in that case too.
    StopListeningToContent();
    StopWatchingContentDeletion();
}

CWindowBase* CWindowBase::FromNativeWindow(id window)
{
    // Gives null both for a native window without a framework window and for one whose object is
    // not a CWindowBase.
    return dynamic_cast<CWindowBase*>(GetWindowFromNativeHandle(window));
}

Class CWindowBase::CreateNativeClass(Class superclass, const char* name)
{
    // Allocation fails when the name is taken. The class is returned unregistered so that an
    // override can still add variables to it.
    Class cls = objc_allocateClassPair(superclass, name, 0);
    if (!cls)
        return nullptr;
    using M = CWindowBaseMethods;
    Private::AddObjCMethod(cls, Selector("keyDown:"), &M::KeyEvent);
    Private::AddObjCMethod(cls, Selector("keyUp:"), &M::KeyEvent);
    Private::AddObjCMethod(cls, Selector("cancelOperation:"), &M::CancelOperation);
    Private::AddObjCMethod(cls, Selector("acceptsFirstResponder"), &M::AcceptsFirstResponder);
    Private::AddObjCMethod(cls, Selector("canBecomeKeyWindow"), &M::CanBecomeKeyWindow);
    Private::AddObjCMethod(cls, Selector("becomeKeyWindow"), &M::KeyStatusChanged);
    Private::AddObjCMethod(cls, Selector("resignKeyWindow"), &M::KeyStatusChanged);
    Private::AddObjCMethod(cls, Selector("windowShouldClose:"), &M::ShouldClose);
    Private::AddObjCMethod(cls, Selector("CWindowBase_OnWillClose:"), &M::WillClose);
    Private::AddObjCMethod(cls, Selector("CWindowBase_OnParentWillClose:"), &M::ParentWillClose);
    Private::AddObjCMethod(cls, Selector("dealloc"), &M::Dealloc);
    Private::AddObjCMethod(cls, Selector("CWindowBase_OnResized:"), &M::Resized);
    Private::AddObjCMethod(cls, Selector("CWindowBase_OnMoved:"), &M::Moved);
    class_addMethod(cls, Selector("CWindowBase_GetOwningWindow"), &GetOwningWindowImplementation,
                    "@@:");
    class_addIvar(cls, GetNullWindowVariableName(), sizeof(void*), 3, "^v");
    return cls;
}

void CWindowBase::AddObservers()
{
    id window = m_nativeHandle;
    if (!window)
        return;
    void* pool = objc_autoreleasePoolPush();
    Observe(window, "CWindowBase_OnResized:", "NSWindowDidResizeNotification", window);
    Observe(window, "CWindowBase_OnMoved:", "NSWindowDidMoveNotification", window);
    Observe(window, "CWindowBase_OnWillClose:", "NSWindowWillCloseNotification", window);
    objc_autoreleasePoolPop(pool);
}

void CWindowBase::RemoveObservers()
{
    if (id window = m_nativeHandle)
    {
        void* pool = objc_autoreleasePoolPush();
        StopObserving(window, "NSWindowDidResizeNotification", window);
        StopObserving(window, "NSWindowDidMoveNotification", window);
        StopObserving(window, "NSWindowWillCloseNotification", window);
        objc_autoreleasePoolPop(pool);
    }
    // The content listener and the owner are let go as well, even when there is no native window.
    StopListeningToContent();
    SetParentWindow(nullptr, false);
}

// Runs from will-close with a dummy event, or from dealloc with the real one. m_closing is set
// only by OnShouldClose, so the closed event is raised only after the window agreed to a close,
// while the destroyed event is raised on each run.
void CWindowBase::OnNativeDestroyed(INativeEvent& event)
{
    id window = m_nativeHandle;
    if (m_closing)
    {
        m_closing = false;
        m_closedEvent.Notify();
    }
    m_threadInvoker.Detach();
    m_destroyedEvent.Notify();
    EndModal();
    SetModal(false);
    OnWindowDestroy(event);
    RemoveObservers();
    m_nativeEvent.Notify(Private::CEvent(event));
    AttachWindowObject(window, nullptr);
    // ForgetNativeWindow clears the superclass, so it is copied first. The super call comes last
    // because, for a dealloc event, it frees the native window.
    const Class superclass = m_nativeSuperclass;
    ForgetNativeWindow();
    event.CallSuper(superclass);
}

void CWindowBase::OnKeyEvent(Private::COSXNativeNSEvent& event)
{
    if (event.GetNSEvent())
        HandleKeyEvent(event);
}

void CWindowBase::OnWindowDestroy(INativeEvent&)
{
    m_threadInvoker.CancelPending();
    m_timerProvider.SetRunLoop(nullptr);
}

void CWindowBase::HandleKeyEvent(Private::COSXNativeNSEvent& event)
{
    ProcessNativeEvent(event);
}

BOOL CWindowBase::OnAcceptsFirstResponder(Private::COSXNativeBoolReturnEvent& event)
{
    event.CallSuper(m_nativeSuperclass);
    return event.GetResult();
}

// By default the platform decides, and a plain NSWindow without a title bar or resize bar answers
// NO. CWindow overrides this with YES.
BOOL CWindowBase::OnCanBecomeKeyWindow(Private::COSXNativeBoolReturnEvent& event)
{
    event.CallSuper(m_nativeSuperclass);
    return event.GetResult();
}

// Ties thread calls and timers to the thread that creates the window; the teardown undoes both.
void CWindowBase::AttachToCurrentThread()
{
    m_threadInvoker.SetThread(objc_msgSend<id>(Private::ClassReceiver("NSThread"), Selector("currentThread")));
    m_timerProvider.SetRunLoop(CFRunLoopGetCurrent());
}

// The old tie is undone before a new one is made, and a null parent only undoes it. A window that
// is merely owned is watched for its owner's close, while a Cocoa child window also moves with its
// parent.
void CWindowBase::SetParentWindow(id parent, bool asChild)
{
    id window = m_nativeHandle;
    if (m_ownerWindow)
    {
        if (window)
        {
            void* pool = objc_autoreleasePoolPush();
            StopObserving(window, "NSWindowWillCloseNotification", m_ownerWindow);
            objc_autoreleasePoolPop(pool);
        }
        m_ownerWindow = nullptr;
    }
    if (!window)
        return;
    if (id current = objc_msgSend<id>(window, Selector("parentWindow")))
        objc_msgSend<void, id>(current, Selector("removeChildWindow:"), window);
    if (!(parent = AsNSWindow(parent)))
        return;
    // The 1 is NSWindowAbove, which orders the child in front of its parent.
    if (asChild)
        objc_msgSend<void, id, NSInteger>(parent, Selector("addChildWindow:ordered:"), window, 1);
    else
    {
        m_ownerWindow = parent;
        void* pool = objc_autoreleasePoolPush();
        Observe(window, "CWindowBase_OnParentWillClose:", "NSWindowWillCloseNotification", parent);
        objc_autoreleasePoolPop(pool);
    }
    // The level is raised but never lowered, so that the window does not end up beneath its
    // parent. Over a parent at level 8, a window at 0 goes to 8; over a parent at 0, a window at 3
    // stays at 3.
    const NSInteger parentLevel = objc_msgSend<NSInteger>(parent, Selector("level"));
    if (objc_msgSend<NSInteger>(window, Selector("level")) < parentLevel)
        objc_msgSend<void, NSInteger>(window, Selector("setLevel:"), parentLevel);
}

id CWindowBase::GetOwnerWindow()
{
    // For a window attached as a child m_ownerWindow is null, and Cocoa's own parent is the
    // answer.
    if (m_ownerWindow)
        return m_ownerWindow;
    return m_nativeHandle ? objc_msgSend<id>(m_nativeHandle, Selector("parentWindow")) : nil;
}

IWidget* CWindowBase::GetContent()
{
    // The stored content counts only until there is a native window; from then on its content view
    // decides.
    if (!m_nativeHandle)
        return m_content.Get();
    return GetWidgetFromNativeHandle(objc_msgSend<id>(m_nativeHandle, Selector("contentView")));
}

// Both listeners leave the old content before the new one is stored. Setting the same widget again
// does not delete it, because `previous` then stays empty.
void CWindowBase::SetContent(IWidget* content, bool owned)
{
    StopListeningToContent();
    StopWatchingContentDeletion();
    // An owned content that is replaced goes last, once the window names the
    // new one: its deleted event may reach the window again.
    std::unique_ptr<IWidget> previous;
    if (m_content.IsOwned() && m_content.Get() != content)
        previous.reset(m_content.Release());
    m_content.Set(content, owned);
    if (!content)
        return;
    // Deletion is watched only for content that is a CWidgetRoot. For other widgets
    // m_watchedContent stays null, which StopWatchingContentDeletion accepts, as a dynamic_cast of
    // null gives null.
    if (auto* root = dynamic_cast<CWidgetRoot*>(content)) {
        root->GetDeletedEventProvider().AddListener(&m_contentDeletedCommand);
        m_watchedContent = content;
    }
    if (id view = AsNSView(content->GetNativeHandle()); view && m_nativeHandle)
    {
        // Cocoa resizes a new content view to fit the window, so the window takes the view's size
        // first; in the other order the view would lose its own.
        SetNativeWindowContentSize(m_nativeHandle, GetNativeViewSize(view));
        objc_msgSend<void, id>(m_nativeHandle, Selector("setContentView:"), view);
    }
    content->GetSizeChangedEventProvider().AddListener(&m_contentSizeCommand);
    m_listenedContent = content;
    m_contentListening = true;
}

// May be called repeatedly: once the pointer and flag are cleared, a further call removes nothing.
void CWindowBase::StopListeningToContent()
{
    if (m_contentListening && m_listenedContent) {
        m_listenedContent->GetSizeChangedEventProvider().RemoveListener(&m_contentSizeCommand);
    }
    m_listenedContent = nullptr;
    m_contentListening = false;
}

void CWindowBase::StopWatchingContentDeletion()
{
    if (auto* root = dynamic_cast<CWidgetRoot*>(m_watchedContent))
        root->GetDeletedEventProvider().RemoveListener(&m_contentDeletedCommand);
    m_watchedContent = nullptr;
}

// Only pointers are cleared; the widget is not called, not even to remove the listeners. The
// comparisons leave a different stored or listened widget alone.
void CWindowBase::OnContentDeleted()
{
    // Nothing of it may be reached again, nor deleted a second time.
    if (m_content.Get() == m_watchedContent)
        m_content.Release();
    if (m_listenedContent == m_watchedContent) {
        m_listenedContent = nullptr;
        m_contentListening = false;
    }
    m_watchedContent = nullptr;
}

void CWindowBase::OnContentSizeChanged()
{
    if (m_nativeHandle && m_listenedContent)
    {
        SetNativeWindowContentSize(m_nativeHandle, m_listenedContent->GetSize());
        // Draws at once instead of waiting for the next display pass.
        objc_msgSend<void>(m_nativeHandle, Selector("display"));
    }
}

void CWindowBase::ShowModal()
{
    void* pool = objc_autoreleasePoolPush();
    if (id window = m_nativeHandle)
    {
        // runModalForWindow: blocks until the session is stopped, for example by EndModal from a
        // handler inside the loop. The window is retained meanwhile, because a close during the
        // loop may release it.
        m_inModalLoop = true;
        objc_retain(window);
        objc_msgSend<NSInteger, id>(Application(), Selector("runModalForWindow:"), window);
        m_inModalLoop = false;
        objc_release(window);
    }
    objc_autoreleasePoolPop(pool);
}

void CWindowBase::EndModal()
{
    if (!m_inModalLoop)
        return;
    // Cleared before the stop, so the repeated calls of one teardown send stopModal only once from
    // here; another one could end a different window's session.
    m_inModalLoop = false;
    objc_msgSend<void>(Application(), Selector("stopModal"));
}

void CWindowBase::SetModal(bool modal)
{
    if (modal == m_modal)
        return;
    m_modal = modal;
    // Unlike ShowModal this does not wait: the modal session is queued for the main thread's run
    // loop.
    if (modal)
        objc_msgSend<void, SEL, id, BOOL>(Application(), Selector("performSelectorOnMainThread:withObject:waitUntilDone:"),
                                          Selector("runModalForWindow:"), m_nativeHandle, NO);
    else
        objc_msgSend<void>(Application(), Selector("stopModal"));
}

void CWindowBase::Close()
{
    id window = m_nativeHandle;
    if (!window)
        return;
    void* pool = objc_autoreleasePoolPush();
    if (id parent = objc_msgSend<id>(window, Selector("parentWindow")))
        objc_msgSend<void, id>(parent, Selector("removeChildWindow:"), window);
    objc_msgSend<void>(window, Selector("close"));
    // Normally the close message has already led to OnWillCloseNotification, which cleared the
    // handle, and this block is skipped.
    if (m_nativeHandle)
    {
        // The window closed without telling us (its notifications were not
        // observed): finish what the will-close handler would have done.
        m_destroyedEvent.Notify();
        Private::CDummyEvent none;
        OnWindowDestroy(none);
        AttachWindowObject(m_nativeHandle, nullptr);
        RemoveObservers();
        ForgetNativeWindow();
    }
    objc_autoreleasePoolPop(pool);
}

void CWindowBase::ProcessNativeEvent(INativeEvent& event)
{
    event.CallSuper(m_nativeSuperclass);
}

// The superclass is kept for CallSuper, so that messages passed on start past the methods of the
// run-time class.
void CWindowBase::AdoptNativeWindow(id window, Class superclass)
{
    SetNativeHandle(window);
    m_nativeSuperclass = superclass;
}

// Must follow whatever needs the handle: RemoveObservers, for one, leaves the notifications
// registered when the handle is null.
void CWindowBase::ForgetNativeWindow()
{
    SetNativeHandle(nullptr);
    m_nativeSuperclass = nullptr;
    m_ownerWindow = nullptr;
}

void CWindowBase::OnResizedNotification()
{
    GetSize();
    GetPosition();
    OnResized();
    // A resize raises the moved event too, since dragging the left or top edge also moves the
    // top-left corner.
    m_movedEvent.Notify();
    m_sizeChangedEvent.Notify();
    Private::CDummyEvent none;
    m_nativeEvent.Notify(none);
}

void CWindowBase::OnMovedNotification()
{
    GetPosition();
    OnMoved();
    m_movedEvent.Notify();
    Private::CDummyEvent none;
    m_nativeEvent.Notify(none);
}

// The framework counts the window as destroyed from here on, though the native object may live
// until its last reference goes. OnWillClose runs while the handle is still set.
void CWindowBase::OnWillCloseNotification()
{
    EndModal();
    OnWillClose();
    SetParentWindow(nullptr, false);
    Private::CDummyEvent none;
    OnNativeDestroyed(none);
}

BOOL CWindowBase::OnShouldClose(INativeEvent& event)
{
    event.CallSuper(m_nativeSuperclass);
    // Hiding answers NO, so the native window survives and can be shown again. Any modal session
    // is ended, as it would otherwise go on blocking input for a hidden window.
    if (IsHideOnClose())
    {
        SetVisible(false);
        // A modal loop shows the window without touching the stored flag; a
        // listener of the change may have shown it again, and then it stays.
        if (!IsVisible())
            ShowNativeWindow(m_nativeHandle, false);
        EndModal();
        SetModal(false);
        return NO;
    }
    // Remembers that the close was agreed to, so that OnNativeDestroyed raises the closed event.
    m_closing = true;
    return YES;
}

void CWindowBase::RaiseFocusChanged()
{
    m_focusChangedEvent.Notify();
}

} // namespace Orrin::GUI
