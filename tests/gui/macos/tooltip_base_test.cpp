#include "gui/macos/tooltip_base.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/events/value.h"
#include "gui/macos/light_widget_adapter.h"
#include "platform/cocoa/driver.h"
#include "tests/gui/light_widget_test_support.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI::Widgets {
namespace {

using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;
using StandIn::Cocoa::GetToolTipRects;
using StandIn::Cocoa::RequestToolTip;
using StandIn::Cocoa::Testing::Sel;

// A light widget whose moves and visibility changes can be kept from its
// listeners, so a rectangle is left where the widget no longer is.
class CQuietWidget : public Testing::CTestLightWidget
{
public:
    using CTestLightWidget::CTestLightWidget;
    void NotifyShownChanged() override
    {
        if (!quiet)
            CTestLightWidget::NotifyShownChanged();
    }
    void NotifyNativePositionChanged() override
    {
        if (!quiet)
            CTestLightWidget::NotifyNativePositionChanged();
    }
    bool quiet = false;
};

class CTestAdapter : public CLightWidgetAdapter
{
public:
    using CLightWidgetAdapter::CLightWidgetAdapter;
    bool CreateInView(id parentView) { return CreateNSViewIn(parentView); }
};

bool SameRects(const std::vector<NSRect>& actual, const std::vector<NSRect>& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (!NSEqualRects(actual[i], expected[i]))
            return false;
    }
    return true;
}

// Root (0, 0, 200, 100) in a view of the same size, a (20, 30, 100, 50) in
// it, b (10, 5, 40, 20) in a: b lies at (30, 35) in the view.
struct TooltipTest : StandIn::Cocoa::Testing::AppKitTest
{
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 200, 100));
        root = new CQuietWidget(C2DSize(200, 100));
        a = new CQuietWidget(C2DSize(100, 50));
        a->SetPosition(C2DPoint(20, 30));
        root->AddChild(a, 1, nullptr);
        b = new CQuietWidget(C2DSize(40, 20));
        b->SetPosition(C2DPoint(10, 5));
        a->AddChild(b, 1, nullptr);
        adapter = std::make_unique<CTestAdapter>(root, 1);
        ASSERT_TRUE(adapter->CreateInView(StandIn::Cocoa::Testing::ContentView(window)));
        view = adapter->GetNativeHandle();
        flipped = objc_msgSend<BOOL>(view, Sel("isFlipped"));
    }
    void TearDown() override
    {
        tooltip.reset();
        adapter.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }

    // A rectangle or point of the framework's coordinates in the view's own.
    NSRect Native(int x, int y, int width, int height) const
    {
        return NSMakeRect(x, flipped ? y : 100 - 1 - y - (height - 1), width, height);
    }
    NSPoint NativePoint(int x, int y) const { return NSMakePoint(x, flipped ? y : 99 - y); }
    std::optional<std::string> Request(int x, int y) { return RequestToolTip(view, NativePoint(x, y)); }

    id window = nil;
    id view = nil;
    bool flipped = false;
    CQuietWidget* root = nullptr;
    CQuietWidget* a = nullptr;
    CQuietWidget* b = nullptr;
    std::unique_ptr<CTestAdapter> adapter;
    Core::TValue<const char*> defaultText{"default"};
    std::unique_ptr<CTooltipBase> tooltip = std::make_unique<CTooltipBase>(&defaultText, 0, false);
};

