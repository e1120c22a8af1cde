/*
 * Tests a link that combines several source parameters with a mux function and writes the result
 * to several targets. A change of a source passes the trigger window, the mux function and the
 * curve, and then goes to the targets except the source that changed. Enabling, resuming and some
 * setters run a full update instead. Most tests share a fixture in which one parameter is both
 * source and target.
 */
#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/multiple_capture_param_link.h"
#include "datamodel/objects/param_value_curve.h"
#include "tests/datamodel/objects/capture_test_support.h"
#include "tests/datamodel/objects/link_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;
using Testing::SetRange;

struct MultipleLinkFixture : ::testing::Test
{
    MultipleLinkFixture()
    {
        SetRange(a, 0, 1, 0.2);
        SetRange(b, 0, 1, 0);
        SetRange(t, 0, 1, 0);
    }

    // Sources a and b; targets t and b.
    void Connect()
    {
        link.AddSource(&a);
        link.AddSource(&b);
        link.AddTarget(&t);
        link.AddTarget(&b);
    }

    // The link is declared after the parameters it points to, so it is destroyed before them.
    CCaptureParam a, b, t;
    CMultipleCaptureParamLink link;
};

TEST_F(MultipleLinkFixture, MeanGoesToEveryTargetButTheChangedSource)
{
    link.SetMuxFunction(GetMuxFunction("mean"));
    Connect();
    link.SetEnabled(true);
    // Enabling gives (0.2 + 0) / 2 = 0.1. Setting b to 0.6 then gives (0.2 + 0.6) / 2 = 0.4 for t,
    // while b, the source that changed, keeps its 0.6.
    EXPECT_DOUBLE_EQ(t.GetValue(), 0.1);

    b.SetValue(0.6);
    EXPECT_DOUBLE_EQ(t.GetValue(), 0.4);
    EXPECT_DOUBLE_EQ(b.GetValue(), 0.6);
}

TEST_F(MultipleLinkFixture, AChangeOutsideTheTriggerWindowWritesNothing)
{
    link.SetTriggerMin(0.5);
    link.EnableTriggerMin(true);
    link.SetTriggerMax(0.8);
    link.EnableTriggerMax(true);
    Connect();
    link.SetEnabled(true);
    // Attached after enabling, so a write made by enabling would not be counted.
    CChangeCounter written(t.GetValueChangedEvent());

    a.SetValue(0.3);
    a.SetValue(0.9);
    EXPECT_EQ(written.count, 0);
    a.SetValue(0.7);
    EXPECT_DOUBLE_EQ(t.GetValue(), 0.7);
}

TEST_F(MultipleLinkFixture, NothingIsWrittenWithoutSourcesOrMuxFunction)
{
    link.AddSource(nullptr);
    link.AddTarget(nullptr);
    link.AddTarget(&t);
    link.SetEnabled(true);
    // SetCurve writes the targets even on a disabled link, so this asks for an update while there
    // is no source to read.
    link.SetCurve(nullptr, false);
    EXPECT_DOUBLE_EQ(t.GetValue(), 0);

    link.SetMuxFunction(nullptr);
    link.AddSource(&a);
    EXPECT_DOUBLE_EQ(t.GetValue(), 0);
    // Setting a mux function on an enabled link updates at once: t gets the 0.2 of a without a
    // further change.
    link.SetMuxFunction(GetMuxFunction("max"));
    EXPECT_DOUBLE_EQ(t.GetValue(), 0.2);
}

