#include "gui/macos/window.h"

#include <gtest/gtest.h>

#include "gui/macos/adapted_window_table.h"
#include "gui/macos/frame_window.h"
#include "gui/macos/widget.h"
#include "gui/native_window.h"
#include "tests/gui/macos/window_test_support.h"
#include "tests/gui/widget_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;
using namespace Orrin::GUI::Testing;
using Strings = std::vector<std::string>;

class WindowTest : public AppKitTest
{
protected:
    // The base set-up runs first, then the screen is fixed at 1000 by 800 with scale 1, so that
    // expected positions can be worked out by hand.
    void SetUp() override
    {
        AppKitTest::SetUp();
        StandIn::Cocoa::SetScreen(NSRect{{0, 0}, {1000, 800}}, 1);
    }
};

// Asks with isKindOfClass: because the native windows belong to subclasses made at run time;
// comparing the class itself with NSPanel would fail for them.
bool IsPanel(id window)
{
    return objc_msgSend<BOOL, Class>(window, Sel("isKindOfClass:"), objc_getClass("NSPanel")) == YES;
}

// `which` is AppKit's button number: 0 for close, 1 for miniaturize, 2 for zoom.
id StandardButton(id window, NSUInteger which)
{
    return objc_msgSend<id, NSUInteger>(window, Sel("standardWindowButton:"), which);
}

// A message to nil answers NO, so a button that does not exist would count as not hidden.
bool IsHidden(id window, NSUInteger which)
{
    return objc_msgSend<BOOL>(StandardButton(window, which), Sel("isHidden")) == YES;
}

// A row of the creation table: kind and flags are the input, the rest is expected. The flags
// matter for kStyleFlags alone; the other kinds pass 0.
struct SCreationCase
{
    const char* name;
    CCocoaTestWindow::EKind kind;
    int flags;
    bool panel;
    // Sum of AppKit's style bits: titled 1, closable 2, miniaturizable 4, resizable 8, utility 16.
    // For example 0x21 | 0x04 expects 11 = 1 + 2 + 8, and 0x40 | 0x02 expects 20 = 16 + 4.
    NSUInteger mask;
    bool closeHidden;
    bool miniaturizeHidden;
    bool zoomHidden;
    // Independent of zoomHidden: the utility panel's zoom button is hidden yet enabled. It also
    // separates the two rows with mask 11, since 0x21 | 0x04 leaves zoom enabled and 0x21 | 0x80
    // does not.
    bool zoomEnabled;
};

TEST_F(WindowTest, CreationFunctionsGiveTheirClassStyleAndButtons)
{
    using K = CCocoaTestWindow;
    const SCreationCase cases[] = {
        {"utility panel", K::kStyleFlags, 0x40, true, 16, true, true, true, true},
        {"miniaturizable panel", K::kStyleFlags, 0x40 | 0x02, true, 20, false, false, true, true},
        {"closable panel", K::kStyleFlags, 0x40 | 0x01, true, 18, false, true, true, true},
        {"resizable panel", K::kStyleFlags, 0x40 | 0x04, true, 24, false, false, false, true},
        {"titled closable window", K::kStyleFlags, 0x21, false, 3, false, false, false, false},
        {"resizable window", K::kStyleFlags, 0x21 | 0x04, false, 11, false, false, false, true},
        {"other resizable flag", K::kStyleFlags, 0x21 | 0x80, false, 11, false, false, false, false},
        {"dialog panel", K::kDialogPanel, 0, true, 19, false, true, true, true},
        {"fine-edit panel", K::kFineEditPanel, 0, true, 17, false, true, true, true},
        {"top level", K::kTopLevel, 0, false, 3, false, false, false, true},
        {"titled window", K::kTitled, 0, false, 3, false, false, false, true},
    };
    for (const SCreationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The window lives for one pass of the loop, so a row starts without the native window of
        // the row before.
        CCocoaTestWindow window(c.kind, c.flags);
        ASSERT_TRUE(window.CreateForNativeParent(nil));
        id native = window.GetNativeHandle();
        EXPECT_EQ(IsPanel(native), c.panel);
        EXPECT_EQ(objc_msgSend<NSUInteger>(native, Sel("styleMask")), c.mask);
        EXPECT_EQ(IsHidden(native, 0), c.closeHidden);
        EXPECT_EQ(IsHidden(native, 1), c.miniaturizeHidden);
        EXPECT_EQ(IsHidden(native, 2), c.zoomHidden);
        EXPECT_EQ(objc_msgSend<BOOL>(StandardButton(native, 2), Sel("isEnabled")) == YES, c.zoomEnabled);
        const std::string className = class_getName(object_getClass(native));
        // A search backwards from position 0 can match at the start alone, which makes this a
        // prefix test.
        EXPECT_EQ(className.rfind("CWindow_", 0), 0u) << className;
        EXPECT_NE(className.find(c.panel ? "_NSPanel" : "_NSWindow"), std::string::npos) << className;
    }
}

