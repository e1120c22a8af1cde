/*
 * Checks when a sample counter reports that an update is due. The interval is the sample rate
 * divided by the update rate, the two rates may arrive in either order, and Reset starts a new
 * count that AddSamples then fills.
 */
#include "datamodel/values/output_data_sync.h"

#include <climits>
#include <cmath>

#include <gtest/gtest.h>

namespace Orrin::Audio::DSP {
namespace {

TEST(OutputDataSync, DueEveryIntervalAndAtOnceAfterSampleRate)
{
    COutputDataSync sync;
    sync.SetRate(30.0);
    sync.SetSampleRate(48000.0);
    EXPECT_TRUE(sync.IsDue());

    sync.Reset();
    // 48000 / 30 gives 1600 samples, so 1599 fall one short.
    sync.AddSamples(1599);
    EXPECT_FALSE(sync.IsDue());
    sync.AddSamples(1);
    EXPECT_TRUE(sync.IsDue());

    sync.Reset();
    sync.SetRate(60.0); // 800 samples, counted from where the counter is
    sync.AddSamples(799);
    EXPECT_FALSE(sync.IsDue());
    sync.AddSamples(1);
    EXPECT_TRUE(sync.IsDue());
    EXPECT_EQ(sync.GetRate(), 60.0);
}

TEST(OutputDataSync, RatesWithoutAPositiveIntervalAreAlwaysDue)
{
    // At 1e9 the interval is 48000 / 1e9, far less than one sample.
    for (double rate : {0.0, -30.0, std::nan(""), 1e9})
    {
        COutputDataSync sync;
        sync.SetSampleRate(48000.0);
        sync.SetRate(rate);
        sync.Reset();
        EXPECT_TRUE(sync.IsDue()) << rate;
    }
}

TEST(OutputDataSync, TinyRatesCapTheIntervalAndTheCounterSaturates)
{
    COutputDataSync sync;
    sync.SetRate(1e-300);
    sync.SetSampleRate(48000.0);
    EXPECT_TRUE(sync.IsDue());
    sync.Reset();
    // 48000 / 1e-300 is far beyond an int, so the interval stops at INT_MAX.
    sync.AddSamples(INT_MAX - 1);
    EXPECT_FALSE(sync.IsDue());
    sync.AddSamples(1);
    EXPECT_TRUE(sync.IsDue());
    // A plain int addition would overflow here.
    sync.AddSamples(INT_MAX);
    EXPECT_TRUE(sync.IsDue());

    COutputDataSync rateLast;
    rateLast.SetSampleRate(48000.0);
    rateLast.SetRate(1e-300);
    rateLast.AddSamples(INT_MAX - 1);
    EXPECT_FALSE(rateLast.IsDue());
}

} // namespace
} // namespace Orrin::Audio::DSP
