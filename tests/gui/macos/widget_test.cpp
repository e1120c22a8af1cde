/*
 * Sends simulated mouse, key and modifier input to a widget in a native window and checks what
 * reaches its targets and listeners. The recording targets turn each call into a short string, so
 * a test compares whole sequences, and it clears the log between steps to look at one step alone.
 * Input that passes the widget by is caught by a plain recording view, which writes to a log
 * shared by the file. The last test leaves input aside and follows the lifetime of an object
 * attached to a widget.
 */
#include "gui/macos/widget.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/cocoa/ns_event.h"
#include "tests/gui/macos/native_widget_test_support.h"

namespace Orrin::GUI::Testing {
namespace {

using StandIn::Cocoa::Testing::AddTo;
using StandIn::Cocoa::Testing::MakeView;

// Global because the Objective-C method implementations below are plain functions with no place
// for captured state. SetUp empties it for each test.
std::vector<std::string> g_viewLog;

void RecordMouseDown(id, SEL)
{
    g_viewLog.push_back("view mouse down");
}

void RecordKeyDown(id, SEL, id)
{
    g_viewLog.push_back("view key down");
}

// A plain view class that notes the presses and keys that reach it.
Class RecordingViewClass()
{
    // The runtime accepts a class name only once per process, so the class is built on the first
    // call and reused by later tests. The methods are added before the class is registered.
    static Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSView"), "WidgetTest_RecordingView", 0);
        class_addMethod(made, Sel("mouseDown:"), reinterpret_cast<IMP>(&RecordMouseDown), "v@:@");
        class_addMethod(made, Sel("keyDown:"), reinterpret_cast<IMP>(&RecordKeyDown), "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

// Drops the hover entries and keeps the others in order, so {"enter", "move", "left down"} becomes
// {"left down"}. The log is taken by value, which leaves the target's own log as it was.
std::vector<std::string> WithoutHover(std::vector<std::string> log)
{
    log.erase(std::remove_if(log.begin(), log.end(),
                             [](const std::string& entry) {
                                 return entry == "enter" || entry == "move" || entry == "leave";
                             }),
              log.end());
    return log;
}

class WidgetTest : public NativeWidgetTest
{
protected:
    void SetUp() override
    {
        NativeWidgetTest::SetUp();
        g_viewLog.clear();
        widget.mouseTarget = &mouse;
        widget.keyboardTarget = &keys;
    }

    CFillGraphics graphics;
    CPlainWidget widget;
    CRecordingMouseTarget mouse;
    CRecordingKeyboardTarget keys;
};

TEST_F(WidgetTest, ClickCountsChooseTheMouseTargetsOperations)
{
    ASSERT_TRUE(Create(widget, content, 0, 0, 100, 100));
    CArgCounter<const IMouseEvent&> buttons, doubleClicks;
    widget.GetMouseButtonEventProvider().AddListener(&buttons);
    widget.GetDoubleClickEventProvider().AddListener(&doubleClicks);
    const NSPoint at{20, 20};

    struct Step
    {
        bool press;
        int button;
        std::vector<std::string> log;
        int buttonEvents;
        int doubleClickEvents;
    };
    // All steps happen at one point with no time passing between them, so the click count keeps
    // rising for a button. Odd counts act as a single click and even ones as a double click. The
    // second press of a pair is silent, and its release reports both the up and the double click.
    // The right button's double click reaches the target but does not raise the double-click
    // event.
    const Step steps[] = {
        {true, 0, {"left down"}, 1, 0},
        {false, 0, {"left up", "left click"}, 1, 0},
        {true, 0, {}, 0, 0},
        {false, 0, {"left up", "left double click"}, 1, 1},
        {true, 0, {"left down"}, 1, 0},
        {false, 0, {"left up", "left click"}, 1, 0},
        {true, 0, {}, 0, 0},
        {false, 0, {"left up", "left double click"}, 1, 1},
        {true, 1, {"right down"}, 1, 0},
        {false, 1, {"right up", "right click"}, 1, 0},
        {true, 1, {}, 0, 0},
        {false, 1, {"right up", "right double click"}, 1, 0},
        {true, 1, {"right down"}, 1, 0},
        {false, 1, {"right up", "right click"}, 1, 0},
    };
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(step++);
        mouse.log.clear();
        // Reset for each step, so the table holds what one step adds rather than running totals.
        buttons.count = doubleClicks.count = 0;
        if (s.press)
            StandIn::Cocoa::PressMouse(window, at, s.button);
        else
            StandIn::Cocoa::ReleaseMouse(window, at, s.button);
        EXPECT_EQ(WithoutHover(mouse.log), s.log);
        EXPECT_EQ(buttons.count, s.buttonEvents);
        EXPECT_EQ(doubleClicks.count, s.doubleClickEvents);
    }
    // The counters are local while the widget belongs to the fixture and outlives them, so they
    // must be taken off before the test returns.
    widget.GetMouseButtonEventProvider().RemoveListener(&buttons);
    widget.GetDoubleClickEventProvider().RemoveListener(&doubleClicks);
}

TEST_F(WidgetTest, ModifierKeysAreReportedOneByOne)
{
    ASSERT_TRUE(Create(widget, content, 0, 0, 100, 100));
    // The keyboard target hears keys only through the focused view. Gaining focus is logged too,
    // hence the check and the clearing before the real input.
    ASSERT_EQ(objc_msgSend<BOOL>(window, Sel("makeFirstResponder:"), widget.GetNativeHandle()), YES);
    EXPECT_EQ(keys.log, std::vector<std::string>{"focus gained"});
    keys.log.clear();
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagCommand);
    EXPECT_EQ(keys.log, std::vector<std::string>{"down 7 -1"});
    keys.log.clear();

    // Command is held throughout, so only the difference is reported: Shift (5) goes down and up,
    // and Command (7) is not repeated.
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagCommand | NSEventModifierFlagShift);
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagCommand);
    EXPECT_EQ(keys.log, (std::vector<std::string>{"down 5 -1", "up 5 -1"}));
    StandIn::Cocoa::SetModifiers(0);
}

