// The parameter button: clicks step through the positions (looping or not),
// Shift-clicks take fine steps, a held button dragged out pops up without
// advancing, keys push at key down and advance at key up, and reset clicks
// set the default without advancing.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/2d_empty_graphics.h"
#include "platform/cocoa/driver.h"
#include "widgets/gui_image_param_button.h"
#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Testing::ArrowUp;
using Testing::Key;

// The fixture builds its widget with (parameter, timers); the button takes
// no timers. Without images the film strip hits nothing, so an empty
// graphics of the button's size stands in for it.
class CButtonUnderTest : public CGUIImageParamButton
{
public:
    CButtonUnderTest(ICaptureParam* param, System::ITimerProvider*) : CGUIImageParamButton(param) {}
    Graphics::I2DGraphics* GetGraphics() override { return &m_hitArea; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_hitArea; }

private:
    Graphics::C2DEmptyGraphics m_hitArea{true, true};
};

class ParamButtonTest : public Testing::KnobFixture<CButtonUnderTest>
{
protected:
    // Past the double-click interval unless `twice`: a first click.
    void Click(bool twice = false)
    {
        const int x = 70;
        const int y = 120;
        if (!twice)
            StandIn::Cocoa::AdvanceTime(1);
        Move(x, y);
        Press(x, y);
        Release(x, y);
    }
    void Frames(int count) { knob->GetKnobGraphics().SetImagesCount(count); }
};

TEST_F(ParamButtonTest, ClicksStepThroughThePositions)
{
    struct Case {
        int frames;
        bool loop;
        double start;
        std::vector<double> after;
    };
    const Case cases[] = {
        {2, true, 0.0, {1.0, 0.0, 1.0}},
        {3, true, 0.0, {0.5, 1.0, 0.0, 0.5}},
        {3, false, 0.0, {0.5, 1.0, 1.0, 1.0}},
        {3, true, 0.3, {1.0}}, // nearest step 0.5, so the next is 1.0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frames);
        Frames(c.frames);
        knob->SetLoop(c.loop);
        param.SetValue(c.start);
        for (double expected : c.after)
        {
            Click();
            EXPECT_DOUBLE_EQ(Value(), expected);
        }
    }
    EXPECT_EQ(begins->count, 12);
    EXPECT_EQ(ends->count, 12);
    EXPECT_FALSE(Capturing());
}

TEST_F(ParamButtonTest, AShiftClickOnAContinuousParameterTakesAFineStep)
{
    Modifiers(NSEventModifierFlagShift);
    Click();
    Modifiers(0);
    EXPECT_NEAR(Value(), 0.1, 1e-12);
}

TEST_F(ParamButtonTest, TheGestureIsOpenOnlyWhileTheButtonIsHeldOverIt)
{
    Move(70, 120);
    Press(70, 120);
    EXPECT_TRUE(Capturing());
    EXPECT_EQ(knob->GetPushableState().GetValue(), PushableWidget::kPushed);
    Move(150, 150); // out: released look, gesture closed
    EXPECT_FALSE(Capturing());
    EXPECT_FALSE(knob->GetPushableState().IsPushed());
    Move(70, 120); // back in
    EXPECT_TRUE(Capturing());
    EXPECT_TRUE(knob->GetPushableState().IsPushed());
    Release(70, 120);
    EXPECT_DOUBLE_EQ(Value(), 1.0);
    EXPECT_FALSE(Capturing());

    Press(70, 120);
    Move(150, 150);
    Release(150, 150);
    EXPECT_DOUBLE_EQ(Value(), 1.0);
    EXPECT_FALSE(Capturing());
    EXPECT_EQ(begins->count, ends->count);
}

TEST_F(ParamButtonTest, AHeldKeyPushesOnceAndAdvancesOnceAtKeyUp)
{
    Focus();
    for (const auto& key : {Key("\r"), ArrowUp()})
    {
        param.SetValue(0.0);
        const int before = begins->count;
        StandIn::Cocoa::KeyDown(key);
        StandIn::Cocoa::KeyDown(key);
        StandIn::Cocoa::KeyDown(key);
        EXPECT_TRUE(Capturing());
        EXPECT_DOUBLE_EQ(Value(), 0.0);
        StandIn::Cocoa::KeyUp(key);
        EXPECT_DOUBLE_EQ(Value(), 1.0);
        EXPECT_FALSE(Capturing());
        EXPECT_EQ(begins->count, before + 1);
    }
}

TEST_F(ParamButtonTest, WithoutKeysEnabledTheButtonTakesNoKey)
{
    Focus();
    knob->GetUserControl().SetEnabled(false);
    StandIn::Cocoa::PressKey(Key("\r"));
    StandIn::Cocoa::PressKey(Key("d"));
    EXPECT_DOUBLE_EQ(Value(), 0.0);
    EXPECT_EQ(begins->count, 0);
}

TEST_F(ParamButtonTest, ResetClicksSetTheDefaultWithoutAdvancing)
{
    Frames(3);
    struct Case {
        NSUInteger held;
        int resetKey;
        int button;
    };
    const Case cases[] = {
        {NSEventModifierFlagOption, 0, 0},
        {NSEventModifierFlagControl, 3, 0},
        {0, 0, 1},
    };
    for (const Case& c : cases)
    {
        param.SetValue(1.0);
        SCOPED_TRACE(c.held + c.button);
        knob->GetUserControl().SetResetModifierKey(c.resetKey);
        Testing::CCounter pushes(knob->GetPushableState().GetPushedChangedEvent());
        const int before = begins->count;
        StandIn::Cocoa::AdvanceTime(1);
        Modifiers(c.held);
        Move(70, 120);
        Press(70, 120, c.button);
        EXPECT_DOUBLE_EQ(Value(), 0.5);
        Release(70, 120, c.button);
        Modifiers(0);
        EXPECT_DOUBLE_EQ(Value(), 0.5);
        EXPECT_EQ(begins->count, before + 1);
        EXPECT_FALSE(Capturing());
        EXPECT_EQ(pushes.count, 0);
    }
    Focus();
    param.SetValue(1.0);
    StandIn::Cocoa::PressKey(Key("D"));
    EXPECT_DOUBLE_EQ(Value(), 0.5);
}

TEST_F(ParamButtonTest, ADoubleClickIsOneMoreCompleteClick)
{
    Frames(3);
    Click();
    Click(true); // the platform sends this second press as a double click
    EXPECT_DOUBLE_EQ(Value(), 1.0);
    EXPECT_FALSE(Capturing());
    EXPECT_EQ(begins->count, ends->count);
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
