// The invisible parameter button over a three-position parameter, and what
// every invisible widget shares: it draws nothing, is hit over its whole
// rectangle and measures 0 by 0 until sized.
#include "widgets/gui_invisible_param_button.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "widgets/gui_param_toggle_switches.h"
#include "tests/widgets/drawn_images.h"
#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Testing::Key;

// Gives the button the two-argument constructor shared by the widget classes put into KnobFixture;
// the timer provider is dropped.
class CButtonUnderTest : public CGUIInvisibleParamButton
{
public:
    CButtonUnderTest(ICaptureParam* param, System::ITimerProvider*) : CGUIInvisibleParamButton(param) {}
};

// 40 x 40 at (50, 100), over an integer parameter 0..2 whose default is 1.
class InvisibleParamButtonTest : public Testing::KnobFixture<CButtonUnderTest>
{
protected:
    // The base set-up has to run first because it creates the knob used below. A failed assertion
    // here keeps the test body from running with a wrong count of positions.
    void SetUp() override
    {
        KnobFixture::SetUp();
        Testing::Describe(param, Objects::kParamTypeInteger, 0.0, 2.0, 1.0, 0.0);
        // The count the described range allows (the fixture built the
        // button over a continuous parameter).
        knob->GetControl().ResetStepsCount();
        ASSERT_EQ(knob->GetControl().GetTickCount(), 3.0);
    }
    // The clock moves on before each click, so successive clicks are separated in time. Button 0
    // is the left one and 1 the right one, and the point is the centre of the widget.
    void Click(int button = 0)
    {
        StandIn::Cocoa::AdvanceTime(1);
        Move(70, 120);
        Press(70, 120, button);
        Release(70, 120, button);
    }
};

// From 0 the clicks give 1 and 2, then wrap to 0 and reach 1 again. With looping off the next
// click gives 2 and the one after stays there. That last click changes nothing but still counts as
// a begin and an end, hence six of each.
TEST_F(InvisibleParamButtonTest, ClicksStepThroughThePositionsAndLoopOrStay)
{
    EXPECT_TRUE(knob->IsLoop());
    for (double expected : {1.0, 2.0, 0.0, 1.0})
    {
        Click();
        EXPECT_EQ(Value(), expected);
    }
    knob->SetLoop(false);
    EXPECT_FALSE(knob->IsLoop());
    for (double expected : {2.0, 2.0})
    {
        Click();
        EXPECT_EQ(Value(), expected);
    }
    EXPECT_EQ(begins->count, 6);
    EXPECT_EQ(ends->count, 6);
    EXPECT_FALSE(Capturing());
}

// The press takes the capture but the step waits for the release. The point (150, 150) is past the
// widget, which ends at column 89 and row 139, so the value stays 0 while the begin still gets its
// end.
TEST_F(InvisibleParamButtonTest, AReleaseOutsideTheWidgetDoesNotStep)
{
    Move(70, 120);
    Press(70, 120);
    EXPECT_TRUE(Capturing());
    Move(150, 150);
    Release(150, 150);
    EXPECT_EQ(Value(), 0.0);
    EXPECT_FALSE(Capturing());
    EXPECT_EQ(begins->count, ends->count);
}

// Each reset starts from 2, where an ordinary click would loop to 0, so arriving at the default of
// 1 can only be a reset.
TEST_F(InvisibleParamButtonTest, AltClickTheRightButtonAndDReset)
{
    param.SetValue(2.0);
    Modifiers(NSEventModifierFlagOption);
    Click();
    // The modifier stays down until cleared and would otherwise colour the clicks that follow.
    Modifiers(0);
    EXPECT_EQ(Value(), 1.0);

    param.SetValue(2.0);
    Click(1);
    EXPECT_EQ(Value(), 1.0);

    param.SetValue(2.0);
    // The key goes to the focused widget, so the focus has to be set before it is pressed.
    Focus();
    StandIn::Cocoa::PressKey(Key("d"));
    EXPECT_EQ(Value(), 1.0);
    // One begin and one end for each of the three resets; setting the parameter directly in
    // between adds none.
    EXPECT_EQ(begins->count, 3);
    EXPECT_EQ(ends->count, 3);
}

TEST(InvisibleWidgetsTest, DrawNothingAreHitOverTheirRectangleAndMeasureNothingUntilSized)
{
    // Declared before the widgets, so it is destroyed after them.
    Objects::CCaptureParam param;
    std::vector<std::unique_ptr<GUI::CLightWidget>> widgets;
    widgets.push_back(std::make_unique<CGUIInvisibleParamButton>(&param));
    widgets.push_back(std::make_unique<CGUIInvisibleParamToggleSwitch>(&param));
    for (const auto& widget : widgets)
    {
        Graphics::I2DGraphics& graphics = *widget->GetGraphics();
        EXPECT_EQ(widget->GetSize(), Core::C2DSize(0, 0));
        // With a size of 0 by 0 the rectangle is empty and even its origin misses.
        EXPECT_FALSE(graphics.HitTest(Core::C2DPoint(0, 0)));
        widget->SetSize(Core::C2DSize(30, 20));
        EXPECT_EQ(widget->GetSize(), Core::C2DSize(30, 20));
        const struct {
            int x, y;
            // The right and bottom edges are exclusive: at 30 x 20 the point (29, 19) is the last
            // one inside, and column 30 and row 20 are already out.
            bool hit;
        } points[] = {{0, 0, true}, {29, 19, true}, {15, 10, true}, {30, 0, false}, {0, 20, false}, {-1, 5, false}};
        for (const auto& p : points)
            EXPECT_EQ(graphics.HitTest(Core::C2DPoint(p.x, p.y)), p.hit) << p.x << "," << p.y;
        EXPECT_TRUE(graphics.IsTransparent());
        Testing::CSnapshot snapshot(30, 20);
        snapshot.Draw(*widget->GetRecursiveGraphics());
        // Every third pixel each way is sampled, and an untouched snapshot is opaque white.
        for (int y = 0; y < 20; y += 3)
            for (int x = 0; x < 30; x += 3)
                ASSERT_EQ(snapshot.At(x, y), 0xFFFFFFFFu) << x << "," << y;
        EXPECT_TRUE(widget->IsAutoFocus());
    }
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