TEST_F(TooltipTest, AnAreaFollowsItsWidgetsSizePositionAndVisibility)
{
    auto* text = new Core::TValue<const char*>("b's tip");
    ASSERT_TRUE(tooltip->AddArea(*b, text, true));
    // Detached, the area registers nothing.
    EXPECT_TRUE(GetToolTipRects(view).empty());
    ASSERT_TRUE(tooltip->CreateIn(a));
    EXPECT_EQ(tooltip->GetOwner(), adapter.get());
    // The target's own rectangle first, so that b's, added later, wins where they overlap.
    EXPECT_TRUE(SameRects(GetToolTipRects(view), {Native(20, 30, 100, 50), Native(30, 35, 40, 20)}));
    EXPECT_EQ(RequestToolTip(view, Native(35, 40, 1, 1).origin), std::optional<std::string>("b's tip"));

    b->SetSize(C2DSize(30, 10));
    a->SetPosition(C2DPoint(25, 40));
    EXPECT_TRUE(SameRects(GetToolTipRects(view), {Native(25, 40, 100, 50), Native(35, 45, 30, 10)}));
    // Clipped by its container.
    b->SetPosition(C2DPoint(80, 45));
    EXPECT_TRUE(SameRects(GetToolTipRects(view), {Native(25, 40, 100, 50), Native(105, 85, 20, 5)}));
    b->SetPosition(C2DPoint(10, 5));

    b->SetVisible(false);
    EXPECT_TRUE(SameRects(GetToolTipRects(view), {Native(25, 40, 100, 50)}));
    // Hiding the container hides both.
    b->SetVisible(true);
    a->SetVisible(false);
    EXPECT_TRUE(GetToolTipRects(view).empty());
    a->SetVisible(true);
    EXPECT_EQ(GetToolTipRects(view).size(), 2u);

    tooltip->Destroy();
    EXPECT_TRUE(GetToolTipRects(view).empty());
    EXPECT_EQ(tooltip->GetOwner(), nullptr);
    // No longer listening.
    b->SetSize(C2DSize(20, 20));
    EXPECT_TRUE(GetToolTipRects(view).empty());
}

TEST_F(TooltipTest, TextsAreReadAtRequestTimeWithTheDefaultForNone)
{
    Core::TValue<const char*> text("first");
    auto* c = new CQuietWidget(C2DSize(10, 10));
    c->SetPosition(C2DPoint(60, 0));
    a->AddChild(c, 1, nullptr);
    ASSERT_TRUE(tooltip->CreateIn(a));
    ASSERT_TRUE(tooltip->AddArea(*b, &text, false));
    ASSERT_TRUE(tooltip->AddArea(*c, nullptr, false));

    EXPECT_EQ(Request(35, 40), "first");
    text.SetValue("second");
    EXPECT_EQ(Request(35, 40), "second");
    // a's own area and c's, which has no text, answer the default text.
    EXPECT_EQ(Request(25, 70), "default");
    defaultText.SetValue("changed");
    EXPECT_EQ(Request(85, 35), "changed");
    EXPECT_EQ(Request(5, 5), std::nullopt);
}

TEST_F(TooltipTest, RequestsOutsideTheWidgetOrWhileItIsHiddenAnswerNil)
{
    Core::TValue<const char*> text("b's tip");
    ASSERT_TRUE(tooltip->Create(adapter.get()));
    ASSERT_TRUE(tooltip->AddArea(*b, &text, false));
    ASSERT_EQ(Request(35, 40), "b's tip");

    // b leaves its rectangle behind: b's area is still asked there and
    // answers nil, the point being outside the widget (or it hidden).
    b->quiet = true;
    b->SetPosition(C2DPoint(60, 5));
    EXPECT_EQ(Request(35, 40), std::nullopt);
    b->SetPosition(C2DPoint(10, 5));
    EXPECT_EQ(Request(35, 40), "b's tip");
    b->SetVisible(false);
    EXPECT_EQ(Request(35, 40), std::nullopt);
    b->SetVisible(true);
    // The widget is asked in its own coordinates.
    b->graphics.hits = false;
    b->graphics.hitTests.clear();
    EXPECT_EQ(Request(35, 40), std::nullopt);
    ASSERT_EQ(b->graphics.hitTests.size(), 1u);
    EXPECT_EQ(b->graphics.hitTests[0], C2DPoint(5, 5));
    // The owner's area covers the rest of the view.
    EXPECT_EQ(Request(5, 5), "default");
}

TEST_F(TooltipTest, ReattachingMovesTheAreasAndDeletionRemovesThem)
{
    Core::TValue<const char*> text("b's tip");
    ASSERT_TRUE(tooltip->AddArea(*b, &text, false));
    // Without a hosting native widget there is no owner.
    CQuietWidget loose(C2DSize(10, 10));
    EXPECT_FALSE(tooltip->CreateIn(&loose));
    EXPECT_EQ(tooltip->GetOwner(), nullptr);
    ASSERT_TRUE(tooltip->CreateIn(a));
    ASSERT_TRUE(tooltip->CreateIn(a));
    EXPECT_EQ(GetToolTipRects(view).size(), 2u);
    tooltip.reset();
    EXPECT_TRUE(GetToolTipRects(view).empty());
    b->SetSize(C2DSize(20, 20));
    EXPECT_TRUE(GetToolTipRects(view).empty());
}

} // namespace
} // namespace Orrin::GUI::Widgets