TEST_F(WidgetTest, ReturnReachesAWantingTargetAsEnterThenALineFeed)
{
    ASSERT_TRUE(Create(widget, content, 0, 0, 100, 100));
    ASSERT_EQ(objc_msgSend<BOOL>(window, Sel("makeFirstResponder:"), widget.GetNativeHandle()), YES);
    EXPECT_EQ(keys.log, std::vector<std::string>{"focus gained"});
    keys.log.clear();
    StandIn::Cocoa::KeyDown(StandIn::Cocoa::ReturnKey());
    ASSERT_EQ(keys.log.size(), 2u);
    // Only the start of the entry is compared: rfind with position 0 matches nowhere but at the
    // front. The size was asserted first, which makes both indexes valid.
    EXPECT_EQ(keys.log[0].rfind("down 1 ", 0), 0u) << keys.log[0];
    EXPECT_EQ(keys.log[1], "down 0 10");
    StandIn::Cocoa::KeyUp(StandIn::Cocoa::ReturnKey());
}

struct CTakeEverything : IKeyEventFilter
{
    bool Accept(const IKeyEvent&) override { return true; }
};

TEST_F(WidgetTest, AnUnwantedKeyGoesToTheSuperclassUnlessAFilterTakesIt)
{
    // The widget sits inside the recording view, so a key that its superclass passes up the
    // responder chain arrives there and is logged.
    id parent = AddTo(content, MakeView(NSMakeRect(0, 0, 200, 100), class_getName(RecordingViewClass())));
    ASSERT_TRUE(Create(widget, parent, 0, 0, 100, 100));
    ASSERT_EQ(objc_msgSend<BOOL>(window, Sel("makeFirstResponder:"), widget.GetNativeHandle()), YES);
    EXPECT_EQ(keys.log, std::vector<std::string>{"focus gained"});
    keys.log.clear();
    keys.wants = false;
    StandIn::Cocoa::KeyDown({"a", "", 0, 0, false});
    EXPECT_EQ(g_viewLog, std::vector<std::string>{"view key down"});
    EXPECT_TRUE(keys.log.empty());

    g_viewLog.clear();
    CTakeEverything filter;
    CArgCounter<const IKeyEvent&> heard;
    // The target still declines keys here. The listener is registered under this filter, and with
    // the filter accepting the event, the key reaches the listener once and the parent view not at
    // all. Removal uses the same filter pointer as registration.
    widget.GetKeyDownEventProvider(&filter).AddListener(&heard);
    StandIn::Cocoa::KeyDown({"b", "", 11, 0, false});
    EXPECT_TRUE(g_viewLog.empty());
    EXPECT_EQ(heard.count, 1);
    widget.GetKeyDownEventProvider(&filter).RemoveListener(&heard);
}

