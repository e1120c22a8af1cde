// The window controller alone, over a generic window of the application kit
// stand-in: opening only when shown, placement, positions the user makes,
// and a destroyed native window that opens its content again.
#include "skin_ui/window_controller.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <memory>

#include "gui/macos/generic_window.h"
#include "platform/cocoa/driver.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::AppEngine {
namespace {

// Lets a lambda stand in the open list as a command; its result is passed on unchanged as that of
// Execute.
class CFunctionCommand : public COpenCommand
{
public:
    explicit CFunctionCommand(std::function<bool()> function) : m_function(std::move(function)) {}
    bool Execute() override { return m_function(); }

private:
    std::function<bool()> m_function;
};

// Counts notifications, so a test can tell one event from none or from a duplicate.
struct SCounter : Core::INotify
{
    void Notify() override { ++count; }
    int count = 0;
};

// Builds a controller over a window that has no native counterpart yet, with two queued commands:
// one creates the native window, the other counts content openings. Tests then drive the
// controller with OnPostOpen and SetVisible and compare its state with the window's.
class WindowControllerTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // A fixed screen size keeps the centred positions the same on every machine.
        StandIn::Cocoa::SetScreen(NSRect{{0, 0}, {1000, 800}}, 1);
        window = std::make_unique<GUI::CGenericWindow>();
        // With this set, a close by the user hides the window and keeps its native handle, which
        // the reset-position test relies on.
        window->SetHideOnClose(true);
        window->SetStyleFlags(0x21);
        window->SetSize(Core::C2DSize(200, 100));
        controller = std::make_unique<CWindowController>(window.get());
        // What a skin queues: the window first, then its content.
        controller->GetOpenList().AddCommand(
            new CFunctionCommand([this] { return window->GetNativeHandle() != nullptr || window->CreateForNativeParent(nil); }));
        controller->GetOpenList().AddCommand(new CFunctionCommand([this] {
            ++contentOpenings;
            return true;
        }));
        controller->GetHPositionChangedEvent().AddListener(&hEvents);
        controller->GetVPositionChangedEvent().AddListener(&vEvents);
        controller->GetVisibleChangedEvent().AddListener(&visibleEvents);
    }
    void TearDown() override
    {
        // The controller holds a raw pointer to the window and has the counters as listeners, so
        // it is destroyed before any of them.
        controller.reset();
        window.reset();
        AppKitTest::TearDown();
    }
    // Where the platform centres a window of that size.
    static Core::C2DPoint Centred(const Core::C2DSize& size)
    {
        // The expected position is taken from a second window of the same size, so the tests
        // hard-code no centring arithmetic.
        GUI::CGenericWindow reference;
        reference.SetSize(size);
        reference.CreateForNativeParent(nil);
        GUI::CWindow::Center(&reference);
        const Core::C2DPoint position = reference.GetPosition();
        reference.Close();
        return position;
    }

    std::unique_ptr<GUI::CGenericWindow> window;
    std::unique_ptr<CWindowController> controller;
    int contentOpenings = 0;
    SCounter hEvents;
    SCounter vEvents;
    SCounter visibleEvents;
};

TEST_F(WindowControllerTest, AHiddenWindowKeepsItsPostOpenPendingAndOpensWhenShown)
{
    window->SetVisible(false);
    // False means the opening is still pending, yet the controller counts as ready; that is what
    // lets the later SetVisible(true) run the list.
    EXPECT_FALSE(controller->OnPostOpen());
    EXPECT_TRUE(controller->IsReady());
    EXPECT_EQ(window->GetNativeHandle(), nullptr);
    EXPECT_EQ(contentOpenings, 0);

    controller->SetVisible(true);
    ASSERT_NE(window->GetNativeHandle(), nullptr);
    EXPECT_EQ(contentOpenings, 1);
    EXPECT_TRUE(controller->IsVisible());
    EXPECT_TRUE(window->IsShown());
    EXPECT_TRUE(controller->IsPlaced());
    // Shown again, nothing opens twice.
    controller->SetVisible(false);
    controller->SetVisible(true);
    EXPECT_EQ(contentOpenings, 1);
    EXPECT_TRUE(controller->OnPostOpen());
}

