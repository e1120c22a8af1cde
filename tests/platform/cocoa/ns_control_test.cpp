/*
 * Draws a check box in both states and a pop-up list, and compares each snapshot with a stored
 * picture. The test parameter is the screen scale: it is applied before the window is made, and it
 * also completes the name of the picture to compare with. Each row of the table builds its own
 * control in the shared window.
 */
#include "platform/cocoa/ns_control.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/cocoa/driver.h"
#include "platform/cocoa/ns_button.h"
#include "tests/platform/cocoa/controls_test_support.h"
#include "tests/support/reference_image.h"

namespace {

using namespace StandIn::Cocoa::Testing;

class NSControlPicture : public AppKitTest, public ::testing::WithParamInterface<int>
{
};

// A check box shows its box, a tick when on and its title beside it; a list
// shows its selected title and its arrow. Neither looks like a text field.
TEST_P(NSControlPicture, CheckBoxesAndListsLookAsUsersKnowThem)
{
    const int scale = GetParam();
    StandIn::Cocoa::SetScreen(NSMakeRect(0, 0, 1440, 900), scale);
    id window = MakeWindow(NSMakeRect(0, 0, 200, 100));
    const struct
    {
        const char* picture;
        bool list;
        // Only the check boxes use the state; for the list the value is ignored.
        NSInteger state;
    } cases[] = {
        {"check_box_off", false, NSControlStateValueOff},
        {"check_box_on", false, NSControlStateValueOn},
        {"list", true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.picture);
        id control = AddTo(ContentView(window), MakeControl(c.list ? "NSPopUpButton" : "NSButton",
                                                            NSMakeRect(10, 10, 120, c.list ? 22 : 18)));
        if (c.list)
        {
            for (const char* title : {"Ping-pong", "Mono"})
                objc_msgSend<void>(control, Sel("addItemWithTitle:"), Str(title));
            // Selects "Ping-pong", the title that the snapshot of the list should show.
            objc_msgSend<void>(control, Sel("selectItemAtIndex:"), NSInteger{0});
        }
        else
        {
            // The switch type turns a plain button into a check box.
            objc_msgSend<void>(control, Sel("setButtonType:"), NSUInteger{NSButtonTypeSwitch});
            objc_msgSend<void>(control, Sel("setTitle:"), Str("Freeze"));
            objc_msgSend<void>(control, Sel("setState:"), c.state);
        }
        cairo_surface_t* picture = StandIn::Cocoa::CopyViewSnapshot(control);
        ASSERT_NE(picture, nullptr);
        // For check_box_on at scale 2 the name is platform/cocoa/check_box_on_2x.png. A mismatch
        // does not leave the loop, so the surface is still destroyed and the remaining rows still
        // run.
        EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage(
            "platform/cocoa/" + std::string(c.picture) + "_" + std::to_string(scale) + "x.png", picture, 0));
        // The snapshot is a copy owned by this loop, so each pass destroys its own.
        cairo_surface_destroy(picture);
    }
    objc_release(window);
}

INSTANTIATE_TEST_SUITE_P(Scales, NSControlPicture, ::testing::Values(1, 2));

} // namespace
