// The film-strip meter: the frame of the position, the inactive strip while
// disabled, the positions count, one frame's size, and clicks that go
// through to what lies beneath.
#include "widgets/gui_image_param_meter.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "widgets/gui_invisible_param_button.h"
#include "tests/widgets/drawn_images.h"
#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Core::C2DSize;

// Frame k of a strip of 10 x 10 frames, stacked: grey level 51 * k, with the
// inactive strip's frames blue instead.
uint32_t FrameColour(int frame, bool active)
{
    // Matches what Strip() paints, since 0.2 * k of 255 is 51 * k. Frame 2 gives level 0x66, so
    // 0xFF666666 when active and 0xFF0066FF when inactive. Frame 5 is the last one that fits:
    // beyond it the level passes 255 and spills into the next channel.
    const uint32_t level = 51u * uint32_t(frame);
    return active ? 0xFF000000u | level << 16 | level << 8 | level : 0xFF000000u | level << 8 | 0xFFu;
}

// Frame k starts at row 10 * k, counted from the top. The strips differ in colour but share the
// level of each frame, so a pixel shows both the frame and the strip it came from.
Graphics::ISharedImageResource* Strip(int frames, bool active)
{
    return Testing::DrawnImage(10, 10 * frames, [=](cairo_t* cr) {
        for (int k = 0; k < frames; ++k)
        {
            const double level = 0.2 * k;
            if (active)
                cairo_set_source_rgb(cr, level, level, level);
            else
                cairo_set_source_rgb(cr, 0.0, level, 1.0);
            cairo_rectangle(cr, 0, 10 * k, 10, 10);
            cairo_fill(cr);
        }
    });
}

// The parameter comes before the meter that is built with its address, so it also outlives it.
// Every test gets a fresh pair, with the value at 0.
class MeterTest : public ::testing::Test
{
protected:
    MeterTest() { Testing::Describe(param, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.0); }

    // Reads the index from the drawer without drawing, so the frame tests need no images at all.
    int Frame() { return meter.GetMeterGraphics().GetDrawer().GetFrameIndex(); }

    Objects::CCaptureParam param;
    CGUIImageParamMeter meter{&param};
};

// The value is spread over the steps between frames, so it is multiplied by the count less one and
// rounded. With five frames 0.3 gives 1.2, frame 1, while 0.4 gives 1.6, frame 2. With two frames
// 0.5 gives 0.5, which goes up to frame 1.
TEST_F(MeterTest, TheFrameIsThePositionRoundedOverTheFrames)
{
    struct Case {
        int frames;
        double value;
        int frame;
    };
    const Case cases[] = {
        {1, 0.0, 0}, {1, 1.0, 0}, {1, 0.7, 0},  // one frame: always 0
        {2, 0.0, 0}, {2, 0.5, 1}, {2, 1.0, 1},  // a half rounds up
        {5, 0.3, 1}, {5, 0.4, 2}, {5, 0.9, 4}, {5, 1.0, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.frames << " frames at " << c.value);
        meter.GetMeterGraphics().SetImagesCount(c.frames);
        param.SetValue(c.value);
        EXPECT_EQ(Frame(), c.frame);
        // The count is set on the graphics but read back from the viewer, so the two have to be
        // kept in step.
        EXPECT_EQ(meter.GetViewer().GetStepsCount(), c.frames);
    }
}

// Zero and negative counts are treated as 1. The full value is the telling one here, since it
// would pick the last frame of a longer strip.
TEST_F(MeterTest, ACountBelowOneIsOneFrame)
{
    for (int count : {0, -3})
    {
        meter.GetMeterGraphics().SetImagesCount(count);
        param.SetValue(1.0);
        EXPECT_EQ(Frame(), 0);
        EXPECT_EQ(meter.GetViewer().GetStepsCount(), 1);
        // Back to 0, so that setting 1.0 in the next pass is a real change of value.
        param.SetValue(0.0);
    }
}

TEST_F(MeterTest, FitToFrameTakesOneFrameOfTheLargestStrip)
{
    CGUIImageParamMeterGraphics& graphics = meter.GetMeterGraphics();
    // Without images and a fit there is no size to take.
    EXPECT_EQ(meter.GetSize(), C2DSize(0, 0));
    graphics.SetImagesCount(4);
    graphics.SetImage(1, Testing::FilledImage(40, 101, 0.5, 0.5, 0.5), nullptr);
    graphics.SetImage(0, Testing::FilledImage(30, 80, 0.5, 0.5, 0.5), nullptr);
    graphics.FitToFrame();
    // The strip in slot 1 is the larger in both directions. Stacked in four, its 101 rows give
    // 25.25, cut to 25 whole rows, and the width stays 40.
    EXPECT_EQ(meter.GetSize(), C2DSize(40, 25));
    // False places the frames side by side, so now the width is divided, 40 / 4 = 10, and the full
    // height of 101 is kept.
    graphics.SetImageOrientation(false);
    graphics.FitToFrame();
    EXPECT_EQ(meter.GetSize(), C2DSize(10, 101));
}

