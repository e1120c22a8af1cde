/*
 * Checks the mapping from cursor type numbers to native cursors, and that SetCursor accepts
 * nothing but cursors. Both tests set a cursor and then ask for the current one's name, so
 * creation and setting are tested together.
 */
#include "gui/cursor_type.h"

#include <gtest/gtest.h>

#include "platform/cocoa/driver.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI {
namespace {

class CursorTypeTest : public StandIn::Cocoa::Testing::AppKitTest
{
};

TEST_F(CursorTypeTest, EveryTypeGivesItsNativeCursor)
{
    // Paired with types by position, not by type number: the last entry, at index 15, belongs to
    // type 20.
    const char* const expected[] = {
        "arrowCursor",    "pointingHandCursor",    "crosshairCursor",       "arrowCursor",
        "resizeUpCursor", "resizeLeftRightCursor", "resizeLeftRightCursor", "resizeUpDownCursor",
        "arrowCursor",    "arrowCursor",           "operationNotAllowedCursor", "arrowCursor",
        "IBeamCursor",    "openHandCursor",        "arrowCursor" /* 14 */,  "arrowCursor" /* 20 */,
    };
    const int types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20};
    for (size_t i = 0; i < std::size(types); ++i) {
        id cursor = CreateSystemCursor(types[i]);
        ASSERT_NE(cursor, nullptr);
        SetCursor(cursor);
        EXPECT_EQ(StandIn::Cocoa::GetCurrentCursorName(), expected[i]) << types[i];
        EXPECT_EQ(GetCurrentCursor(), cursor);
        // CreateSystemCursor hands its caller a reference to release.
        objc_release(cursor);
    }
}

TEST_F(CursorTypeTest, OnlyCursorsAreSet)
{
    id hand = CreateSystemCursor(kCursorHand);
    SetCursor(hand);
    // A valid native object that is not a cursor: setting it, or null, must leave the hand in
    // place.
    id view = StandIn::Cocoa::Testing::MakeView(NSRect{{0, 0}, {10, 10}});
    SetCursor(view);
    SetCursor(nullptr);
    EXPECT_EQ(StandIn::Cocoa::GetCurrentCursorName(), "pointingHandCursor");
    objc_release(view);
    objc_release(hand);
}

} // namespace
} // namespace Orrin::GUI
