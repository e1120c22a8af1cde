/*
 * Checks that buttons and check boxes pass their settings on to the native view and turn native
 * clicks into widget calls. The fixture puts a parent widget into the test window, and the tests
 * create their controls on it, then read the native state back through selectors. Clicks come from
 * code or as mouse and key input sent to the window. Small recording classes note the order in
 * which the hook, the handler and the clicked event arrive.
 */
#include "gui/macos/button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/macos/check_box_base.h"
#include "tests/gui/macos/native_control_test_support.h"

// The one suppression list of this test binary. Fonts are found through
// fontconfig, which keeps what it reads in a form the leak checker cannot
// follow.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this hook by its fixed name and drops leaks whose stack matches a
    // pattern. A second definition in the same binary would clash, so further patterns belong in
    // this string, one per line.
    return "leak:libfontconfig.so\n";
}

namespace Orrin::GUI::Widgets {
namespace {

using Testing::CSizedFont;
using Testing::Property;
using Testing::Sel;

// Records the hook and the clicked event in order.
class CLoggingButton : public CButton
{
public:
    // The listener member is already built when this body runs, so its address can be registered
    // here.
    CLoggingButton() { GetClickedEvent().AddListener(&m_listener); }
    // Removed before the members go: the event lives on in the base class for a while and would
    // otherwise hold a pointer to a dead listener.
    ~CLoggingButton() override { GetClickedEvent().RemoveListener(&m_listener); }
    void OnClicked() override { log.push_back("hook"); }

    std::vector<std::string> log;

private:
    // Writes into the same log as the hook, which is what makes the order of the two visible.
    struct CListener : Core::INotify
    {
        explicit CListener(CLoggingButton& owner) : owner(owner) {}
        void Notify() override { owner.log.push_back("event"); }
        CLoggingButton& owner;
    } m_listener{*this};
};

// Acts as its own handler and stores the checked state as it is at the moment of the call, not as
// it is after the click has been dealt with.
class CTestCheckBox : public CCheckBoxBase, public IButtonEventsHandler
{
public:
    IButtonEventsHandler* GetButtonEventsHandler() override { return this; }
    void OnClicked() override { seen.push_back(IsChecked()); }
    std::vector<bool> seen;
};

class ButtonTest : public Testing::NativeWidgetTest
{
protected:
    void SetUp() override
    {
        // Has to come first, as the parent is created in the content that the base fixture
        // provides. A failed assertion in SetUp() keeps the test body from running.
        NativeWidgetTest::SetUp();
        ASSERT_TRUE(Create(parent, content, 0, 0, 200, 100));
    }
    id DefaultCell() { return objc_msgSend<id>(window, Sel("defaultButtonCell")); }
    // A window keeps its default button as a cell rather than a view, so the comparison has to be
    // made between cells.
    static id CellOf(IWidget& widget) { return objc_msgSend<id>(widget.GetNativeHandle(), Sel("cell")); }

