// The window of a hosted plug-in's editor, over the application kit
// stand-in: title, native style and parent, idle calls on the driver's
// clock, size following, keys handed to the owner widget.
#include "hosting/plugin_editor_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/events/event_provider.h"
#include "gui/native_view.h"
#include "platform/cocoa/driver.h"
#include "tests/gui/macos/native_widget_test_support.h"

namespace Orrin::Audio::PluginHost {
namespace {

using StandIn::Cocoa::Testing::Sel;

// Plays the plug-in's side of the editor interface. It counts the calls it gets, so tests can tell
// how often the window opened, closed or idled it, and it lets them refuse an Open or run code in
// the middle of one.
class CFakeEditor : public Plugin::IPluginEditor
{
public:
    Core::C2DSize GetSize() const override { return size; }
    Core::IEventProvider& GetSizeChangedEventProvider() override { return sizeChanged; }
    bool Open(void* parentView) override
    {
        // Counted before the outcome is known, so a refused Open counts as well.
        ++opens;
        openedIn = static_cast<id>(parentView);
        if (onOpen)
            onOpen();
        return openSucceeds;
    }
    void Close() override { ++closes; }
    bool SetZoomFactor(double) override { return false; }
    void Idle() override { ++idles; }

    void Resize(const Core::C2DSize& newSize)
    {
        // The size is stored before the notification, so a listener that calls GetSize from inside
        // it gets the new value.
        size = newSize;
        sizeChanged.Notify();
    }

    Core::C2DSize size{300, 200};
    Core::CEventProvider sizeChanged;
    bool openSucceeds = true;
    std::function<void()> onOpen;
    id openedIn = nil;
    int opens = 0;
    int closes = 0;
    int idles = 0;
};

// Counts the window's size changes.
struct SCounter : Core::INotify
{
    void Notify() override { ++count; }
    int count = 0;
};

// Places an owner widget in the base fixture's window and records the keys it receives. The editor
// window itself is made on first use, so a test can prepare the owner's window beforehand.
class PluginEditorWindowTest : public GUI::Testing::NativeWidgetTest
{
protected:
    void SetUp() override
    {
        NativeWidgetTest::SetUp();
        ASSERT_TRUE(Create(owner, content, 10, 10, 50, 30));
        owner.keyboardTarget = &ownerKeys;
    }
    void TearDown() override
    {
        // The editor window must go while the owner and the base fixture's native window still
        // exist; left to the member's destructor, it would outlive the base TearDown.
        editorWindow.reset();
        NativeWidgetTest::TearDown();
    }
    CPluginEditorWindow& Window()
    {
        if (!editorWindow)
            editorWindow = std::make_unique<CPluginEditorWindow>(&owner);
        return *editorWindow;
    }
    // Reads the title from the native window, not from the object's own copy. It does not create
    // the editor window, so Window() must have been called first.
    std::string NativeTitle() const
    {
        return StandIn::Cocoa::GetWindowTitle(editorWindow->GetNativeHandle());
    }