TEST(MultipleCaptureParamLink, MaxReversedNormalizedWithTriggerOneIsAnExclusiveGroup)
{
    CCaptureParam p[3];
    SetRange(p[0], 0, 1, 1);
    SetRange(p[1], 0, 1, 0);
    SetRange(p[2], 0, 1, 0.5);
    CMultipleCaptureParamLink link;
    link.SetReverse(true);
    link.SetNormalized(true);
    // With a minimum of 1, a source has to reach its full value to act on the others.
    link.SetTriggerMin(1);
    link.EnableTriggerMin(true);
    for (CCaptureParam& param : p)
    {
        link.AddSource(&param);
        link.AddTarget(&param);
    }

    // A full update keeps the one that is on and turns the others off.
    link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(p[0].GetValue(), 1);
    EXPECT_DOUBLE_EQ(p[2].GetValue(), 0);

    // The maximum is now 1, which reversed gives 0 for p[0] and p[2]; p[1] is skipped as the
    // changed source and stays on.
    p[1].SetValue(1);
    EXPECT_DOUBLE_EQ(p[0].GetValue(), 0);
    EXPECT_DOUBLE_EQ(p[1].GetValue(), 1);
    EXPECT_DOUBLE_EQ(p[2].GetValue(), 0);

    // Switching one off is outside the window and changes nothing else.
    p[1].SetValue(0);
    EXPECT_DOUBLE_EQ(p[0].GetValue(), 0);
}

TEST_F(MultipleLinkFixture, SetCurveWritesADisabledLinkAndSetResponseCurveDoesNot)
{
    Connect();
    link.SetResponseCurve(kParamValueCurveExp3);
    EXPECT_DOUBLE_EQ(t.GetValue(), 0);

    int alive = 0;
    // The maximum of 0.2 and 0 is 0.2, and the curve doubles it to 0.4. Passing true hands the
    // curve to the link, which must delete it when another is set.
    link.SetCurve(new Testing::CCountedFunction(2, &alive), true);
    EXPECT_DOUBLE_EQ(t.GetValue(), 0.4);
    link.SetCurve(nullptr, false);
    EXPECT_EQ(alive, 0);
}

TEST_F(MultipleLinkFixture, ResumingAPausedEnabledLinkRaisesTheEventTwiceAndUpdates)
{
    Connect();
    link.SetEnabled(true);
    link.Pause(true);
    a.SetValue(0.7);
    EXPECT_DOUBLE_EQ(t.GetValue(), 0.2);

    CChangeCounter enabled(link.GetEnabledChangedEvent());
    link.Pause(false);
    // Resuming raises the enabled event twice, so listeners must cope with a repeat. The update
    // then brings in the 0.7 set during the pause.
    EXPECT_EQ(enabled.count, 2);
    EXPECT_DOUBLE_EQ(t.GetValue(), 0.7);
}

TEST_F(MultipleLinkFixture, GesturesReachTheOtherTargetsAndOutliveDisabling)
{
    Connect();
    link.SetEnabled(true);
    b.BeginCapture();
    EXPECT_TRUE(t.IsCapturing());
    b.EndCapture();
    EXPECT_FALSE(t.IsCapturing());

    a.BeginCapture();
    EXPECT_TRUE(t.IsCapturing());
    EXPECT_TRUE(b.IsCapturing());
    // Disabling does not close the forwarded gestures, and the end on a is no longer passed on.
    // Whoever disables the link in a gesture has to end it on the targets, as done by hand below.
    link.SetEnabled(false);
    a.EndCapture();
    EXPECT_TRUE(t.IsCapturing());
    EXPECT_TRUE(b.IsCapturing());

    // Enabling while a source is in a gesture opens one on the targets.
    t.EndCapture();
    b.EndCapture();
    a.BeginCapture();
    link.SetEnabled(true);
    EXPECT_TRUE(t.IsCapturing());
}

TEST_F(MultipleLinkFixture, DisconnectDropsEveryEnd)
{
    Connect();
    link.SetEnabled(true);
    link.Disconnect();
    EXPECT_TRUE(link.GetSources().empty());
    EXPECT_TRUE(link.GetTargets().empty());
    a.SetValue(0.9);
    // t keeps the 0.2 written by enabling: disconnecting resets no target.
    EXPECT_DOUBLE_EQ(t.GetValue(), 0.2);
}

} // namespace
} // namespace Orrin::DataModel::Objects
