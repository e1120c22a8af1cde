/*
 * Checks buttons, and some properties of pop-ups, scroll views and text fields, from three sides:
 * values set by message and read back through the driver, clicks that reach a target, and pixels
 * of a window snapshot. The fixture wires one button to a target that writes each action into the
 * shared log, so a test acts on the button and then reads the log. Mouse points and pixels count
 * from the top left of the window, while view frames count from the bottom left.
 */
#include "platform/cocoa/ns_button.h"

#include <gtest/gtest.h>

#include "platform/cocoa/ns_pop_up_button.h"
#include "tests/platform/cocoa/controls_test_support.h"

namespace {

using namespace StandIn::Cocoa::Testing;

// Shows a 200 by 100 window with one button whose "act:" goes to the recording target. The window
// and target are owned here; the button belongs to the view tree.
class NSButtonTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it opens the autorelease pool and resets the driver,
        // and a reset after the window was made would come too late.
        AppKitTest::SetUp();
        // The log is a static shared by the whole process, so entries of an earlier test would
        // spoil the counts.
        SentLog().clear();
        m_window = MakeWindow(NSMakeRect(0, 0, 200, 100));
        m_target = MakeTarget();
        objc_msgSend<void>(m_window, Sel("makeKeyAndOrderFront:"), nil);
        // AddTo gives up the test's reference, leaving the content view as owner. The pointer is
        // good while the window lives and must not be released in TearDown.
        m_button = AddTo(ContentView(m_window), MakeControl("NSButton", NSMakeRect(10, 10, 80, 25)));
        objc_msgSend<void>(m_button, Sel("setTarget:"), m_target);
        objc_msgSend<void>(m_button, Sel("setAction:"), Sel("act:"));
    }
    void TearDown() override
    {
        // Released before the base tear-down, which still runs the loop until idle and pops the
        // pool.
        objc_release(m_window);
        objc_release(m_target);
        AppKitTest::TearDown();
    }

    id m_window = nil;
    id m_target = nil;
    id m_button = nil;
};

