/*
 * Drives CCaptureParamTimeLink, which moves the target to the source's value over a duration
 * instead of in one write. A source change starts a transition, each timer tick writes the next
 * point on the line, and the tick that completes it writes the end value and releases an end of
 * gesture held back until then. The tests advance time by hand through Tick, so the intermediate
 * values can be worked out exactly.
 */
#include "datamodel/objects/capture_param_time_link.h"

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

class TimeLinkTest : public ::testing::Test, protected Testing::CTimeFixture
{
protected:
    TimeLinkTest()
    {
        // Ranges and the enabled state are set before the recorder is attached, so writes during
        // setup do not show up in written.
        SetRange(source, 0.0, 1.0, 0.0);
        SetRange(target, 0.0, 1.0, 0.0);
        link.SetEnabled(true);
        target.GetValueChangedEvent().AttachListener(&recorder);
    }
    // The recorder is a member and is destroyed before the target, so it has to be detached here,
    // while both still exist.
    ~TimeLinkTest() override { target.GetValueChangedEvent().RemoveListener(&recorder); }

    CCaptureParam source;
    CCaptureParam target;
    // Declared after both parameters, and members are destroyed in reverse order, so the link goes
    // while its ends still exist. The timers belong to a base class and outlive it too.
    CCaptureParamTimeLink link{&timers, &source, &target};
    std::vector<double> written;
    // Notes the target's value at each change event, so the tests can check the whole path and not
    // just its end.
    Testing::CActionListener recorder{[this] { written.push_back(target.GetValue()); }};
};

