/*
 * Turns a parent given as a widget, a framework window or a native window into one native parent,
 * then builds an NSWindow or NSPanel of a run-time Objective-C subclass for it. The creation
 * functions differ in class, style mask and buttons, and go through CreateNativeWindow, which ties
 * the native window to this object before it sets up observers, owner and events handler. After
 * that, key events come in through HandleKeyEvent, and a non-null m_nativeHandle means that a
 * native window exists. Handlers and other windows may close this one while they run, so the code
 * checks its state again after calling them.
 */
#include "gui/macos/window.h"

#include <memory>

#include "core/system/objc_classes.h"
#include "gui/macos/osx_events.h"
#include "gui/native_coordinates.h"
#include "gui/native_screen.h"
#include "gui/native_utilities.h"
#include "gui/native_view.h"
#include "gui/native_window.h"
#include "gui/objc_support.h"
#include "gui/virtual_key.h"
#include "gui/widget.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::GUI {

using Private::Selector;

namespace {

// These equal AppKit's NSEventTypeKeyDown and NSEventTypeKeyUp.
constexpr NSUInteger kKeyDown = 10;
constexpr NSUInteger kKeyUp = 11;

// Bits of AppKit's NSWindowStyleMask, combined with OR: titled and closable give 1 | 2 = 3.
constexpr NSUInteger kMaskTitled = 1;
constexpr NSUInteger kMaskClosable = 2;
constexpr NSUInteger kMaskMiniaturizable = 4;
constexpr NSUInteger kMaskResizable = 8;
constexpr NSUInteger kMaskUtility = 16;

// Values of AppKit's NSWindowButton, as standardWindowButton: takes them.
constexpr NSUInteger kCloseButton = 0;
constexpr NSUInteger kMiniaturizeButton = 1;
constexpr NSUInteger kZoomButton = 2;

} // namespace

CWindow::CWindow() : m_eventsHandler(*this), m_keyboardTarget(*this)
{
}

CWindow::~CWindow() = default;

bool CWindow::DoCreateIn(IWidgetBase* parent)
{
    IWidget* widget = parent ? parent->GetParentWidget() : nullptr;
    return widget && DoCreate(widget);
}

bool CWindow::DoCreateInWindow(IWindow* parent)
{
    id native = parent ? parent->GetNativeHandle() : nullptr;
    return native && CreateForNativeParent(native);
}

bool CWindow::DoCreate(IWidget* parent)
{
    id window = parent ? parent->GetOwningWindow() : nullptr;
    return window && CreateForNativeParent(window);
}

Class CWindow::CreateNativeClass(Class superclass, const char* name)
{
    Class cls = CWindowBase::CreateNativeClass(superclass, name);
    // An instance variable can be added only between allocation and registration of a class, so
    // registering is left to CreateNativeWindow. The 3 is the alignment as a power of two, 2^3 = 8
    // bytes, and "^v" encodes a void pointer.
    if (cls)
        class_addIvar(cls, GetWindowVariableName(), sizeof(void*), 3, "^v");
    return cls;
}

void CWindow::OnWindowDestroy(INativeEvent& event)
{
    // The base class takes the run loop from the timer provider, so the handler is called while
    // the provider still has it.
    GetEventsHandler().OnDestroy(Private::CEvent(event));
    CWindowBase::OnWindowDestroy(event);
}

void CWindow::Center(IWindow* window)
{
    if (id native = window ? AsNSWindow(window->GetNativeHandle()) : nullptr)
        objc_msgSend<void>(native, Selector("center"));
}

bool CWindow::CreateTopLevel(id parent)
{
    return CreateNativeWindow(parent, "NSWindow", kMaskTitled | kMaskClosable);
}

bool CWindow::CreateTitledWindow(id parent)
{
    return CreateNativeWindow(parent, "NSWindow", kMaskTitled | kMaskClosable);
}

bool CWindow::CreateDialogPanel(id parent)
{
    if (!CreateNativeWindow(parent, "NSPanel", kMaskTitled | kMaskClosable | kMaskUtility))
        return false;
    // The buttons belong to the native window, so they can be hidden only after its creation has
    // succeeded.
    HideStandardButton(kZoomButton);
    HideStandardButton(kMiniaturizeButton);
    return true;
}