TEST_F(NSButtonTest, SettersStoreWhatTheDriverReadsBack)
{
    id popUp = AddTo(ContentView(m_window), MakeControl("NSPopUpButton", NSMakeRect(0, 0, 80, 25)));
    id scroll = AddTo(ContentView(m_window), MakeControl("NSScrollView", NSMakeRect(0, 0, 80, 25)));
    id field = AddTo(ContentView(m_window), MakeControl("NSTextField", NSMakeRect(0, 0, 80, 25)));
    const auto property = StandIn::Cocoa::GetControlProperty;
    // Defaults first.
    EXPECT_EQ(property(m_button, "bordered"), "YES");
    EXPECT_EQ(property(m_button, "bezelStyle"), "0");
    EXPECT_EQ(property(m_button, "noSuchProperty"), "");
    // The arrow position, like the scrollable flag further down, is a property of the cell, so the
    // cell is asked and not the control.
    EXPECT_EQ(property(objc_msgSend<id>(popUp, Sel("cell")), "arrowPosition"), "1");
    EXPECT_EQ(property(scroll, "verticalLineScroll"), "10");

    objc_msgSend<void>(m_button, Sel("setBezelStyle:"), NSUInteger{NSBezelStyleRegularSquare});
    objc_msgSend<void>(m_button, Sel("setButtonType:"), NSUInteger{NSButtonTypeSwitch});
    objc_msgSend<void>(m_button, Sel("setAllowsMixedState:"), NO);
    objc_msgSend<void>(m_button, Sel("setBordered:"), NO);
    objc_msgSend<void>(m_button, Sel("setTitle:"), Str("Apply \"now\""));
    objc_msgSend<void>(popUp, Sel("setPullsDown:"), NO);
    objc_msgSend<void>(popUp, Sel("setAutoenablesItems:"), NO);
    objc_msgSend<void>(objc_msgSend<id>(popUp, Sel("cell")), Sel("setArrowPosition:"),
                       NSUInteger{NSPopUpArrowAtBottom});
    objc_msgSend<void>(scroll, Sel("setHasVerticalScroller:"), YES);
    objc_msgSend<void>(scroll, Sel("setAutohidesScrollers:"), YES);
    objc_msgSend<void>(scroll, Sel("setVerticalLineScroll:"), CGFloat{2.5});
    objc_msgSend<void>(objc_msgSend<id>(field, Sel("cell")), Sel("setScrollable:"), YES);
    id red = objc_msgSend<id>(ClassObject("NSColor"), Sel("colorWithCalibratedRed:green:blue:alpha:"), 1.0, 0.0, 0.0,
                              1.0);
    objc_msgSend<void>(field, Sel("setTextColor:"), red);

    // The driver reports each value as text: enumerations as their number, flags as YES or NO, an
    // action as its selector name and a target as its class name.
    const struct
    {
        id object;
        const char* name;
        const char* expected;
    } cases[] = {
        {m_button, "bezelStyle", "2"},
        {m_button, "buttonType", "3"},
        {m_button, "allowsMixedState", "NO"},
        {m_button, "bordered", "NO"},
        {m_button, "title", "Apply \"now\""},
        {m_button, "action", "act:"},
        {m_button, "target", "ControlsTest_Target"},
        {objc_msgSend<id>(popUp, Sel("cell")), "pullsDown", "NO"},
        {objc_msgSend<id>(popUp, Sel("cell")), "autoenablesItems", "NO"},
        {objc_msgSend<id>(popUp, Sel("cell")), "arrowPosition", "2"},
        {scroll, "hasVerticalScroller", "YES"},
        {scroll, "hasHorizontalScroller", "NO"},
        {scroll, "autohidesScrollers", "YES"},
        {scroll, "verticalLineScroll", "2.5"},
        {objc_msgSend<id>(field, Sel("cell")), "scrollable", "YES"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(property(c.object, c.name), c.expected) << c.name;
    // Getters answer the same values.
    EXPECT_EQ(objc_msgSend<NSInteger>(m_button, Sel("bezelStyle")), 2);
    EXPECT_FALSE(objc_msgSend<BOOL>(m_button, Sel("isBordered")));
    // Compared by address: the getter has to hand back the very colour object that was set.
    EXPECT_EQ(objc_msgSend<id>(field, Sel("textColor")), red);
    EXPECT_EQ(objc_msgSend<CGFloat>(scroll, Sel("verticalLineScroll")), 2.5);
}

// Clicks the button several times for each type and compares the states its action saw. Reading
// the state inside the action is what proves the toggle comes first: a switch starting at 0 must
// already show 1 during its first click. With the mixed state allowed, the cycle from 0 is -1, 1,
// 0.
TEST_F(NSButtonTest, ClickTogglesTheStateBeforeTheActionByButtonType)
{
    const struct
    {
        NSButtonType type;
        bool mixed;
        std::vector<NSInteger> states; // seen by the action, click after click
    } cases[] = {
        {NSButtonTypeMomentaryLight, false, {0, 0, 0}},
        {NSButtonTypeSwitch, false, {1, 0, 1}},
        {NSButtonTypePushOnPushOff, false, {1, 0, 1}},
        {NSButtonTypeSwitch, true, {-1, 1, 0}},
        {NSButtonTypeRadio, false, {1, 1, 1}},
    };
    // Static so that the captureless lambda below can reach it; the lambda has to convert to a
    // plain function pointer to serve as a method.
    static std::vector<NSInteger> seen;
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "ButtonTest_StateReader", 0);
        Add(made, "act:", +[](id, SEL, id sender) { seen.push_back(objc_msgSend<NSInteger>(sender, Sel("state"))); },
            "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    id reader = New(class_getName(cls));
    // Takes the place of the fixture's target, so these clicks land in the list of states and not
    // in the shared log.
    objc_msgSend<void>(m_button, Sel("setTarget:"), reader);
    for (const auto& c : cases)
    {
        seen.clear();
        // Each case has to start from off. The switch case ends at 1, so without this the
        // push-on-push-off case after it would see 0, 1, 0 in place of 1, 0, 1.
        objc_msgSend<void>(m_button, Sel("setState:"), NSInteger{0});
        objc_msgSend<void>(m_button, Sel("setButtonType:"), c.type);
        objc_msgSend<void>(m_button, Sel("setAllowsMixedState:"), c.mixed ? YES : NO);
        for (size_t i = 0; i < c.states.size(); ++i)
            objc_msgSend<void>(m_button, Sel("performClick:"), nil);
        EXPECT_EQ(seen, c.states) << "type " << c.type << (c.mixed ? " mixed" : "");
    }
    objc_release(reader);
}

TEST_F(NSButtonTest, AMouseClickInsideClicksADisabledButtonNever)
{
    // The button's frame reaches from 10 to 35 above the bottom of a window 100 high, which is 65
    // to 90 from the top, so y = 70 hits it.
    StandIn::Cocoa::Click(m_window, NSMakePoint(20, 70));
    ASSERT_EQ(SentLog().size(), 1u);
    EXPECT_EQ(SentLog()[0].sender, m_button);

    // Pressed inside, released outside: no click.
    StandIn::Cocoa::PressMouse(m_window, NSMakePoint(20, 70));
    // The button ends at x = 90, so 150 is well outside and the release must not count as a click.
    StandIn::Cocoa::ReleaseMouse(m_window, NSMakePoint(150, 10));
    EXPECT_EQ(SentLog().size(), 1u);

    objc_msgSend<void>(m_button, Sel("setEnabled:"), NO);
    StandIn::Cocoa::Click(m_window, NSMakePoint(20, 70));
    // A disabled button ignores the programmatic click as well as the mouse, so the log still
    // holds only the first entry.
    objc_msgSend<void>(m_button, Sel("performClick:"), nil);
    EXPECT_EQ(SentLog().size(), 1u);
}

TEST_F(NSButtonTest, ReturnPressesTheDefaultButtonCell)
{
    objc_msgSend<void>(m_window, Sel("setDefaultButtonCell:"), objc_msgSend<id>(m_button, Sel("cell")));
    objc_msgSend<void>(m_window, Sel("makeKeyAndOrderFront:"), nil);
    // No window is named here, so the key press depends on this window having been made key just
    // before.
    StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
    ASSERT_EQ(SentLog().size(), 1u);
    // The default is registered as a cell, yet the action's sender is the control that owns it.
    EXPECT_EQ(SentLog()[0].sender, m_button);
    EXPECT_EQ(objc_msgSend<id>(objc_msgSend<id>(m_button, Sel("cell")), Sel("controlView")), m_button);
}

TEST_F(NSButtonTest, ControlsPaintAFramedPlaceholder)
{
    // A snapshot is a copy that the caller destroys. It does not follow later changes, so a new
    // one is taken after each step.
    cairo_surface_t* snapshot = StandIn::Cocoa::CopyWindowSnapshot(m_window);
    ASSERT_NE(snapshot, nullptr);
    // The button spans x 10..89 and, from the top, y 65..89.
    EXPECT_EQ(PixelAt(snapshot, 10, 70), 0xFF808080u); // its frame
    EXPECT_EQ(PixelAt(snapshot, 40, 77), 0xFFF8F8F8u); // its face
    EXPECT_EQ(PixelAt(snapshot, 5, 70), kStandInWindowColor); // outside
    cairo_surface_destroy(snapshot);

    // The title shows as dark text on the left of the face.
    const auto darkPixels = [&](cairo_surface_t* image) {
        int dark = 0;
        // The bounds leave out the outermost pixels, where the frame is drawn. Only the lowest
        // byte, blue, is compared, which is enough for greys: the face has 0xF8 and the frame
        // 0x80, both above the 0x60 limit, so neither counts as dark.
        for (int y = 66; y < 89; ++y)
            for (int x = 11; x < 89; ++x)
                dark += (PixelAt(image, x, y) & 0xFF) < 0x60;
        return dark;
    };
    objc_msgSend<void>(m_button, Sel("setTitle:"), Str("OK"));
    snapshot = StandIn::Cocoa::CopyWindowSnapshot(m_window);
    // A loose lower bound, so the check does not hang on the exact shapes of the font.
    EXPECT_GT(darkPixels(snapshot), 10);
    cairo_surface_destroy(snapshot);
    objc_msgSend<void>(m_button, Sel("setTitle:"), Str(""));
    snapshot = StandIn::Cocoa::CopyWindowSnapshot(m_window);

    EXPECT_EQ(darkPixels(snapshot), 0);
    cairo_surface_destroy(snapshot);

    objc_msgSend<void>(m_button, Sel("setButtonType:"), NSUInteger{NSButtonTypePushOnPushOff});
    // One click turns this button type on, from 0 to 1, and the face at the same pixel must change
    // from 0xF8 grey to 0xB3.
    objc_msgSend<void>(m_button, Sel("performClick:"), nil);
    snapshot = StandIn::Cocoa::CopyWindowSnapshot(m_window);
    EXPECT_EQ(PixelAt(snapshot, 40, 77), 0xFFB3B3B3u); // on: darker
    cairo_surface_destroy(snapshot);
}

} // namespace
