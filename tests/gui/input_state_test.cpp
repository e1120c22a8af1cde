/*
 * Drives simulated AppKit input and reads it back through the global mouse and modifier queries.
 * Each press is followed by a release, because the simulated state would otherwise show up in
 * later checks.
 */
#include "gui/input_state.h"

#include <gtest/gtest.h>

#include "platform/cocoa/driver.h"
#include "platform/cocoa/ns_event.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;

class InputStateTest : public AppKitTest
{
};

TEST_F(InputStateTest, TheMouseIsTopLeftOnTheFirstScreenAndItsButtonsAreBits)
{
    StandIn::Cocoa::SetScreen(NSRect{{0, 0}, {800, 600}}, 1);
    // Content at native y 100 with a height of 200: its top row is screen
    // row 299 from the bottom, so 300 from the top.
    id window = MakeWindow(NSRect{{50, 100}, {300, 200}});
    objc_msgSend<void, id>(window, sel_registerName("orderFront:"), nil);
    StandIn::Cocoa::MoveMouse(window, NSPoint{10, 0});
    // The x value is the window's left edge plus the point inside it, 50 + 10 = 60.
    EXPECT_EQ(GetMousePosition(), Core::C2DPoint(60, 300));

    EXPECT_FALSE(IsMouseButtonDown(0));
    // Button 1 alone is pressed, so 0 and 2 must stay up: the answer belongs to one button, not to
    // the mouse as a whole.
    StandIn::Cocoa::PressMouse(window, NSPoint{10, 5}, 1);
    EXPECT_FALSE(IsMouseButtonDown(0));
    EXPECT_TRUE(IsMouseButtonDown(1));
    EXPECT_FALSE(IsMouseButtonDown(2));
    StandIn::Cocoa::ReleaseMouse(window, NSPoint{10, 5}, 1);
    EXPECT_FALSE(IsMouseButtonDown(1));
    objc_msgSend<void>(window, sel_registerName("close"));
    objc_release(window);
}

TEST_F(InputStateTest, ModifiersFollowTheirKeyCodes)
{
    struct Case
    {
        unsigned short keyCode;
        int key;
    };
    // Option, Shift and Control each have two key codes that count, while Command has one.
    const Case cases[] = {{58, kModifierAlt},   {61, kModifierAlt},  {56, kModifierShift}, {60, kModifierShift},
                          {55, kModifierCmd},   {59, kModifierCtrl}, {62, kModifierCtrl}};
    for (const Case& c : cases) {
        StandIn::Cocoa::SetKeyDown(c.keyCode, true);
        // Tries the key values 0 to 4, so a code that also turned on a second modifier would fail
        // here.
        for (int key = 0; key < 5; ++key)
            EXPECT_EQ(IsModifierKeyDown(key), key == c.key) << c.keyCode << " " << key;
        StandIn::Cocoa::SetKeyDown(c.keyCode, false);
    }
    // The right Command key does not count.
    StandIn::Cocoa::SetKeyDown(54, true);
    EXPECT_FALSE(IsModifierKeyDown(kModifierCmd));
    StandIn::Cocoa::SetKeyDown(54, false);
}

} // namespace
} // namespace Orrin::GUI