TEST_F(TimeLinkTest, TheTargetTravelsAlongTheLineAndEndsExactlyOnTheSourceValue)
{
    EXPECT_EQ(timers.GetPeriod(), 50);
    source.SetValue(1.0);
    EXPECT_TRUE(written.empty()) << "the first step comes with the next tick";
    EXPECT_TRUE(link.IsAnimating());
    // The default duration is covered by five ticks of 50 ms, so each one moves the target by a
    // fifth: 0.2, 0.4 and so on up to 1.0.
    for (int tick = 1; tick <= 5; ++tick)
        Tick(50);
    ASSERT_EQ(written.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(written[i], (i + 1) * 0.2);
    // Compared exactly, unlike the steps before: the last write has to be the source value itself,
    // not an interpolated one with a rounding error.
    EXPECT_EQ(target.GetValue(), 1.0);
    EXPECT_FALSE(link.IsAnimating());
    Tick(50);
    EXPECT_EQ(written.size(), 5u) << "ticks while idle write nothing";
}

TEST_F(TimeLinkTest, ADurationOfZeroWritesTheSourceValueInTheSameCall)
{
    link.SetDurationMs(0);
    source.SetValue(0.7);
    EXPECT_EQ(target.GetValue(), 0.7);
    EXPECT_FALSE(link.IsAnimating());
}

TEST_F(TimeLinkTest, DroppingTheDurationToZeroMidTransitionWritesTheEndUnlessPaused)
{
    for (const bool paused : {false, true})
    {
        SCOPED_TRACE(paused ? "paused" : "running");
        link.SetDurationMs(250);
        link.Pause(false);
        source.SetValue(0.0);
        // 300 ms is longer than the 250 ms duration, so a transition back to 0 from the previous
        // round is over before the measured one starts.
        Tick(300);
        source.SetValue(1.0);
        Tick(100);
        const double middle = target.GetValue();
        // 100 of 250 ms is 0.4 of the way from 0 to 1.
        EXPECT_DOUBLE_EQ(middle, 0.4);
        link.Pause(paused);
        link.SetDurationMs(0);
        // A running link jumps to the end inside SetDurationMs. A paused one leaves the target
        // alone there and finishes on the next tick.
        EXPECT_EQ(target.GetValue(), paused ? middle : 1.0);
        Tick(1);
        EXPECT_EQ(target.GetValue(), 1.0) << "a paused link still finishes the transition under way";
    }
}

TEST_F(TimeLinkTest, AChangeMidTransitionRestartsFromWhereTheTargetIs)
{
    source.SetValue(1.0);
    Tick(100);
    ASSERT_DOUBLE_EQ(target.GetValue(), 0.4);
    source.SetValue(0.0);
    Tick(50);
    // The new transition starts at 0.4 and takes the full duration again: after 50 of 250 ms a
    // fifth is gone, 0.4 * 0.8 = 0.32. Four more ticks complete it.
    EXPECT_DOUBLE_EQ(target.GetValue(), 0.32);
    for (int tick = 0; tick < 4; ++tick)
        Tick(50);
    EXPECT_EQ(target.GetValue(), 0.0);
    for (double value : written)
        EXPECT_LE(value, 0.4) << "the target never jumps back to the old start or end";
}

TEST_F(TimeLinkTest, ASourceGestureEndingFirstEndsOnTheTargetWithTheTransitionAlsoWhenTheTargetClamps)
{
    for (const double targetMax : {1.0, 0.5})
    {
        SCOPED_TRACE(targetMax);
        // A target limited to 0.5 never reaches the source's 1.0. The held-back end must therefore
        // depend on the transition being over, not on the two values being equal.
        SetRange(target, 0.0, targetMax, 0.0);
        source.SetValue(0.0);
        Tick(300);
        CChangeCounter ends(target.GetEndCaptureEvent());
        source.BeginCapture();
        EXPECT_TRUE(target.IsCapturing());
        source.SetValue(1.0);
        source.EndCapture();
        EXPECT_TRUE(target.IsCapturing()) << "the end waits for the transition";
        EXPECT_TRUE(link.IsEndCapturePending());
        for (int tick = 0; tick < 4; ++tick)
            Tick(50);
        EXPECT_TRUE(target.IsCapturing());
        Tick(50);
        EXPECT_EQ(target.GetValue(), targetMax);
        EXPECT_FALSE(target.IsCapturing());
        EXPECT_EQ(ends.count, 1);
        EXPECT_FALSE(link.IsAnimating());
    }
}

TEST_F(TimeLinkTest, ANewGestureDuringAHeldBackEndKeepsTheTargetInOneGesture)
{
    CChangeCounter begins(target.GetBeginCaptureEvent());
    CChangeCounter ends(target.GetEndCaptureEvent());
    source.BeginCapture();
    source.SetValue(1.0);
    source.EndCapture();
    // This new begin withdraws the pending end. The six ticks then run past the end of the
    // transition without closing the target's gesture.
    source.BeginCapture();
    for (int tick = 0; tick < 6; ++tick)
        Tick(50);
    EXPECT_TRUE(target.IsCapturing()) << "the source is still in its gesture";
    EXPECT_EQ(ends.count, 0);
    source.EndCapture();
    // No transition is under way any more, so the end is passed on at once. The target saw one
    // begin and one end for the source's two gestures.
    EXPECT_FALSE(target.IsCapturing());
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
}

TEST_F(TimeLinkTest, LettingTheTargetGoEndsItsGestureAndTheTransition)
{
    for (const bool deferred : {false, true})
    {
        SCOPED_TRACE(deferred ? "end held back" : "gesture open");
        CCaptureParam other;
        SetRange(other, 0.0, 1.0, 0.0);
        link.SetTarget(&target);
        source.SetValue(0.0);
        Tick(300);
        source.BeginCapture();
        source.SetValue(1.0);
        if (deferred)
            source.EndCapture();
        ASSERT_TRUE(target.IsCapturing());
        // The old target's gesture must be closed here whether its end is pending or the source is
        // still in its gesture, because the link will not reach this target again.
        link.SetTarget(&other);
        EXPECT_FALSE(target.IsCapturing());
        const double left = target.GetValue();
        Tick(300);
        EXPECT_EQ(target.GetValue(), left) << "the old transition stopped";
        EXPECT_EQ(other.GetValue(), 1.0) << "the new target travelled on its own transition";
        EXPECT_FALSE(other.IsCapturing()) << "the new target is given no stale end and no gesture";
        source.EndCapture();
        // Disconnect comes before other goes out of scope, since the link still points to it. The
        // source is put back here and the target at the top of the next round.
        link.Disconnect();
        link.SetSource(&source);
    }
}

TEST_F(TimeLinkTest, DisconnectEndsAGestureHeldBackForTheTarget)
{
    source.BeginCapture();
    source.SetValue(1.0);
    source.EndCapture();
    ASSERT_TRUE(target.IsCapturing());
    link.Disconnect();
    EXPECT_FALSE(target.IsCapturing());
}

TEST_F(TimeLinkTest, TheTimerIsRegisteredAgainOnlyForANewPeriodAndNeverAtZero)
{
    // Constructing the link has already registered a timer, so the count is compared with this
    // starting point.
    const int adds = timers.adds;
    link.SetRefreshTime(50);
    EXPECT_EQ(timers.adds, adds);
    EXPECT_EQ(timers.removes, 0);
    link.SetRefreshTime(20);
    EXPECT_EQ(timers.GetPeriod(), 20);
    EXPECT_EQ(link.GetRefreshTime(), 20u);
    link.SetRefreshTime(0);
    // The getter returns the 0 as it was set; the limit of 1 ms applies to the registered timer
    // alone.
    EXPECT_EQ(link.GetRefreshTime(), 0u);
    EXPECT_EQ(timers.GetPeriod(), 1) << "a 0 ms timer would busy-loop";
}

TEST_F(TimeLinkTest, DestroyingTheLinkUnregistersItsTimer)
{
    {
        CCaptureParamTimeLink other(&timers, &source, &target);
        // GetPeriod gives -1 while two timers are registered, so reading 50 again afterwards shows
        // that one registration is left.
        EXPECT_EQ(timers.GetPeriod(), -1) << "two registrations";
    }
    EXPECT_EQ(timers.GetPeriod(), 50);
}

} // namespace
} // namespace Orrin::DataModel::Objects