TEST_F(MeterTest, DisablingShowsTheSameFrameOfTheInactiveStrip)
{
    CGUIImageParamMeterGraphics& graphics = meter.GetMeterGraphics();
    graphics.SetImagesCount(4);
    graphics.SetImage(1, Strip(4, true), nullptr);
    graphics.SetImage(0, Strip(4, false), nullptr);
    graphics.FitToFrame();
    // Two thirds of the three steps between four frames is exactly frame 2.
    param.SetValue(2.0 / 3.0);
    ASSERT_EQ(Frame(), 2);
    {
        Testing::CSnapshot snapshot(10, 10);
        snapshot.Draw(graphics);
        EXPECT_EQ(snapshot.At(5, 5), FrameColour(2, true));
        // Opposite corners as well as the middle, so a strip shifted by even one row would bring
        // in the neighbouring frame and fail.
        EXPECT_EQ(snapshot.At(0, 0), FrameColour(2, true));
        EXPECT_EQ(snapshot.At(9, 9), FrameColour(2, true));
    }
    int redraws = 0;
    Testing::CCounter invalidated(meter.GetInvalidatedEvent());
    meter.SetEnabled(false);
    EXPECT_EQ(meter.GetInactiveState().GetValue(), InactiveWidget::kInactive);
    EXPECT_GE(invalidated.count, 1);
    // Disabling may ask for more than one redraw, so the count reached here becomes the base for
    // the next comparison.
    redraws = invalidated.count;
    {
        Testing::CSnapshot snapshot(10, 10);
        snapshot.Draw(graphics);
        EXPECT_EQ(snapshot.At(5, 5), FrameColour(2, false));
    }
    // The frame still follows the value while disabled.
    param.SetValue(1.0);
    EXPECT_GT(invalidated.count, redraws);
    {
        Testing::CSnapshot snapshot(10, 10);
        snapshot.Draw(graphics);
        EXPECT_EQ(snapshot.At(5, 5), FrameColour(3, false));
    }
    meter.SetEnabled(true);
    EXPECT_EQ(meter.GetInactiveState().GetValue(), InactiveWidget::kActive);
}

// Four frames leave three steps: 0.1 gives 0.3 and stays on frame 0, while 0.4 gives 1.2 and moves
// to frame 1. The counter is made after the set-up, so the redraws of the images and the fit are
// not in it.
TEST_F(MeterTest, NoRedrawWhenTheFrameStaysTheSame)
{
    meter.GetMeterGraphics().SetImagesCount(4);
    meter.GetMeterGraphics().SetImage(1, Strip(4, true), nullptr);
    meter.GetMeterGraphics().FitToFrame();
    Testing::CCounter invalidated(meter.GetInvalidatedEvent());
    param.SetValue(0.1); // still frame 0
    EXPECT_EQ(invalidated.count, 0);
    param.SetValue(0.4); // frame 1
    EXPECT_EQ(invalidated.count, 1);
}

// An invisible button under the meter, at (50, 100), 40 x 40.
class CButtonUnder : public CGUIInvisibleParamButton
{
public:
    // The timer provider is accepted and ignored, since the base button needs the parameter alone.
    CButtonUnder(ICaptureParam* param, System::ITimerProvider*) : CGUIInvisibleParamButton(param) {}
};

class MeterOverButtonTest : public Testing::KnobFixture<CButtonUnder>
{
};

TEST_F(MeterOverButtonTest, ClicksOnTheMeterReachTheWidgetBeneath)
{
    Objects::CCaptureParam shown;
    // Separate from the fixture's parameter, which belongs to the button. The two values tell
    // apart which widget reacted to the click.
    Testing::Describe(shown, Objects::kParamTypeContinuous, 0.0, 1.0, 0.0, 1.0);
    auto* meter = new CGUIImageParamMeter(&shown);
    meter->GetMeterGraphics().SetImagesCount(2);
    // White, so that its own hit test would take the click.
    meter->GetMeterGraphics().SetImage(1, Testing::FilledImage(40, 80, 1.0, 1.0, 1.0), nullptr);
    meter->GetMeterGraphics().FitToFrame();
    ASSERT_EQ(meter->GetSize(), C2DSize(40, 40));
    // The graphics do report a hit at this point, so it is the widget's mouse insensitivity,
    // checked below, that lets the click through and not a gap in the picture.
    ASSERT_TRUE(meter->GetGraphics()->HitTest(Core::C2DPoint(20, 20)));
    meter->SetPosition(Core::C2DPoint(50, 100));
    root->AddChild(meter, 1, nullptr);
    Testing::Describe(param, Objects::kParamTypeInteger, 0.0, 1.0, 0.0, 0.0);

    // The centre of the button, and of the meter that covers it: 50 + 20 and 100 + 20.
    Move(70, 120);
    Press(70, 120);
    Release(70, 120);
    EXPECT_EQ(Value(), 1.0);
    EXPECT_EQ(shown.GetValue(), 1.0);
    EXPECT_FALSE(meter->IsMouseSensitive());
    // The meter goes before the parameter it views.
    root->RemoveChild(meter);
    delete meter;
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
