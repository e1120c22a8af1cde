// The pushable state: disabled over pushed over hovered over focused over
// normal, an event only on a real change, and the pushed flag's own event.
#include <gtest/gtest.h>

#include "widgets/gui_image_param_knob.h"
#include "widgets/gui_invisible_param_knob.h"
#include "widgets/param_knob_graphics.h"
#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Testing::CCounter;

// Hovering is reached here by moving the pointer, which needs a knob that can be hit.
class PushableStateTest : public Testing::KnobFixture<CGUIInvisibleParamKnob>
{
};

// Without images the knob is hit nowhere: tests set its state themselves.
class KnobGraphicsTest : public Testing::KnobFixture<CGUIImageParamKnob>
{
};

// The flags are raised from the weakest to the strongest and then dropped again, so each step
// shows that the stronger one hides the weaker without clearing it.
TEST_F(PushableStateTest, PrecedenceDisabledPushedHoveredFocusedNormal)
{
    CPushableWidgetState& state = knob->GetPushableState();
    CCounter changed(state.GetValueChangedEvent());
    CCounter pushed(state.GetPushedChangedEvent());
    EXPECT_EQ(state.GetValue(), PushableWidget::kNormal);
    knob->SetFocus(true);
    EXPECT_EQ(state.GetValue(), PushableWidget::kFocused);
    Move(70, 120);
    EXPECT_EQ(state.GetValue(), PushableWidget::kHovered);
    state.SetPushed(true);
    // Setting the flag to the value it already has sends nothing, which keeps pushed.count at 1.
    state.SetPushed(true);
    EXPECT_EQ(state.GetValue(), PushableWidget::kPushed);
    EXPECT_EQ(pushed.count, 1);
    knob->SetEnabled(false);
    EXPECT_EQ(state.GetValue(), PushableWidget::kDisabled);
    knob->SetEnabled(true);
    state.SetPushed(false);
    EXPECT_EQ(state.GetValue(), PushableWidget::kHovered);
    EXPECT_EQ(pushed.count, 2);
    // Focused, hovered, pushed, disabled, pushed again on enabling, hovered: six changes. Had
    // disabling cleared the pushed flag, enabling would have gone straight to hovered and the
    // count would be 5.
    EXPECT_EQ(changed.count, 6);
    state.Update();
    EXPECT_EQ(changed.count, 6);
}

TEST_F(KnobGraphicsTest, TheKnobShowsTheFrameOfItsPositionAndTheStripOfItsState)
{
    CParamKnobGraphics& graphics = knob->GetKnobGraphics();
    EXPECT_EQ(graphics.GetFramesCount(), 2);
    EXPECT_EQ(knob->GetControl().GetStepsCount(), 2);
    graphics.SetImagesCount(5);
    const struct
    {
        double value;
        int frame;
    } cases[] = {{0.0, 0}, {0.125, 1}, {0.37, 1}, {0.38, 2}, {0.5, 2}, {0.9, 4}, {1.0, 4}};
    // This has to follow SetImagesCount, which sets the steps count to the number of images. With
    // 5 steps left in place the control would be stepped; -1 makes it continuous.
    knob->GetControl().SetStepsCount(-1);
    // The frame is the value times 4, rounded with halves going up: 0.125 gives 0.5 and so frame
    // 1, 0.37 gives 1.48 and frame 1, 0.38 gives 1.52 and frame 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        param.SetValue(c.value);
        EXPECT_EQ(graphics.GetDrawer().GetFrameIndex(), c.frame);
    }
    knob->GetPushableState().SetPushed(true);
    EXPECT_EQ(graphics.GetDrawer().GetImageIndex(), PushableWidget::kPushed);
    knob->GetPushableState().SetPushed(false);
    knob->SetFocus(true);
    EXPECT_EQ(graphics.GetDrawer().GetImageIndex(), PushableWidget::kFocused);
    // The focus is still set; disabled outranks it, so the strip changes all the same.
    knob->SetEnabled(false);
    EXPECT_EQ(graphics.GetDrawer().GetImageIndex(), PushableWidget::kDisabled);
}

TEST_F(KnobGraphicsTest, OnlyAnotherFrameRedraws)
{
    CParamKnobGraphics& graphics = knob->GetKnobGraphics();
    graphics.SetImagesCount(5);
    knob->GetControl().SetStepsCount(-1);
    param.SetValue(0.5);
    int redraws = 0;
    class CRedraws : public Core::TIArgNotify<const Core::C2DRectangle&>
    {
    public:
        explicit CRedraws(int& count) : m_count(count) {}
        void Notify(const Core::C2DRectangle&) override { ++m_count; }

    private:
        int& m_count;
    } listener(redraws);
    graphics.GetInvalidateEventProvider().AddListener(&listener);
    // With 5 frames 0.5 shows frame 2. 0.55 and 0.6 come to 2.2 and 2.4 and stay there; 0.7 comes
    // to 2.8, moves to frame 3 and redraws once.
    param.SetValue(0.55);
    param.SetValue(0.6);
    EXPECT_EQ(redraws, 0);
    param.SetValue(0.7);
    EXPECT_EQ(redraws, 1);
    // The listener and the counter it refers to are locals, while the graphics live on in the
    // fixture's knob.
    graphics.GetInvalidateEventProvider().RemoveListener(&listener);
}

TEST_F(KnobGraphicsTest, ImagesCountSetsThePositionsAndNegativeSizesCountAsZero)
{
    CParamKnobGraphics& graphics = knob->GetKnobGraphics();
    graphics.SetImagesCount(128);
    EXPECT_EQ(knob->GetControl().GetStepsCount(), 128);
    EXPECT_EQ(graphics.GetDrawer().GetFramesCount(), 128);
    // Only the negative side is clamped; the height of 7 is kept.
    graphics.SetSize(Core::C2DSize(-3, 7));
    EXPECT_EQ(graphics.GetSize(), Core::C2DSize(0, 7));
    EXPECT_EQ(graphics.GetDrawer().GetSize(), Core::C2DSize(0, 7));
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