TEST_F(WindowTest, AFrameWindowIsTitledClosableAndCannotBeResized)
{
    CFrameWindow window;
    // Attached before the creation, or the "created" event would be missed.
    CWindowEventLog log(window);
    ASSERT_TRUE(window.CreateForNativeParent(nil));
    id native = window.GetNativeHandle();
    EXPECT_FALSE(IsPanel(native));
    EXPECT_EQ(objc_msgSend<NSUInteger>(native, Sel("styleMask")), 3u);
    EXPECT_EQ(objc_msgSend<NSUInteger>(native, Sel("styleMask")) & NSWindowStyleMaskResizable, 0u);
    EXPECT_EQ(log.events, Strings{"created"});
    EXPECT_EQ(GetWindowFromNativeHandle(native), static_cast<IWindow*>(&window));
    EXPECT_FALSE(IsNullWindow(native));
}

TEST_F(WindowTest, StoredStateIsAppliedAfterCreation)
{
    CCocoaTestWindow window;
    // These setters run while there is no native window, so the values have to be kept by the C++
    // object and handed over during creation. An opacity of 0.5 is exact in float and double,
    // which allows the plain comparison below.
    window.SetPosition(Core::C2DPoint(40, 60));
    window.SetSize(Core::C2DSize(300, 200));
    window.SetTitle("Settings");
    window.SetOpacity(0.5f);
    window.SetVisible(false);
    ASSERT_TRUE(window.CreateForNativeParent(nil));
    id native = window.GetNativeHandle();
    EXPECT_EQ(StandIn::Cocoa::GetWindowTitle(native), "Settings");
    EXPECT_EQ(objc_msgSend<CGFloat>(native, Sel("alphaValue")), 0.5);
    EXPECT_FALSE(objc_msgSend<BOOL>(native, Sel("isVisible")));
    EXPECT_EQ(window.GetPosition(), Core::C2DPoint(40, 60));
    EXPECT_EQ(window.GetSize(), Core::C2DSize(300, 200));

    CCocoaTestWindow shown;
    ASSERT_TRUE(shown.CreateForNativeParent(nil));
    EXPECT_TRUE(objc_msgSend<BOOL>(shown.GetNativeHandle(), Sel("isVisible")));
    EXPECT_EQ(objc_msgSend<BOOL>(shown.GetNativeHandle(), Sel("canBecomeKeyWindow")), YES);

    // Creating again replaces the native window.
    id first = objc_retain(shown.GetNativeHandle());
    // The extra reference on the old window keeps its address from being reused, so the inequality
    // below means a new object, and the old one can still be asked whether it is visible.
    ASSERT_TRUE(shown.CreateForNativeParent(nil));
    EXPECT_NE(shown.GetNativeHandle(), first);
    EXPECT_FALSE(objc_msgSend<BOOL>(first, Sel("isVisible")));
    objc_release(first);
}