TEST_F(WidgetTest, AMoveOverACoveringViewClearsTheMouseOver)
{
    ASSERT_TRUE(Create(widget, content, 0, 0, 50, 50));
    StandIn::Cocoa::MoveMouse(window, {10, 10});
    ASSERT_TRUE(widget.IsMouseOver());
    EXPECT_EQ(mouse.log.front(), "enter");
    CEventCounter overChanged;
    widget.GetMouseOverChangedEventProvider().AddListener(&overChanged);

    // Native y counts from the bottom of the 100-point content, so y 50 to 100 is the top half,
    // exactly where the widget lies. Being added later, this view is in front.
    AddTo(content, MakeView(NSMakeRect(0, 50, 50, 50)));
    // The point is still inside the widget's bounds; the mouse-over state must depend on which
    // view is hit, not on the rectangle.
    StandIn::Cocoa::MoveMouse(window, {12, 12});
    EXPECT_FALSE(widget.IsMouseOver());
    EXPECT_EQ(overChanged.count, 1);
    widget.GetMouseOverChangedEventProvider().RemoveListener(&overChanged);
}

TEST_F(WidgetTest, ATransparentWidgetLetsClicksOutsideItsShapeThrough)
{
    // Added before the widget, so it lies beneath it and receives what the widget lets through.
    AddTo(content, MakeView(NSMakeRect(0, 0, 200, 100), class_getName(RecordingViewClass())));
    graphics.transparent = true;
    graphics.hit = Core::C2DRectangle(0, 0, 10, 10);
    widget.graphics = &graphics;
    ASSERT_TRUE(Create(widget, content, 0, 0, 50, 50));
    id view = widget.GetNativeHandle();

    // "hitTest:" takes a point of the superview: native y 95 is top-left row 4.
    EXPECT_EQ(objc_msgSend<id>(content, Sel("hitTest:"), NSPoint{5, 95}), view);
    // Native y 80 is about 20 points from the top: inside the 50 by 50 widget but outside its 10
    // by 10 hit area.
    EXPECT_NE(objc_msgSend<id>(content, Sel("hitTest:"), NSPoint{20, 80}), view);

    StandIn::Cocoa::Click(window, {20, 20});
    EXPECT_EQ(g_viewLog, std::vector<std::string>{"view mouse down"});
    EXPECT_TRUE(WithoutHover(mouse.log).empty());
    // Keeps the next click from being counted as the second half of a double click.
    StandIn::Cocoa::AdvanceTime(2);
    StandIn::Cocoa::Click(window, {5, 5});
    EXPECT_EQ(g_viewLog.size(), 1u);
    EXPECT_EQ(WithoutHover(mouse.log), (std::vector<std::string>{"left down", "left up", "left click"}));
}

TEST_F(WidgetTest, AttachedObjectsGoWithAChangeOfNativeState)
{
    // Static so that the deleters can count without capturing anything; it is zeroed again in case
    // the test runs more than once in a process.
    static int released = 0;
    released = 0;
    int object = 0;
    widget.SetAttachedObject(&object, [](void*) { ++released; });
    widget.SetNativeState(1);
    EXPECT_EQ(released, 0);
    widget.SetNativeState(2);
    EXPECT_EQ(released, 0);
    // States 1 and 2 left the object attached; this change runs the deleter and clears the
    // pointer.
    widget.SetNativeState(3);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(widget.GetAttachedObject(), nullptr);
    {
        // Leaving the block destroys a widget that still holds an object, which must run the
        // deleter as well and brings the count to 2.
        CPlainWidget other;
        other.SetAttachedObject(&object, [](void*) { ++released; });
    }
    EXPECT_EQ(released, 2);
}

} // namespace
} // namespace Orrin::GUI::Testing
