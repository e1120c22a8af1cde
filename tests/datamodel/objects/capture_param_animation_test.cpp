/*
 * Checks an animation placed in front of a target parameter: writing to the animation changes its
 * own value within the call, while the target follows in steps as the timer ticks. Info, gestures
 * and direct writes to the target also cross the connection until it is cut. The fixture connects
 * the two and records the values the target announces, and the tests move time forward by hand.
 */
#include "datamodel/objects/capture_param_animation.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "tests/datamodel/objects/link_test_support.h"
#include "tests/datamodel/objects/time_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;
using Testing::SetRange;

// The time fixture is a base class, so its timers exist before the animation that is given their
// address and outlive it.
class AnimationTest : public ::testing::Test, protected Testing::CTimeFixture
{
protected:
    AnimationTest()
    {
        // The range and value are set before connecting because the animation takes its starting
        // value of 0.2 from the target.
        SetRange(target, 0.0, 1.0, 0.2);
        animation.Connect(target);
        // Attached last, so the set-up leaves no entry in the record.
        target.GetValueChangedEvent().AttachListener(&recorder);
    }
    // The recorder is the last member and so is destroyed before the target; it has to be detached
    // here, while both exist.
    ~AnimationTest() override { target.GetValueChangedEvent().RemoveListener(&recorder); }

    CCaptureParam target;
    CCaptureParamAnimation animation{&timers};
    std::vector<double> written;
    Testing::CActionListener recorder{[this] { written.push_back(target.GetValue()); }};
};

TEST_F(AnimationTest, ANewValueMovesTheAnimationAtOnceAndTheTargetInSteps)
{
    ASSERT_EQ(animation.GetValue(), 0.2) << "the animation starts where the target is";
    CChangeCounter changes(animation.GetValueChangedEvent());
    animation.SetValue(0.8);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(animation.GetValue(), 0.8);
    EXPECT_EQ(target.GetValue(), 0.2);
    for (int tick = 0; tick < 5; ++tick)
    {
        Tick(50);
        EXPECT_EQ(animation.GetValue(), 0.8) << "steps never change the animation's value";
    }
    EXPECT_EQ(changes.count, 1);
    // Five ticks of 50 cover the whole way from 0.2 to 0.8 at 0.12 each: 0.32, 0.44, 0.56, 0.68
    // and 0.8.
    ASSERT_EQ(written.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(written[i], 0.2 + 0.6 * (i + 1) / 5.0);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.8);
}

TEST_F(AnimationTest, WhileDisabledTheTargetTakesTheValueInTheCall)
{
    CChangeCounter enabledChanges(animation.GetEnabledChangedEvent());
    animation.SetEnabled(false);
    // Setting the same state again raises no second event.
    animation.SetEnabled(false);
    EXPECT_EQ(enabledChanges.count, 1);
    animation.SetValue(0.8);
    EXPECT_EQ(target.GetValue(), 0.8);
}

TEST_F(AnimationTest, DisablingMidTransitionJumpsToTheEnd)
{
    animation.SetValue(0.8);
    // Time advances by 100 of the 250 a transition takes, so the target is still on its way.
    Tick(100);
    ASSERT_LT(target.GetValue(), 0.8);
    animation.SetEnabled(false);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.8);
}

TEST_F(AnimationTest, AnOutsideWriteIsAdoptedWithoutATransition)
{
    CChangeCounter changes(animation.GetValueChangedEvent());
    target.SetValue(0.5);
    EXPECT_EQ(animation.GetValue(), 0.5);
    EXPECT_EQ(changes.count, 1);
    // The outside write itself was recorded; clearing leaves just what the ticks might add, over a
    // time longer than a transition.
    written.clear();
    Tick(300);
    EXPECT_TRUE(written.empty()) << "the target does not move";
    EXPECT_EQ(target.GetValue(), 0.5);
}

TEST_F(AnimationTest, TheInfoFollowsTheTargetKeepingATypeOverride)
{
    animation.SetTypeOverride(1);
    EXPECT_EQ(animation.GetInfo().GetType(), 1u);
    // Changes to the target's info reach the animation without undoing the type override.
    target.GetWritableInfo().SetMax(10.0);
    target.GetWritableInfo().SetUnit("dB");
    EXPECT_EQ(animation.GetInfo().GetMax(), 10.0);
    EXPECT_STREQ(animation.GetInfo().GetUnit(), "dB");
    EXPECT_EQ(animation.GetInfo().GetType(), 1u);
    // A type outside the range ends the override; it is not clamped to 3.
    animation.SetTypeOverride(7);
    EXPECT_EQ(animation.GetInfo().GetType(), target.GetInfo().GetType()) << "out of 0 to 3: the target's type";
}

TEST_F(AnimationTest, BeforeConnectTextClampsToTheEmptyRange)
{
    CCaptureParamAnimation unconnected(&timers);
    unconnected.SetValueFromText("0.7");
    EXPECT_EQ(unconnected.GetValue(), 0.0);
    unconnected.SetValue(0.7);
    EXPECT_EQ(unconnected.GetValue(), 0.7) << "SetValue itself does not clamp";
    const std::unique_ptr<char[]> text(unconnected.GetValueAsText());
    EXPECT_STREQ(text.get(), "0.70");
}

TEST_F(AnimationTest, ADurationSetWhileDisabledAppliesFromEnabling)
{
    animation.SetEnabled(false);
    animation.SetDurationMs(100);
    animation.SetEnabled(true);
    animation.SetValue(0.8);
    // Half of the new duration gives 0.2 + 0.6 * 50 / 100 = 0.5; with the default duration the
    // target would be at 0.32.
    Tick(50);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.5);
    Tick(50);
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.8);
}

TEST_F(AnimationTest, AGestureOnTheAnimationIsAGestureOnTheTargetEndingWithTheTransition)
{
    animation.BeginCapture();
    EXPECT_TRUE(target.IsCapturing());
    animation.SetValue(0.8);
    // Closes the animation's own gesture at once, but the target's stays open until the last step,
    // so the steps fall inside it.
    animation.EndCapture();
    EXPECT_FALSE(animation.IsCapturing());
    EXPECT_TRUE(target.IsCapturing());
    Tick(250);
    EXPECT_FALSE(target.IsCapturing());
}

TEST_F(AnimationTest, DisconnectLetsTheTargetGo)
{
    animation.BeginCapture();
    animation.Disconnect();
    EXPECT_FALSE(target.IsCapturing()) << "the forwarded gesture is ended";
    EXPECT_EQ(animation.GetTarget(), nullptr);
    // The link is cut both ways: 0.9 does not reach the target, and the 0.4 written to the target
    // later does not come back.
    animation.SetValue(0.9);
    Tick(300);
    EXPECT_EQ(target.GetValue(), 0.2);
    target.SetValue(0.4);
    EXPECT_EQ(animation.GetValue(), 0.9);
}

TEST_F(AnimationTest, RefreshTimeAndPauseAreTheLinks)
{
    animation.SetRefreshTime(20);
    EXPECT_EQ(animation.GetRefreshTime(), 20u);
    EXPECT_EQ(timers.GetPeriod(), 20);
    animation.Pause(true);
    animation.SetValue(0.8);
    // Longer than a whole transition, so without the pause the target would have arrived at 0.8.
    Tick(300);
    EXPECT_EQ(target.GetValue(), 0.2) << "paused: new values do not move the target";
}

} // namespace
} // namespace Orrin::DataModel::Objects