TEST_F(WindowTest, RefusedCreationsLeaveNoNativeWindow)
{
    // A parent marked as null window.
    id parent = MakeWindow(NSRect{{0, 0}, {100, 100}}, NSWindowStyleMaskTitled, class_getName(TestWindowClass()));
    MarkNullWindow(parent, true);
    CCocoaTestWindow child;
    CWindowEventLog childLog(child);
    // Counted after the parent was made, so the parent is part of the number and an unchanged
    // count means that no child window was left behind.
    const size_t windows = StandIn::Cocoa::GetWindows().size();
    EXPECT_FALSE(child.CreateForNativeParent(parent));
    EXPECT_FALSE(child.IsCreated());
    EXPECT_EQ(StandIn::Cocoa::GetWindows().size(), windows);
    EXPECT_TRUE(childLog.events.empty());
    objc_msgSend<void>(parent, Sel("close"));
    objc_release(parent);

    // The events handler refuses.
    CCocoaTestWindow refused;
    // OnCreate of the handler returns this value, which turns the creation down from inside.
    refused.handler.accept = false;
    CWindowEventLog log(refused);
    EXPECT_FALSE(refused.CreateForNativeParent(nil));
    EXPECT_FALSE(refused.IsCreated());
    // Rules out "created" alone; other events of the abandoned creation are left open.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "created"), 0);
    EXPECT_TRUE(StandIn::Cocoa::GetVisibleWindows().empty());

    // Creation in a window or widget that has no native window.
    CCocoaTestWindow inWindow;
    CCocoaTestWindow uncreated;
    // All three ways need a native window to attach to: the other window was never created and the
    // widget has no view yet.
    EXPECT_FALSE(inWindow.CreateInWindow(&uncreated));
    CTestWidget widget;
    EXPECT_FALSE(inWindow.Create(&widget));
    EXPECT_FALSE(inWindow.CreateIn(&widget));
}

TEST_F(WindowTest, CreationInAWindowOrAWidgetIsOwnedByItsWindow)
{
    CCocoaTestWindow owner;
    ASSERT_TRUE(owner.CreateForNativeParent(nil));
    CCocoaTestWindow inWindow;
    ASSERT_TRUE(inWindow.CreateInWindow(&owner));
    EXPECT_EQ(inWindow.GetOwningWindow(), owner.GetNativeHandle());

    CTestWidget widget;
    widget.SetSize(Core::C2DSize(50, 20));
    // The view is placed in the owner's content view, so the owner can be found from the widget
    // through its view when inWidget is created.
    id view = widget.CreateView(ContentView(owner.GetNativeHandle()));
    ASSERT_NE(view, nil);
    CCocoaTestWindow inWidget;
    ASSERT_TRUE(inWidget.Create(&widget));
    EXPECT_EQ(inWidget.GetOwningWindow(), owner.GetNativeHandle());
}

TEST_F(WindowTest, CenterPutsTheWindowInTheMiddleOfTheScreen)
{
    CCocoaTestWindow window;
    window.SetSize(Core::C2DSize(200, 100));
    ASSERT_TRUE(window.CreateForNativeParent(nil));
    CWindow::Center(&window);
    const NSRect frame = StandIn::Cocoa::GetWindowFrameTopLeft(window.GetNativeHandle());
    // (1000 - 200) / 2 = 400 across and (800 - 100) / 2 = 350 down, measured from the top left.
    EXPECT_EQ(frame.origin.x, 400);
    EXPECT_EQ(frame.origin.y, 350);
    // A null window has to be accepted without effect.
    CWindow::Center(nullptr);
}

