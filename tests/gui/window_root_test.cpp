#include "gui/window_root.h"

#include <gtest/gtest.h>

#include "gui/native_conversions.h"
#include "gui/native_utilities.h"
#include "tests/gui/widget_test_support.h"

namespace Orrin::GUI {
namespace {

using namespace StandIn::Cocoa::Testing;
using namespace Orrin::GUI::Testing;
using Core::C2DPoint;
using Core::C2DSize;
using Core::C2DVector;

class WindowRootTest : public AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // No window is made here: a test decides itself whether and when its window object gets a
        // native one.
        StandIn::Cocoa::SetScreen(NSRect{{0, 0}, {1000, 800}}, 1);
    }
};

TEST_F(WindowRootTest, SettersBeforeCreationOnlyStore)
{
    CTestWindow window;
    window.SetPosition(C2DPoint(10, 20));
    window.MoveBy(C2DVector(5, -5));
    // A negative height is stored as 0, as the size read below shows.
    window.SetSize(C2DSize(300, -1));
    window.SetTitle("Settings");
    EXPECT_EQ(window.GetPosition(), C2DPoint(15, 15));
    EXPECT_EQ(window.GetSize(), C2DSize(300, 0));
    EXPECT_STREQ(window.GetTitle(), "Settings");
    // The client area is asked of the native window, so without one it is empty even though a size
    // is stored.
    EXPECT_EQ(window.GetClientSize(), C2DSize());
    EXPECT_FALSE(window.IsCreated());
    EXPECT_EQ(window.GetScaleFactor(), 1.0);
    window.SetOpacity(0.5f);
    EXPECT_TRUE(window.IsTransparent());
}

TEST_F(WindowRootTest, OpacityMakesTheWindowTransparent)
{
    CTestWindow window;
    id native = window.CreateWindow(NSRect{{100, 100}, {300, 200}});
    CEventCounter opacity;
    window.GetOpacityChangedEventProvider().AddListener(&opacity);
    EXPECT_FALSE(window.IsTransparent());
    window.SetOpacity(0.5f);
    EXPECT_TRUE(window.IsTransparent());
    // 0.5 is exact in both float and CGFloat, so plain equality holds.
    EXPECT_EQ(objc_msgSend<CGFloat>(native, Sel("alphaValue")), 0.5);
    window.SetOpacity(0.5f);
    EXPECT_EQ(opacity.count, 1);
    EXPECT_FALSE(IsWindowOpaque(native));
    SetWindowOpacity(native, 1.0f); // through the window object
    EXPECT_EQ(window.GetOpacity(), 1.0f);
    EXPECT_FALSE(window.IsTransparent());
    // The change made through the native helper raises the event just as the setter does.
    EXPECT_EQ(opacity.count, 2);
    window.GetOpacityChangedEventProvider().RemoveListener(&opacity);
}

TEST_F(WindowRootTest, SizeKeepsTheTopLeftCornerAndIsReadBack)
{
    CTestWindow window;
    window.CreateWindow(NSRect{{100, 100}, {300, 200}});
    window.SetPosition(C2DPoint(40, 60));
    EXPECT_EQ(window.GetPosition(), C2DPoint(40, 60));
    // The native origin is at the bottom left, so growing the height by 200 has to lower it by 200
    // for the top to stay.
    window.SetSize(C2DSize(500, 400));
    EXPECT_EQ(window.GetSize(), C2DSize(500, 400));
    EXPECT_EQ(window.GetPosition(), C2DPoint(40, 60));
    window.MoveBy(C2DVector(5, 7));
    EXPECT_EQ(window.GetPosition(), C2DPoint(45, 67));
    EXPECT_LT(window.GetClientSize().GetHeight(), 400); // the title bar is not client area
    EXPECT_EQ(window.GetClientRect().GetWidth(), 500);
}

TEST_F(WindowRootTest, ShowOnTopVisibilityFocusAndTitle)
{
    CTestWindow window;
    id native = window.CreateWindow(NSRect{{100, 100}, {300, 200}});
    // Shows the window and gives it the focus by itself; neither SetVisible nor SetFocus is called
    // first.
    window.ShowOnTop();
    EXPECT_EQ(objc_msgSend<NSInteger>(native, Sel("level")), 1000);
    EXPECT_TRUE(window.HasFocus());
    EXPECT_TRUE(window.IsShown());

    CEventCounter visible;
    window.GetVisibleChangedEventProvider().AddListener(&visible);
    window.SetVisible(false);
    window.SetVisible(false);
    EXPECT_EQ(visible.count, 1);
    EXPECT_FALSE(window.IsShown());
    window.GetVisibleChangedEventProvider().RemoveListener(&visible);

    window.SetTitle("Delay");
    EXPECT_EQ(TextOf(objc_msgSend<id>(native, Sel("title"))), "Delay");
    id echo = MakeNSString("Echo");
    // Sets the title behind the window object's back; GetTitle must then answer from the native
    // window, not from the "Delay" stored earlier.
    objc_msgSend<void, id>(native, Sel("setTitle:"), echo);
    objc_release(echo);
    EXPECT_STREQ(window.GetTitle(), "Echo");
    // Null clears the title, and reading it back gives an empty string, not null.
    window.SetTitle(nullptr);
    EXPECT_STREQ(window.GetTitle(), "");
}

TEST_F(WindowRootTest, DeletionIsAnnouncedAndAnOwnedContentDeleted)
{
    CEventCounter deleted;
    CEventCounter contentDeleted;
    {
        CTestWindow window;
        // Made with new because the window is told to own it and deletes it; a local would be
        // deleted twice.
        auto* content = new CTestWidget;
        content->GetDeletedEventProvider().AddListener(&contentDeleted);
        window.SetContent(content, true);
        window.GetDeletedEventProvider().AddListener(&deleted);
    }
    EXPECT_EQ(deleted.count, 1);
    EXPECT_EQ(contentDeleted.count, 1);
}

} // namespace
} // namespace Orrin::GUI
