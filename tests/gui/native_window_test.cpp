/*
 * Checks the native window functions: geometry in top-left screen coordinates, opacity, showing
 * and key state, titles, and closing a child window. Each test gets its own window with a 300 x
 * 200 content area on a 1000 x 800 screen, and the window is closed and released afterwards.
 * Values are set through the functions under test and read back through their getters or by a
 * direct message.
 */
#include "gui/native_window.h"

#include <gtest/gtest.h>

#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;
using Core::C2DPoint;
using Core::C2DSize;

class NativeWindowTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        StandIn::Cocoa::SetScreen(NSRect{{0, 0}, {1000, 800}}, 1);
        window = MakeWindow(NSRect{{100, 100}, {300, 200}});
    }
    void TearDown() override
    {
        // Closing takes the window off the screen and the release drops the test's own reference,
        // both before the base class tears down.
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }
    id window = nullptr;
};

TEST_F(NativeWindowTest, SizeAndPositionKeepTheTopLeftCorner)
{
    SetNativeWindowPosition(window, C2DPoint(40, 60));
    EXPECT_EQ(GetNativeWindowPosition(window), C2DPoint(40, 60));
    // A native frame grows from its bottom-left corner, so each change of size must also shift the
    // origin to keep (40, 60) as the top-left.
    SetNativeWindowSize(window, C2DSize(500, 400));
    EXPECT_EQ(GetNativeWindowSize(window), C2DSize(500, 400));
    EXPECT_EQ(GetNativeWindowPosition(window), C2DPoint(40, 60));
    SetNativeWindowContentSize(window, C2DSize(200, 100));
    EXPECT_EQ(GetNativeClientSize(window), C2DSize(200, 100));
    EXPECT_EQ(GetNativeWindowPosition(window), C2DPoint(40, 60));
    const Core::C2DRectangle client = GetNativeClientRect(window);
    EXPECT_EQ(client.GetX(), 0);
    // The rectangle is relative to the window's top-left corner, so its y is the window's height
    // less the 100 rows of content.
    EXPECT_EQ(client.GetY(), GetNativeWindowSize(window).GetHeight() - 100); // below the title bar
    MoveNativeWindow(window, Core::C2DVector(5, 7));
    // Positive y goes down the screen: 60 + 7 = 67, and x is 40 + 5 = 45.
    EXPECT_EQ(GetNativeWindowPosition(window), C2DPoint(45, 67));
}

TEST_F(NativeWindowTest, OpacityLevelKeyAndTitle)
{
    EXPECT_TRUE(IsNativeWindowOpaque(window));
    SetNativeWindowAlpha(window, 0.5);
    EXPECT_FALSE(IsNativeWindowOpaque(window));

    ShowNativeWindowOnTop(window);
    EXPECT_EQ(objc_msgSend<NSInteger>(window, Sel("level")), 1000);
    // Showing on top also makes the window key, without a separate call.
    EXPECT_TRUE(IsNativeWindowKey(window));
    EXPECT_TRUE(IsNativeWindowVisible(window));
    EXPECT_EQ(GetKeyWindow(), window);
    ShowNativeWindow(window, false);
    EXPECT_FALSE(IsNativeWindowVisible(window));

    SetNativeWindowTitle(window, "Delay");
    EXPECT_EQ(GetNativeWindowTitle(window), "Delay");
    // A null title counts as an empty one: it clears "Delay" instead of leaving it.
    SetNativeWindowTitle(window, nullptr);
    EXPECT_EQ(GetNativeWindowTitle(window), "");
}

TEST_F(NativeWindowTest, ClosingLeavesTheParent)
{
    id child = MakeWindow(NSRect{{150, 150}, {50, 50}});
    objc_msgSend<void, id, NSInteger>(window, Sel("addChildWindow:ordered:"), child, 1);
    EXPECT_EQ(GetNativeOwningWindow(child), window);
    CloseNativeWindow(child);
    // The test still holds its reference after the close, so the child can be asked for its
    // parent, which must have let it go.
    EXPECT_EQ(objc_msgSend<id>(child, Sel("parentWindow")), nullptr);
    EXPECT_FALSE(IsNativeWindowVisible(child));
    objc_release(child);
    // A null handle has no owner and gives null.
    EXPECT_EQ(GetNativeOwningWindow(nullptr), nullptr);
}

} // namespace
} // namespace Orrin::GUI