    GUI::Testing::CPlainWidget owner;
    GUI::Testing::CRecordingKeyboardTarget ownerKeys;
    CFakeEditor editor;
    DSP::CFilterProductInfo product{"Maker", "Synth"};
    std::unique_ptr<CPluginEditorWindow> editorWindow;
};

TEST_F(PluginEditorWindowTest, TitleIsThePrefixFollowedByTheProductName)
{
    CPluginEditorWindow& w = Window();
    w.SetTitlePrefix("Editor: ");
    EXPECT_STREQ(w.GetTitle(), "Editor: ");

    std::string titleWhileOpening;
    // The title is sampled from inside Open, because the loading text is replaced by the time
    // SetEditor returns.
    editor.onOpen = [&] { titleWhileOpening = NativeTitle(); };
    // SetEditor is overloaded for an owner widget and for a raw pointer; the cast selects the
    // widget form.
    ASSERT_TRUE(w.SetEditor(&editor, &product, static_cast<GUI::IWidget*>(&owner)));
    EXPECT_EQ(titleWhileOpening, "Loading...");
    EXPECT_EQ(NativeTitle(), "Editor: Synth");

    // Without product information the name falls back to "Plug-In", still behind the prefix.
    ASSERT_TRUE(w.SetEditor(&editor, nullptr, static_cast<GUI::IWidget*>(&owner)));
    EXPECT_EQ(NativeTitle(), "Editor: Plug-In");

    // An equal prefix leaves the title alone, a new one sets it.
    w.SetTitle("changed");
    w.SetTitlePrefix("Editor: ");
    EXPECT_EQ(NativeTitle(), "changed");
    // Null counts as an empty prefix. It differs from "Editor: ", so the title is built anew and
    // "changed" is lost.
    w.SetTitlePrefix(nullptr);
    EXPECT_EQ(NativeTitle(), "Plug-In");
}

TEST_F(PluginEditorWindowTest, NativeWindowStyleAndParent)
{
    // The level is raised before the editor window exists; at the normal level of 0, a level taken
    // from the owner could not be told from the default.
    objc_msgSend<void, NSInteger>(window, Sel("setLevel:"), 3);
    CPluginEditorWindow& w = Window();
    ASSERT_TRUE(w.SetEditor(&editor, &product, static_cast<GUI::IWidget*>(&owner)));
    id native = w.GetNativeHandle();
    ASSERT_NE(native, nil);
    // The resizable bit is absent, and the zoom button is there but disabled: the window's size
    // comes from the editor, not from the user.
    EXPECT_EQ(objc_msgSend<NSUInteger>(native, Sel("styleMask")),
              NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskMiniaturizable);
    id zoom = objc_msgSend<id, NSUInteger>(native, Sel("standardWindowButton:"), NSWindowZoomButton);
    EXPECT_EQ(objc_msgSend<BOOL>(zoom, Sel("isEnabled")), NO);
    // Owned by the owner's window, not one of its child windows; at its level.
    EXPECT_EQ(w.GetOwningWindow(), window);
    EXPECT_EQ(objc_msgSend<id>(native, Sel("parentWindow")), nil);
    EXPECT_EQ(objc_msgSend<NSInteger>(native, Sel("level")), 3);
    // The editor opened in the content view.
    EXPECT_EQ(editor.openedIn, StandIn::Cocoa::Testing::ContentView(native));

    // Closing the owner's window takes the editor window along, with one Close for the editor and
    // the timer stopped.
    StandIn::Cocoa::CloseWindowAsUser(window);
    EXPECT_FALSE(w.IsCreated());
    EXPECT_EQ(editor.closes, 1);
    EXPECT_FALSE(w.IsIdleTimerRunning());
}

TEST_F(PluginEditorWindowTest, IdleEveryFiftyMillisecondsUntilTheUserClosesThenOpensAgain)
{
    CPluginEditorWindow& w = Window();
    ASSERT_TRUE(w.SetEditor(&editor, &product, static_cast<GUI::IWidget*>(&owner)));
    EXPECT_EQ(editor.opens, 1);
    EXPECT_EQ(editor.idles, 0);
    // 49 ms is just short of the period; the further millisecond completes it and brings the first
    // idle call.
    StandIn::Cocoa::AdvanceTime(0.049);
    EXPECT_EQ(editor.idles, 0);
    StandIn::Cocoa::AdvanceTime(0.001);
    EXPECT_EQ(editor.idles, 1);
    // A run-loop timer does not catch up on missed periods: step one by one.
    for (int i = 0; i < 10; ++i)
        StandIn::Cocoa::AdvanceTime(0.05);
    EXPECT_EQ(editor.idles, 11);

    StandIn::Cocoa::CloseWindowAsUser(w.GetNativeHandle());
    EXPECT_FALSE(w.IsCreated());
    EXPECT_EQ(editor.closes, 1);
    for (int i = 0; i < 4; ++i)
        StandIn::Cocoa::AdvanceTime(0.05);
    EXPECT_EQ(editor.idles, 11);
    // Closing by the user ends the window and the timer but leaves the editor set.
    EXPECT_EQ(w.GetEditor(), &editor);

    // Closed directly (no window), then opened in a new native window.
    ASSERT_TRUE(w.SetEditor(&editor, &product, static_cast<GUI::IWidget*>(&owner)));
    // SetEditor first closes the editor it holds, even when that is the same one and the user's
    // closing already did so. An editor can thus get two Close calls with no Open between them.
    EXPECT_EQ(editor.closes, 2);
    EXPECT_EQ(editor.opens, 2);
    EXPECT_TRUE(w.IsCreated());
    StandIn::Cocoa::AdvanceTime(0.05);
    EXPECT_EQ(editor.idles, 12);
}

TEST_F(PluginEditorWindowTest, FailuresLeaveNoWindowAndNoTimer)
{
    CPluginEditorWindow& w = Window();
    w.SetTitlePrefix("P ");

    // The editor refuses to open.
    editor.openSucceeds = false;
    EXPECT_FALSE(w.SetEditor(&editor, &product, static_cast<GUI::IWidget*>(&owner)));
    EXPECT_FALSE(w.IsCreated());
    EXPECT_FALSE(w.IsIdleTimerRunning());
    EXPECT_EQ(editor.opens, 1);
    // A refused Open is still followed by one Close, and the editor stays set although there is no
    // window.
    EXPECT_EQ(editor.closes, 1);
    EXPECT_EQ(w.GetEditor(), &editor);
    EXPECT_STREQ(w.GetTitle(), "P Synth");
    StandIn::Cocoa::AdvanceTime(1);
    EXPECT_EQ(editor.idles, 0);

    // No editor: nothing is made.
    editor.openSucceeds = true;
    EXPECT_FALSE(w.SetEditor(nullptr, &product, static_cast<GUI::IWidget*>(&owner)));
    EXPECT_FALSE(w.IsCreated());
    EXPECT_EQ(w.GetEditor(), nullptr);
    EXPECT_EQ(editor.opens, 1);

    // An owner in no window: the previous editor is detached (and closed).
    ASSERT_TRUE(w.SetEditor(&editor, &product, static_cast<GUI::IWidget*>(&owner)));
    // Earlier steps have already added to the count, so the check below is relative to this value.
    const int closes = editor.closes;
    GUI::Testing::CPlainWidget homeless;
    CFakeEditor other;
    // The old editor is let go before the new owner is found to have no window, so neither is held
    // afterwards. This differs from a refused Open, where the editor is kept.
    EXPECT_FALSE(w.SetEditor(&other, &product, static_cast<GUI::IWidget*>(&homeless)));
    EXPECT_EQ(editor.closes, closes + 1);
    EXPECT_EQ(other.opens, 0);
    EXPECT_EQ(w.GetEditor(), nullptr);
    EXPECT_FALSE(w.IsCreated());
    EXPECT_FALSE(w.IsIdleTimerRunning());
}

TEST_F(PluginEditorWindowTest, TheContentViewTakesTheEditorsSizeOnlyWhenItDiffers)
{
    CPluginEditorWindow& w = Window();
    ASSERT_TRUE(w.SetEditor(&editor, &product, static_cast<GUI::IWidget*>(&owner)));
    id contentView = StandIn::Cocoa::Testing::ContentView(w.GetNativeHandle());
    EXPECT_EQ(GUI::GetNativeViewSize(contentView), Core::C2DSize(300, 200));

    // A fractional frame reads rounded: 300.4 x 200.6 is 300 x 201.
    objc_msgSend<void, NSSize>(w.GetNativeHandle(), Sel("setContentSize:"), NSSize{300.4, 200.6});
    SCounter resizes;
    w.GetSizeChangedEventProvider().AddListener(&resizes);
    // The rounded view size already equals the editor's, so nothing is resized. Applying it anyway
    // would change the width from 300.4 to 300, which the frame check would catch.
    editor.Resize(Core::C2DSize(300, 201));
    EXPECT_EQ(resizes.count, 0);
    EXPECT_DOUBLE_EQ(objc_msgSend<NSRect>(contentView, Sel("frame")).size.width, 300.4);

    editor.Resize(Core::C2DSize(301, 201));
    EXPECT_EQ(resizes.count, 1);
    EXPECT_EQ(GUI::GetNativeViewSize(contentView), Core::C2DSize(301, 201));
    const NSRect frame = objc_msgSend<NSRect>(w.GetNativeHandle(), Sel("frame"));
    // Converts the outer frame to its content part, so the title bar does not enter the
    // comparison.
    const NSRect contentRect = objc_msgSend<NSRect, NSRect>(w.GetNativeHandle(), Sel("contentRectForFrameRect:"), frame);
    EXPECT_DOUBLE_EQ(contentRect.size.width, 301);
    EXPECT_DOUBLE_EQ(contentRect.size.height, 201);
    // The counter is a local while the window lives on until TearDown, so it must be taken off the
    // list here.
    w.GetSizeChangedEventProvider().RemoveListener(&resizes);
}

// Re-enters the editor window's key target from inside the owner's handling.
class CReenteringKeys : public GUI::Testing::CRecordingKeyboardTarget
{
public:
    void OnKeyDown(const GUI::IKeyEvent& event) override
    {
        CRecordingKeyboardTarget::OnKeyDown(event);
        // The limit of five makes a missing depth guard end in a failed assertion instead of
        // endless recursion. An attempt is counted even if the nested call is then dropped.
        if (reenter && ++attempts <= 5)
            reenter->OnKeyDown(event);
    }
    GUI::IKeyboardTarget* reenter = nullptr;
    int attempts = 0;
};

TEST_F(PluginEditorWindowTest, KeysReachTheOwnerOnceAndNestNoDeeperThanTwo)
{
    CPluginEditorWindow& w = Window();
    ASSERT_TRUE(w.SetEditor(&editor, &product, static_cast<GUI::IWidget*>(&owner)));
    // Key events go to the key window, so the editor window has to become it first.
    objc_msgSend<void>(w.GetNativeHandle(), Sel("makeKeyAndOrderFront:"), nil);
    StandIn::Cocoa::KeyDown({"a", "", 0});
    StandIn::Cocoa::KeyUp({"a", "", 0});
    EXPECT_EQ(ownerKeys.log, (std::vector<std::string>{"down 0 97", "up 0 97"}));

    CReenteringKeys reentering;
    reentering.reenter = &w.GetKeyboardTarget();
    owner.keyboardTarget = &reentering;
    // Delivery one logs and re-enters (attempt 1); delivery two logs and re-enters (attempt 2);
    // that third level is dropped. Hence two log lines and two attempts.
    StandIn::Cocoa::KeyDown({"b", "", 11});
    // The first delivery and one nested delivery; the next nesting is dropped.
    EXPECT_EQ(reentering.log, (std::vector<std::string>{"down 0 98", "down 0 98"}));
    EXPECT_EQ(reentering.attempts, 2);
    // Depth is back to 0: the next key gets through again.
    reentering.reenter = nullptr;
    StandIn::Cocoa::KeyDown({"c", "", 8});
    EXPECT_EQ(reentering.log.size(), 3u);
    // `reentering` is about to go out of scope while the owner lives on, so the fixture's target
    // is put back.
    owner.keyboardTarget = &ownerKeys;
}

TEST_F(PluginEditorWindowTest, WithoutAnOwnerKeysAreNotWanted)
{
    CPluginEditorWindow w(nullptr);
    // The raw pointer form accepts a null owner window: the editor still opens, in a window nobody
    // owns.
    ASSERT_TRUE(w.SetEditor(&editor, &product, static_cast<void*>(nullptr)));
    EXPECT_EQ(w.GetOwningWindow(), nil);
    objc_msgSend<void>(w.GetNativeHandle(), Sel("makeKeyAndOrderFront:"), nil);
    // The window's own target answers for the window.
    struct SKey : GUI::IKeyEvent
    {
        // An ordinary character key without a native event, so the refusal below comes from the
        // missing owner and not from the kind of key.
        GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
        GUI::Keys::EVirtualKey GetVirtualKey() const override { return GUI::Keys::kCharacter; }
        int GetCharacter() const override { return 'a'; }
        const char* GetText() const override { return "a"; }
        bool IsModifierDown(GUI::EModifierKey) const override { return false; }
        bool IsValid() const override { return true; }
    } key;
    EXPECT_FALSE(w.GetKeyboardTarget().WantsKey(key));
    StandIn::Cocoa::KeyDown({"a", "", 0});
    EXPECT_TRUE(ownerKeys.log.empty());
    w.SetEditor(nullptr, nullptr, static_cast<void*>(nullptr));
}

} // namespace
} // namespace Orrin::Audio::PluginHost