TEST_F(WindowControllerTest, ADestroyedNativeWindowOpensItsContentAgainAtTheNextShow)
{
    ASSERT_TRUE(controller->OnPostOpen());
    ASSERT_NE(window->GetNativeHandle(), nullptr);
    EXPECT_EQ(contentOpenings, 1);
    // Unlike a close by the user, this destroys the native window although hide-on-close is set.
    // The controller follows by dropping its ready and placed states and disabling the open list.
    window->Close();
    EXPECT_EQ(window->GetNativeHandle(), nullptr);
    EXPECT_FALSE(controller->IsReady());
    EXPECT_FALSE(controller->IsPlaced());
    EXPECT_FALSE(controller->GetOpenList().IsEnabled());
    // Nothing opens before the controller is ready again.
    controller->SetVisible(true);
    EXPECT_EQ(contentOpenings, 1);
    // The show requested above is still in force, so becoming ready opens the window and its
    // content at once, bringing the count to 2.
    EXPECT_TRUE(controller->OnPostOpen());
    ASSERT_NE(window->GetNativeHandle(), nullptr);
    EXPECT_EQ(contentOpenings, 2);
    EXPECT_TRUE(window->IsShown());
}

TEST_F(WindowControllerTest, PlacementCentresAlongTheCoordinatesThatAreNotSet)
{
    // h and v are the coordinates set; fixX and fixY tell whether each is expected to hold or to
    // give way to centring. The axes are independent: a NaN h is centred while v stays at 50.
    const struct
    {
        double h;
        double v;
        bool fixX;
        bool fixY;
    } cases[] = {
        {CWindowController::kNoPosition, CWindowController::kNoPosition, false, false},
        {100, CWindowController::kNoPosition, true, false},
        {CWindowController::kNoPosition, 50, false, true},
        {100.4, 49.5, true, true},
        // Beyond the int range: no position rather than a wrapped one.
        {1e12, -1e12, false, false},
        {std::numeric_limits<double>::quiet_NaN(), 50, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + ", " + std::to_string(c.v));
        // The old controller points at the old window, so it has to go before the window is
        // replaced.
        controller.reset();
        window = std::make_unique<GUI::CGenericWindow>();
        window->SetSize(Core::C2DSize(200, 100));
        // A start that matches no expected result, so a placement that does nothing would show.
        window->SetPosition(Core::C2DPoint(3, 4));
        controller = std::make_unique<CWindowController>(window.get());
        controller->GetOpenList().AddCommand(
            new CFunctionCommand([this] { return window->GetNativeHandle() != nullptr || window->CreateForNativeParent(nil); }));
        controller->SetHPosition(c.h);
        controller->SetVPosition(c.v);
        ASSERT_TRUE(controller->OnPostOpen());
        const Core::C2DPoint centred = Centred(Core::C2DSize(200, 100));
        const Core::C2DPoint position = window->GetPosition();
        // The conversion runs just for rows with a usable coordinate, since lround has no defined
        // result for NaN or values out of range. Halves round away from zero: 100.4 gives 100 and
        // 49.5 gives 50.
        EXPECT_EQ(position.x, c.fixX ? int(std::lround(c.h)) : centred.x);
        EXPECT_EQ(position.y, c.fixY ? int(std::lround(c.v)) : centred.y);
    }
}

