/*
 * Checks the parameters made by NewPausedParam, which let the pause of a sweep over time be read
 * and written as a number. A write goes to the sweep itself, and a read gives its state back as 0
 * or 1. The fixture has one sweep that records a parameter and one that records a curve, both
 * driven by the timers of CTimeFixture.
 */
#include "datamodel/wrappers/paused_param_wrappers.h"

#include <memory>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_param.h"
#include "tests/datamodel/objects/time_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel {
namespace {

using Testing::CChangeCounter;

class PausedParamTest : public ::testing::Test, protected Testing::CTimeFixture
{
protected:
    // The sweeps below take the addresses of these two, so they are declared first; the timers
    // come from a base class and exist before both.
    Objects::CCaptureParam param;
    Objects::CCaptureCurve curve;
    Objects::CCurveFromParamOverTime trace{&param, &timers};
    Objects::CCaptureSurfaceFromCurveOverTime history{&curve, &timers};
};

TEST_F(PausedParamTest, AnyValueButZeroPausesTheSweepAndZeroResumesIt)
{
    const std::unique_ptr<CCurveOverTimePausedWrapper> tracePaused(NewPausedParam(trace, "trace.paused"));
    const std::unique_ptr<CSurfaceOverTimePausedWrapper> historyPaused(NewPausedParam(history, "history.paused"));
    // Attached before the first write, so both counters see the two writes that follow, 0.5 and
    // 0.0.
    CChangeCounter traceChanges(tracePaused->GetValueChangedEvent());
    CChangeCounter historyChanges(historyPaused->GetValueChangedEvent());

    // The wrappers are of different classes, and a braced list needs one element type, hence the
    // casts to the shared interface.
    for (ICaptureParam* paused : {static_cast<ICaptureParam*>(tracePaused.get()),
                                  static_cast<ICaptureParam*>(historyPaused.get())})
    {
        EXPECT_EQ(paused->GetValue(), 0.0);
        paused->SetValue(0.5);
        // The written 0.5 is not kept: what comes back is the paused state as a number.
        EXPECT_EQ(paused->GetValue(), 1.0);
    }
    EXPECT_TRUE(trace.IsPaused());
    EXPECT_TRUE(history.IsPaused());
    // Attached once the sweep is paused: the first Tick must add no sample, and the same Tick
    // after resuming adds one.
    CChangeCounter samples(trace.GetValueChangedEvent());
    Tick(50);
    EXPECT_EQ(samples.count, 0);

    tracePaused->SetValue(0.0);
    historyPaused->SetValue(0.0);
    EXPECT_FALSE(trace.IsPaused());
    EXPECT_FALSE(history.IsPaused());
    Tick(50);
    EXPECT_EQ(samples.count, 1);
    // The swept objects announce nothing: the parameters raise their own
    // event after every write.
    EXPECT_EQ(traceChanges.count, 2);
    EXPECT_EQ(historyChanges.count, 2);
}

TEST_F(PausedParamTest, TheInfoIsABooleanWhoseDefaultIsThePausedStateAtCreation)
{
    // Paused before the parameter is made, so the default checked below must be 1.0 and cannot be
    // a fixed 0.
    trace.SetPaused(true);
    const std::unique_ptr<CCurveOverTimePausedWrapper> paused(NewPausedParam(trace, "trace.paused"));
    const Objects::IConstParamInfo& info = paused->GetInfo();
    EXPECT_STREQ(info.GetName(), "trace.paused");
    EXPECT_EQ(info.GetType(), Objects::kParamTypeBoolean);
    EXPECT_EQ(info.GetMin(), 0.0);
    EXPECT_EQ(info.GetMax(), 1.0);
    EXPECT_EQ(info.GetDefault(), 1.0);
    EXPECT_EQ(Testing::ShowValue(info.GetValueToText(), 0.0), "running");
    EXPECT_EQ(Testing::ShowValue(info.GetValueToText(), 1.0), "paused");
}

} // namespace
} // namespace Orrin::DataModel