TEST_F(WindowTest, ContentWidgetBecomesTheContentViewAndSetsTheContentSize)
{
    CCocoaTestWindow window;
    ASSERT_TRUE(window.CreateForNativeParent(nil));
    auto* content = new CTestWidget;
    content->SetSize(Core::C2DSize(320, 240));
    id view = content->CreateView(nil);
    // The second argument hands the widget over to the window, which then deletes it; the test
    // therefore never deletes content itself.
    window.SetContent(content, true);
    EXPECT_EQ(ContentView(window.GetNativeHandle()), view);
    EXPECT_EQ(window.GetContent(), static_cast<IWidget*>(content));
    EXPECT_EQ(window.GetClientSize(), Core::C2DSize(320, 240));
    // The link stays live: a later resize of the content widget changes the client size of the
    // window too.
    content->SetSize(Core::C2DSize(400, 100));
    EXPECT_EQ(window.GetClientSize(), Core::C2DSize(400, 100));

    bool deleted = false;
    struct CWatched : CTestWidget
    {
        // Keeps a reference to the outer flag, since the object is gone by the time the flag is
        // read.
        explicit CWatched(bool& deleted) : deleted(deleted) {}
        ~CWatched() override { deleted = true; }
        bool& deleted;
    };
    auto* watched = new CWatched(deleted);
    window.SetContent(watched, true);
    window.SetContent(watched, true); // the same widget again stays
    EXPECT_FALSE(deleted);
    // Removing the content deletes the widget because it was handed over with true; the false here
    // belongs to the null content.
    window.SetContent(nullptr, false);
    EXPECT_TRUE(deleted);
}

TEST_F(WindowTest, EscapeClosesAWindowSetToCloseOnEscapeBeforeAnyTargetSeesIt)
{
    CCocoaTestWindow window;
    window.SetCloseOnEscape(true);
    ASSERT_TRUE(window.CreateForNativeParent(nil));
    // Attached after the creation, so "created" is not in the log and the expected list holds
    // "destroyed" alone.
    CWindowEventLog log(window);
    window.SetFocus(true);
    StandIn::Cocoa::PressKey(StandIn::Cocoa::EscapeKey());
    EXPECT_FALSE(window.IsCreated());
    // Zero questions show that Escape was taken before WantsKey was called, not refused by the
    // target.
    EXPECT_EQ(window.keys.asked, 0);
    EXPECT_TRUE(window.keys.calls.empty());
    EXPECT_EQ(log.events, Strings{"destroyed"});

    // Without the setting Escape goes to the target like any key.
    CCocoaTestWindow other;
    ASSERT_TRUE(other.CreateForNativeParent(nil));
    other.SetFocus(true);
    StandIn::Cocoa::PressKey(StandIn::Cocoa::EscapeKey());
    EXPECT_TRUE(other.IsCreated());
    EXPECT_EQ(other.keys.calls, (Strings{"down", "up"}));
}

// An owner window of a plain class that counts the keys it handles, and may
// delete a framework window while it handles one.
struct SOwnerKeys
{
    int downs = 0;
    int ups = 0;
    // Window to delete at the next key; null for none.
    CWindow* deleteOnKey = nullptr;
};
// Global because the method implementations below are plain functions with no room for context.
SOwnerKeys g_ownerKeys;

void OwnerKeyDown(id, SEL, id)
{
    ++g_ownerKeys.downs;
    // The pointer is cleared before the delete, so a later key cannot delete the window twice.
    // With null the delete does nothing.
    delete std::exchange(g_ownerKeys.deleteOnKey, nullptr);
}

void OwnerKeyUp(id, SEL, id)
{
    ++g_ownerKeys.ups;
    delete std::exchange(g_ownerKeys.deleteOnKey, nullptr);
}

// Returns a window that the caller must close and release. The class is built once per process,
// because a class name can be registered only once, while the counters start anew at each call.
id MakeOwnerWindow()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSWindow"), "WindowTest_Owner", 0);
        // "v@:@" encodes a void method with self, the selector and one object argument.
        Add(made, "keyDown:", &OwnerKeyDown, "v@:@");
        Add(made, "keyUp:", &OwnerKeyUp, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    g_ownerKeys = SOwnerKeys();
    return MakeWindow(NSRect{{0, 0}, {400, 300}}, NSWindowStyleMaskTitled, class_getName(cls));
}