TEST_F(WindowControllerTest, StoredPositionsFollowTheUserAndMoveAShownWindow)
{
    ASSERT_TRUE(controller->OnPostOpen());
    // Opening and placing may already have raised events; the counts below start after that.
    hEvents.count = vEvents.count = 0;
    StandIn::Cocoa::MoveWindowAsUser(window->GetNativeHandle(), NSPoint{300, 200});
    const Core::C2DPoint moved = window->GetPosition();
    EXPECT_EQ(moved.x, 300);
    EXPECT_EQ(controller->GetHPosition(), moved.x);
    EXPECT_EQ(controller->GetVPosition(), moved.y);
    EXPECT_EQ(hEvents.count, 1);
    EXPECT_EQ(vEvents.count, 1);
    // Set while shown, the window moves there and the event comes once.
    controller->SetHPosition(120);
    // Lets queued window events arrive first, so that a second notification for the same move
    // would be counted below.
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(window->GetPosition().x, 120);
    EXPECT_EQ(controller->GetHPosition(), 120);
    EXPECT_EQ(hEvents.count, 2);
    // While hidden, only the stored value changes, with its event.
    controller->SetVisible(false);
    controller->SetVPosition(10);
    EXPECT_EQ(window->GetPosition().y, moved.y);
    EXPECT_EQ(vEvents.count, 2);
    controller->SetVisible(true);
    // Showing applies both stored values: 120 from the move while shown and 10 from the one stored
    // while hidden.
    EXPECT_EQ(window->GetPosition(), Core::C2DPoint(120, 10));
}

TEST_F(WindowControllerTest, HidingWithResetPositionOnCloseForgetsThePosition)
{
    controller->SetResetPositionOnClose(true);
    controller->SetHPosition(100);
    ASSERT_TRUE(controller->OnPostOpen());
    EXPECT_EQ(window->GetPosition().x, 100);
    // The first show kept it: the hiding before the creation is no close.
    EXPECT_EQ(controller->GetHPosition(), 100);
    const int before = hEvents.count;
    // Hide-on-close turns this into a hide: the native window survives, but the stored position is
    // forgotten, with one event.
    StandIn::Cocoa::CloseWindowAsUser(window->GetNativeHandle());
    EXPECT_FALSE(controller->IsVisible());
    EXPECT_NE(window->GetNativeHandle(), nullptr);
    // Written as a number here, while the end of the test compares the same state with
    // kNoPosition; together they pin the constant's value.
    EXPECT_EQ(controller->GetHPosition(), 9007199254740992.0);
    EXPECT_EQ(hEvents.count, before + 1);
    // Hiding a hidden window closes nothing: the position it is to appear
    // at stays; showing and hiding it again forgets it.
    controller->SetHPosition(50);
    controller->SetVisible(false);
    EXPECT_EQ(controller->GetHPosition(), 50);
    controller->SetVisible(true);
    EXPECT_EQ(window->GetPosition().x, 50);
    controller->SetVisible(false);
    EXPECT_EQ(controller->GetHPosition(), CWindowController::kNoPosition);
}

TEST_F(WindowControllerTest, VisibilityEventsAndModalState)
{
    ASSERT_TRUE(controller->OnPostOpen());
    visibleEvents.count = 0;
    controller->SetVisible(false);
    EXPECT_EQ(visibleEvents.count, 1);
    controller->SetModal(true);
    EXPECT_TRUE(controller->IsModal());
    controller->Disconnect();
    EXPECT_EQ(controller->GetWindow(), nullptr);
    // Forgotten: nothing reaches the window any more.
    controller->SetVisible(true);
    // Asks the window itself, because after Disconnect the controller's own state says nothing
    // about it.
    EXPECT_FALSE(window->IsVisible());
}

// Needs no fixture, as ToCoordinate is static. The range check applies to the rounded value:
// 2147483647.6 rounds to 2147483648, one above INT_MAX, and is refused, while 2147483647.0 passes.
TEST(WindowControllerCoordinates, OnlyValuesThatRoundIntoTheIntRangeArePositions)
{
    const struct
    {
        double value;
        bool set;
        int coordinate;
    } cases[] = {
        {0, true, 0},
        {-3.5, true, -4},
        {2.5, true, 3},
        {2147483647.0, true, INT_MAX},
        {2147483647.6, false, 0},
        {-2147483648.0, true, INT_MIN},
        {-2147483649.0, false, 0},
        {9007199254740992.0, false, 0},
        {std::numeric_limits<double>::infinity(), false, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
    };
    for (const auto& c : cases) {
        // Starts at 0 for each row, so a refused value must leave 0 behind.
        int coordinate = 0;
        EXPECT_EQ(CWindowController::ToCoordinate(c.value, coordinate), c.set) << c.value;
        EXPECT_EQ(coordinate, c.coordinate) << c.value;
    }
}

} // namespace
} // namespace Orrin::AppEngine