    Testing::CPlainWidget parent;
};

TEST_F(ButtonTest, CreationAppliesSettingsAndTheBezelFollowsTheFontSize)
{
    // Delta is the distance from the default font size. Up to 1.0 either way keeps bezel 1, while
    // 1.5 either way gives bezel 2.
    const struct
    {
        double delta;
        const char* bezel;
    } cases[] = {{0, "1"}, {1.0, "1"}, {-1.0, "1"}, {1.5, "2"}, {-1.5, "2"}};
    for (const auto& c : cases) {
        CButton button;
        const CSizedFont font = CSizedFont::OffDefault(c.delta);
        // Everything is set before Create(), so the button must remember it and apply it once the
        // native view exists.
        button.SetFont(font);
        button.SetText("OK");
        button.SetEnabled(false);
        ASSERT_TRUE(button.Create(&parent));
        id view = button.GetNativeHandle();
        EXPECT_EQ(c.bezel, Property(view, "bezelStyle")) << c.delta;
        EXPECT_EQ(Testing::NativeFontObject(button.GetFont()), objc_msgSend<id>(view, Sel("font")));
        EXPECT_EQ("OK", Property(view, "title"));
        EXPECT_EQ("0", Property(view, "buttonType"));
        EXPECT_EQ("NO", Property(view, "allowsMixedState"));
        EXPECT_EQ("onAction:", Property(view, "action"));
        EXPECT_EQ(NO, objc_msgSend<BOOL>(view, Sel("isEnabled")));
        // No size was set, so these are the measures that creation itself gives.
        EXPECT_EQ(80, button.GetSize().GetWidth());
        EXPECT_EQ(25, button.GetSize().GetHeight());
    }
    // Without a font the bezel is rounded and GetFont clones the default.
    CButton plain;
    ASSERT_TRUE(plain.Create(&parent));
    EXPECT_EQ("1", Property(plain.GetNativeHandle(), "bezelStyle"));
    ASSERT_NE(nullptr, plain.GetFont());
    EXPECT_NE(Graphics::GetDefaultFont(), plain.GetFont());
    // Two calls give the same object, so the clone is kept rather than made anew on each call.
    EXPECT_EQ(plain.GetFont(), plain.GetFont());
}

TEST_F(ButtonTest, DefaultButtonFollowsTheFlagAndLeavesOthersAlone)
{
    CButton first, second;
    first.SetDefault(true);
    ASSERT_TRUE(first.Create(&parent));
    ASSERT_TRUE(second.Create(&parent));
    EXPECT_EQ(CellOf(first), DefaultCell());

    // The second button is not the default, so clearing its flag must not take the default away
    // from the first.
    second.SetDefault(false);
    EXPECT_EQ(CellOf(first), DefaultCell());
    second.SetDefault(true);
    EXPECT_EQ(CellOf(second), DefaultCell());
    // The default is not handed back to the first button, though that one was the default earlier.
    second.SetDefault(false);
    EXPECT_EQ(nil, DefaultCell());
}

TEST_F(ButtonTest, ClickFromCodeRunsTheHookThenTheEventAsAMouseClickDoes)
{
    CLoggingButton button;
    // Placed so that the window point 20, 20 used below falls inside the button.
    button.SetPosition(Core::C2DPoint(10, 10));
    ASSERT_TRUE(button.Create(&parent));
    button.Click();
    EXPECT_EQ((std::vector<std::string>{"hook", "event"}), button.log);
    StandIn::Cocoa::Click(window, NSMakePoint(20, 20));
    EXPECT_EQ((std::vector<std::string>{"hook", "event", "hook", "event"}), button.log);

    // Return presses the default button.
    button.SetDefault(true);
    StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
    // The log is not cleared between steps: four entries from the two clicks, and Return adds
    // another hook and event.
    EXPECT_EQ(6u, button.log.size());
}

TEST_F(ButtonTest, CheckBoxStyleTitleAndStateFollowTheCalls)
{
    CTestCheckBox box;
    box.SetText("Stored");
    ASSERT_TRUE(box.Create(&parent));
    id view = box.GetNativeHandle();
    EXPECT_EQ("3", Property(view, "buttonType"));
    // Unlike a plain button, a check box does not show the text it was given before creation;
    // SetText() on the existing view, further down, does reach the title.
    EXPECT_NE("Stored", Property(view, "title"));
    EXPECT_EQ(18, box.GetSize().GetWidth());

    // Switches the existing view from type 3 to type 1, and back again below, without creating it
    // anew.
    box.SetPushLike(true);
    EXPECT_EQ("1", Property(view, "buttonType"));
    EXPECT_EQ("1", Property(view, "bezelStyle"));
    box.SetPushLike(false);
    EXPECT_EQ("3", Property(view, "buttonType"));

    box.SetText("Label");
    EXPECT_EQ("Label", Property(view, "title"));
    box.SetChecked(true);
    EXPECT_TRUE(box.IsChecked());
    box.SetChecked(false);
    EXPECT_FALSE(box.IsChecked());
}

TEST_F(ButtonTest, CheckBoxHandlerSeesTheNewStateBeforeTheEvent)
{
    CTestCheckBox box;
    box.SetPushLike(true);
    box.SetPosition(Core::C2DPoint(5, 5));
    ASSERT_TRUE(box.Create(&parent));
    EXPECT_EQ("1", Property(box.GetNativeHandle(), "buttonType"));
    struct CSeen : Core::INotify
    {
        explicit CSeen(CTestCheckBox& box) : box(box) {}
        // Notes how many handler calls had been made when the event came. If the event ran first,
        // the second click would leave 1 here instead of 2.
        void Notify() override { handlerRan = box.seen.size(); }
        CTestCheckBox& box;
        size_t handlerRan = 0;
    } seen(box);
    box.GetClickedEvent().AddListener(&seen);
    StandIn::Cocoa::Click(window, NSMakePoint(10, 10));
    // Time passes so that the second click at the same point stands on its own instead of
    // following the first at once.
    StandIn::Cocoa::AdvanceTime(5);
    StandIn::Cocoa::Click(window, NSMakePoint(10, 10));
    // The first click checks the box and the second unchecks it, and the handler already reads the
    // new state each time.
    EXPECT_EQ((std::vector<bool>{true, false}), box.seen);
    EXPECT_EQ(2u, seen.handlerRan);
    // Must happen before the scope ends, because seen is declared after box and is destroyed
    // before it.
    box.GetClickedEvent().RemoveListener(&seen);
}

} // namespace
} // namespace Orrin::GUI::Widgets