bool CWindow::CreateFineEditPanel(id parent)
{
    if (!CreateNativeWindow(parent, "NSPanel", kMaskTitled | kMaskUtility))
        return false;
    HideStandardButton(kZoomButton);
    HideStandardButton(kMiniaturizeButton);
    return true;
}

// The flags are this class's own bits, not AppKit's, so they are translated one by one. For
// example, kTitled | kClosable | kUtility is 0x61: the mask becomes 1 | 2 | 16 = 19, the class is
// NSPanel, and the zoom and miniaturize buttons are hidden while the close button stays.
bool CWindow::CreateWithStyleFlags(id parent, int flags)
{
    const bool panel = (flags & kUtility) != 0;
    NSUInteger mask = 0;
    if (flags & kTitled)
        mask |= kMaskTitled;
    if (flags & kClosable)
        mask |= kMaskClosable;
    if (flags & kMiniaturizable)
        mask |= kMaskMiniaturizable;
    // Either resizable bit sets the mask, but the button handling below looks at kResizable alone.
    if (flags & (kResizable | kResizableToo))
        mask |= kMaskResizable;
    if (panel)
        mask |= kMaskUtility;
    if (!CreateNativeWindow(parent, panel ? "NSPanel" : "NSWindow", mask))
        return false;
    if (panel)
    {
        if (!(flags & kResizable))
        {
            HideStandardButton(kZoomButton);
            if (!(flags & kMiniaturizable))
            {
                HideStandardButton(kMiniaturizeButton);
                if (!(flags & kClosable))
                    HideStandardButton(kCloseButton);
            }
        }
    }
    else if (!(flags & kResizable))
    {
        id zoom = objc_msgSend<id, NSUInteger>(m_nativeHandle, Selector("standardWindowButton:"), kZoomButton);
        objc_msgSend<void, BOOL>(zoom, Selector("setEnabled:"), NO);
    }
    return true;
}

void CWindow::HideStandardButton(NSUInteger which)
{
    id button = objc_msgSend<id, NSUInteger>(m_nativeHandle, Selector("standardWindowButton:"), which);
    objc_msgSend<void, BOOL>(button, Selector("setHidden:"), YES);
}