TEST_F(WindowTest, AnUnwantedKeyInAnOwnedPanelReachesTheOwnerExactlyOnce)
{
    id owner = MakeOwnerWindow();
    CCocoaTestWindow panel(CCocoaTestWindow::kStyleFlags, 0x40 | 0x21);
    panel.keys.wants = false;
    ASSERT_TRUE(panel.CreateForNativeParent(owner));
    panel.SetFocus(true);
    StandIn::Cocoa::PressKey(StandIn::Cocoa::KeyStroke{"a", "a", 0});
    EXPECT_EQ(g_ownerKeys.downs, 1);
    EXPECT_EQ(g_ownerKeys.ups, 1);
    // One question for key down and one for key up; more would mean that the resent key came back
    // to the panel.
    EXPECT_EQ(panel.keys.asked, 2);
    EXPECT_TRUE(panel.keys.calls.empty());
    // A second key is resent as well: the flags were cleared.
    StandIn::Cocoa::PressKey(StandIn::Cocoa::KeyStroke{"b", "b", 0});
    EXPECT_EQ(g_ownerKeys.downs, 2);
    // The panel goes first, while its owner still exists.
    panel.Close();
    objc_msgSend<void>(owner, Sel("close"));
    objc_release(owner);
}

// A plain native widget that takes the keyboard focus and hands every key
// to the platform, which passes it up to its window.
class CFocusableWidget : public CWidget
{
public:
    bool DoCreate(IWidget* parent) override { return CreateNSView(parent); }
    bool CreateInView(id view) { return CreateNSViewIn(view); }
    // Replaces the keyboard target with one bound to this widget, which is what lets unhandled
    // keys travel on to the window.
    IKeyboardTarget& GetKeyboardTarget() override { return m_keys; }

private:
    CNativeKeyboardTarget m_keys{*this};
};

TEST_F(WindowTest, AKeyTheContentWidgetPassesOnReachesTheOwnerOnce)
{
    id owner = MakeOwnerWindow();
    CFocusableWidget content; // outlives the window that shows it
    CCocoaTestWindow panel(CCocoaTestWindow::kStyleFlags, 0x40 | 0x21);
    panel.keys.wants = false;
    panel.SetSize(Core::C2DSize(300, 200));
    ASSERT_TRUE(panel.CreateForNativeParent(owner));
    content.SetSize(Core::C2DSize(240, 120));
    ASSERT_TRUE(content.CreateInView(ContentView(panel.GetNativeHandle())));
    // Passed with false because content is a local object that the window must not delete.
    panel.SetContent(&content, false);
    EXPECT_EQ(ContentView(panel.GetNativeHandle()), content.GetNativeHandle());
    EXPECT_EQ(panel.GetContent(), static_cast<IWidget*>(&content));
    EXPECT_EQ(panel.GetClientSize(), Core::C2DSize(240, 120));

    // The panel gets the focus first, then the widget inside it; the check below makes sure that
    // the keys really start at the content.
    panel.SetFocus(true);
    content.SetFocus(true);
    ASSERT_EQ(StandIn::Cocoa::GetFirstResponder(panel.GetNativeHandle()), content.GetNativeHandle());
    StandIn::Cocoa::PressKey(StandIn::Cocoa::KeyStroke{"a", "a", 0});
    EXPECT_EQ(g_ownerKeys.downs, 1);
    EXPECT_EQ(g_ownerKeys.ups, 1);
    // The panel is asked once for down and once for up, so a key coming up from the content takes
    // the same single path as one sent to the panel directly.
    EXPECT_EQ(panel.keys.asked, 2);

    // Escape passed on by the content closes a window set to close on it.
    panel.SetCloseOnEscape(true);
    // Key down alone is sent since it already closes the panel. The owner's count stays at 1, so
    // Escape was not resent.
    StandIn::Cocoa::KeyDown(StandIn::Cocoa::EscapeKey());
    EXPECT_FALSE(panel.IsCreated());
    EXPECT_EQ(g_ownerKeys.downs, 1);
    objc_msgSend<void>(owner, Sel("close"));
    objc_release(owner);
}

