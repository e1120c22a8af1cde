/*
 * Checks how light widgets' positions are turned into visible rectangles and screen points. One
 * fixture nests widgets without a native host, the other hangs a similar tree into a real view in
 * a window. Each step towards the root adds a container's position, and clipping happens on the
 * same way up. Only the hosted tree can reach screen coordinates.
 */
#include "gui/light_widget_coordinates.h"

#include <memory>

#include <gtest/gtest.h>

#include "gui/macos/light_widget_adapter.h"
#include "gui/native_view.h"
#include "tests/gui/light_widget_test_support.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI {
namespace {

using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;
using StandIn::Cocoa::Testing::Sel;
using Testing::CTestLightWidget;

// Places a new child at the rectangle's origin, relative to its container. The flag 1 gives it to
// the container, so callers keep the pointer but do not delete it.
CTestLightWidget* Add(CLightWidget& container, const C2DRectangle& rect)
{
    auto* widget = new CTestLightWidget(rect.size);
    widget->SetPosition(rect.origin);
    container.AddChild(widget, 1, nullptr);
    return widget;
}

// Root (0, 0, 200, 100) > a (20, 30, 100, 50) > b (10, 5, 40, 20) > c (35, 15, 10, 10).
struct LightWidgetCoordinatesTest : ::testing::Test
{
    LightWidgetCoordinatesTest()
    {
        a = Add(root, C2DRectangle(20, 30, 100, 50));
        b = Add(*a, C2DRectangle(10, 5, 40, 20));
        c = Add(*b, C2DRectangle(35, 15, 10, 10));
    }

    // Owns a, which owns b, which owns c; the three pointers below are only borrowed.
    CTestLightWidget root{C2DSize(200, 100)};
    CTestLightWidget* a;
    CTestLightWidget* b;
    CTestLightWidget* c;
};

TEST_F(LightWidgetCoordinatesTest, TheVisibleRectangleIsClippedByEveryContainer)
{
    // c reaches 5 past b's right and bottom edges.
    EXPECT_EQ(GetVisibleRectangle(*c), C2DRectangle(65, 50, 5, 5));
    EXPECT_EQ(GetVisibleRectangle(*b), C2DRectangle(30, 35, 40, 20));
    a->SetPosition(C2DPoint(-95, 30));
    // b now spans x from -85 to -45, left of the root. Clipping leaves a zero width at x 0 but
    // keeps y and height, unlike an invisible widget, which gives a default rectangle.
    EXPECT_EQ(GetVisibleRectangle(*b), C2DRectangle(0, 35, 0, 20));
    a->SetPosition(C2DPoint(20, 30));
    b->SetVisible(false);
    EXPECT_EQ(GetVisibleRectangle(*b), C2DRectangle());
    EXPECT_EQ(GetVisibleRectangle(*c), C2DRectangle());
    b->SetVisible(true);
    root.SetVisible(false);
    EXPECT_EQ(GetVisibleRectangle(*c), C2DRectangle());
}

TEST_F(LightWidgetCoordinatesTest, WithoutAHostingWidgetNothingIsConverted)
{
    EXPECT_EQ(GetScreenPosition(*c), C2DPoint(0, 0));
    C2DPoint point(3, 4);
    // Without a host the point is left as it was, not reset to zero.
    ConvertToScreen(*c, point);
    EXPECT_EQ(point, C2DPoint(3, 4));
}

class CTestAdapter : public CLightWidgetAdapter
{
public:
    using CLightWidgetAdapter::CLightWidgetAdapter;
    // Gives the fixture a way to call the adapter's own view creation.
    bool CreateInView(id parentView) { return CreateNSViewIn(parentView); }
};

struct HostedLightWidgetCoordinatesTest : StandIn::Cocoa::Testing::AppKitTest
{
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 200, 100));
        root = new CTestLightWidget(C2DSize(200, 100));
        a = Add(*root, C2DRectangle(20, 30, 100, 50));
        b = Add(*a, C2DRectangle(10, 5, 40, 20));
        adapter = std::make_unique<CTestAdapter>(root, 1);
        // If this fails, the test body is skipped, but TearDown() still runs.
        ASSERT_TRUE(adapter->CreateInView(StandIn::Cocoa::Testing::ContentView(window)));
    }
    void TearDown() override
    {
        // The adapter goes first, while the window holding its view is still there; the base
        // teardown comes last, mirroring SetUp().
        adapter.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }

    id window = nil;
    CTestLightWidget* root = nullptr;
    CTestLightWidget* a = nullptr;
    CTestLightWidget* b = nullptr;
    std::unique_ptr<CTestAdapter> adapter;
};

TEST_F(HostedLightWidgetCoordinatesTest, PointsGoThroughEveryContainerToTheScreen)
{
    id view = adapter->GetNativeHandle();
    // b's origin in the view is its position plus a's.
    EXPECT_EQ(GetScreenPosition(*b), ConvertViewToScreen(view, C2DPoint(30, 35)));
    // Shows that the conversion really moves the point; otherwise the comparison above could pass
    // with no conversion at all.
    EXPECT_NE(GetScreenPosition(*b), C2DPoint(30, 35));
    EXPECT_EQ(GetScreenPosition(*root), ConvertViewToScreen(view, C2DPoint(0, 0)));
    C2DPoint point(2, 3);
    // Converts in place: (2, 3) inside b becomes (32, 38) in the view, and then a screen point.
    ConvertToScreen(*b, point);
    EXPECT_EQ(point, ConvertViewToScreen(view, C2DPoint(32, 38)));
}

} // namespace
} // namespace Orrin::GUI