bool CWindow::CreateNativeWindow(id parent, const char* cocoaClass, NSUInteger styleMask)
{
    // Creating again replaces the old native window, which is closed with its events before the
    // new one is made.
    if (m_nativeHandle)
        Close();
    if (IsNullWindow(parent))
        return false;

    Class superclass = objc_getClass(cocoaClass);
    // Class names are global to the process and a taken name cannot be allocated again, so a class
    // made for an earlier window is looked up first and reused.
    const std::unique_ptr<char[]> name(Private::MakeObjCSubclassName("CWindow", superclass));
    Class cls = Private::FindObjCClass(name.get());
    if (!cls && name)
    {
        cls = CreateNativeClass(superclass, name.get());
        if (cls)
            Private::RegisterObjCClass(cls);
    }
    if (!cls)
        return false;

    void* pool = objc_autoreleasePoolPush();
    // The stored rectangle is the frame's, from the first screen's top-left.
    const NSRect screen = GetFirstScreenFrame();
    const double width = m_size.GetWidth();
    const double height = m_size.GetHeight();
    const double top = FlipY(static_cast<double>(m_position.GetY()), screen.size.height);
    // Cocoa's y grows upwards and a frame starts at its bottom-left corner, while the stored
    // position is the top-left. The frame's y is therefore the flipped top less the height: a top
    // at 800 and a height of 300 give 500.
    const NSRect frame{{static_cast<CGFloat>(m_position.GetX()), top - height}, {width, height}};
    // The initializer wants the content rectangle, so the title bar and borders of this style are
    // taken off the frame first.
    const NSRect content = objc_msgSend<NSRect, NSRect, NSUInteger>(
        reinterpret_cast<id>(cls), Selector("contentRectForFrameRect:styleMask:"), frame, styleMask);
    id window = objc_msgSend<id>(reinterpret_cast<id>(cls), Selector("alloc"));
    // The 2 is NSBackingStoreBuffered, and YES defers the window device until the window is first
    // ordered on screen.
    window = objc_msgSend<id, NSRect, NSUInteger, NSUInteger, BOOL>(
        window, Selector("initWithContentRect:styleMask:backing:defer:"), content, styleMask, 2, YES);
    if (window)
    {
        SetNativeWindowPosition(window, m_position);
        AttachWindowObject(window, static_cast<IWindow*>(this));
        MarkNullWindow(window, false);
        objc_msgSend<void, BOOL>(window, Selector("setAutorecalculatesKeyViewLoop:"), YES);
        AdoptNativeWindow(window, superclass);
    }
    AttachToCurrentThread();
    if (!m_nativeHandle)
    {
        objc_autoreleasePoolPop(pool);
        return false;
    }
    // The handle must be set by now, because AddObservers and SetParentWindow return early without
    // it.
    AddObservers();
    // Closing releases the native window and so gives back the reference from alloc; `window` must
    // not be used after a Close().
    objc_msgSend<void, BOOL>(window, Selector("setReleasedWhenClosed:"), YES);
    objc_msgSend<void>(window, Selector("recalculateKeyViewLoop"));
    objc_msgSend<void>(window, Selector("disableCursorRects"));
    m_defaultButtonManager.SetDefaultButton(m_defaultButtonManager.GetDefaultButton());
    SetParentWindow(parent, false);

    const Private::COSXOpenEvent open(Core::C2DRectangle(m_position, m_size));
    // The handler may refuse the creation, or close the window itself while it runs. The handle is
    // therefore read anew below, and the result depends on it.
    if (GetEventsHandler().OnCreate(open))
        m_createdEvent.Notify();
    else
        Close();
    if (id created = m_nativeHandle)
    {
        // Applied after the handler has run, so that values it changed are the ones that reach the
        // native window.
        SetNativeWindowTitle(created, m_title.GetString());
        SetNativeWindowAlpha(created, m_opacity);
        ShowNativeWindow(created, m_visible);
    }
    objc_autoreleasePoolPop(pool);
    return m_nativeHandle != nullptr;
}

// True means the event was sent on and this object may be gone, so the caller must not touch it
// afterwards. Key-down and key-up have separate flags, so a key-up arriving during a key-down
// resend can still go to the owner.
bool CWindow::ResendToOwner(Private::COSXNativeNSEvent& event, bool& resending)
{
    id owner = GetOwningWindow();
    if (!owner || resending)
        return false;
    id native = event.GetReceiver();
    // Taken before the send: the owner's handling may delete this window, and
    // nothing of it may be read afterwards, not even to convert the pointer.
    IWindow* const self = this;
    // If the owner hands the event back to this window, the set flag makes the inner call return
    // false, and the key goes to the platform instead of round in a loop.
    resending = true;
    objc_msgSend<void, id>(owner, Selector("sendEvent:"), event.GetNSEvent());
    // `resending` is a member of this window, so it is written only if the native window still
    // names this object. KeyEvent retains the native window, which keeps the lookup possible after
    // a close.
    if (GetWindowFromNativeHandle(native) == self)
        resending = false;
    return true;
}

void CWindow::HandleKeyEvent(Private::COSXNativeNSEvent& event)
{
    const NSUInteger type = objc_msgSend<NSUInteger>(event.GetNSEvent(), Selector("type"));
    if (type == kKeyUp)
    {
        Private::COSXKeyEvent key(event);
        IKeyboardTarget& target = GetKeyboardTarget();
        if (target.WantsKey(key))
            target.OnKeyUp(key);
        else if (!ResendToOwner(event, m_resendingKeyUp))
            ProcessNativeEvent(event);
    }
    else if (type == kKeyDown)
    {
        Private::COSXKeyEvent key(event);
        if (key.GetVirtualKey() == Keys::kEsc && IsCloseOnEscape())
        {
            Close();
            return;
        }
        IKeyboardTarget& target = GetKeyboardTarget();
        if (target.WantsKey(key))
            target.OnKeyDown(key);
        else if (!ResendToOwner(event, m_resendingKeyDown))
            ProcessNativeEvent(event);
    }
    else
        ProcessNativeEvent(event);
}

} // namespace Orrin::GUI