TEST_F(WindowTest, WindowsThatOwnEachOtherResendAKeyOnlyOnce)
{
    CCocoaTestWindow first;
    CCocoaTestWindow second;
    first.keys.wants = false;
    second.keys.wants = false;
    ASSERT_TRUE(first.CreateForNativeParent(nil));
    ASSERT_TRUE(second.CreateForNativeParent(first.GetNativeHandle()));
    // Closes the ring: first owns second and now second owns first. Both native windows must exist
    // by then. Without a stop, a refused key would go round for ever.
    first.SetOwnerWindow(second.GetNativeHandle());
    second.SetFocus(true);
    StandIn::Cocoa::KeyDown(StandIn::Cocoa::KeyStroke{"a", "a", 0});
    // second -> first -> second again, which hands the key to the platform.
    EXPECT_EQ(second.keys.asked, 2);
    EXPECT_EQ(first.keys.asked, 1);
}

TEST_F(WindowTest, AnOwnerThatDeletesTheWindowWhileHandlingItsResentKeyLeavesItAlone)
{
    // The deletion is tried in both handlers, as key down and key up are resent separately.
    for (const bool keyUp : {false, true})
    {
        SCOPED_TRACE(keyUp ? "key up" : "key down");
        id owner = MakeOwnerWindow();
        // On the heap because the owner's handler deletes it; the test must not touch panel after
        // that key.
        auto* panel = new CCocoaTestWindow(CCocoaTestWindow::kStyleFlags, 0x40 | 0x21);
        panel->keys.wants = false;
        ASSERT_TRUE(panel->CreateForNativeParent(owner));
        panel->SetFocus(true);
        // The extra reference keeps the native window alive after its C++ object is deleted, so it
        // can still be looked up below.
        id native = objc_retain(panel->GetNativeHandle());
        const StandIn::Cocoa::KeyStroke key{"a", "a", 0};
        if (keyUp)
        {
            StandIn::Cocoa::KeyDown(key);
            // Armed after key down, which would otherwise trigger the deletion already.
            g_ownerKeys.deleteOnKey = panel;
            StandIn::Cocoa::KeyUp(key);
        }
        else
        {
            g_ownerKeys.deleteOnKey = panel;
            StandIn::Cocoa::KeyDown(key);
            // The release of the key arrives when the panel is gone and has to be harmless.
            StandIn::Cocoa::KeyUp(key);
        }
        // The window was deleted by the owner and nothing wrote to it since.
        EXPECT_EQ(g_ownerKeys.deleteOnKey, nullptr);
        // The surviving native window must no longer lead to the deleted object.
        EXPECT_EQ(GetWindowFromNativeHandle(native), nullptr);
        objc_release(native);
        objc_msgSend<void>(owner, Sel("close"));
        objc_release(owner);
    }
}

TEST_F(WindowTest, WindowsWithoutAWindowVariableAreFoundInTheTableOfAdaptedWindows)
{
    id plain = MakeWindow(NSRect{{0, 0}, {100, 100}});
    CCocoaTestWindow stand;
    EXPECT_EQ(GetWindowFromNativeHandle(plain), nullptr);
    EnterAdaptedWindow(plain, &stand);
    EXPECT_EQ(GetWindowFromNativeHandle(plain), static_cast<IWindow*>(&stand));
    EnterAdaptedWindow(plain, nullptr); // refused: the entry stays
    EXPECT_EQ(FindAdaptedWindow(plain), static_cast<IWindow*>(&stand));
    // Taken out before the window is released, so the table keeps no entry for a dead address.
    RemoveAdaptedWindow(plain);
    EXPECT_EQ(GetWindowFromNativeHandle(plain), nullptr);
    EXPECT_EQ(FindAdaptedWindow(nil), nullptr);
    objc_msgSend<void>(plain, Sel("close"));
    objc_release(plain);
}

} // namespace
} // namespace Orrin::GUI
