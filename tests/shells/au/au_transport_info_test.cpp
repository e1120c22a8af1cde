/*
 * Checks how a block's transport info turns the host's callbacks and the render time stamp into
 * tempo, meter, position, loop and time code values. FakeHost serves as the callbacks' user data:
 * its static functions copy its fields out and count their calls. A test sets those fields, builds
 * a CAUTransportInfo from Callbacks(), a sample rate and a stamp, and then compares the getters
 * with the expected values. The call counters show that the info asks lazily and keeps the answer,
 * so one object stands for one block and a new block needs a new object.
 */
#include "shells/au/au_transport_info.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using OrrinExt::AUPlugin::CAUTransportInfo;

// A host's musical position and how often each callback was called.
struct FakeHost
{
    // Anything but noErr makes BeatAndTempo fail and leave its outputs unwritten; the other two
    // callbacks ignore it.
    OSStatus beatStatus = noErr;
    Float64 beat = 8.5;
    Float64 tempo = 96.0;
    Float32 numerator = 3.0f;
    UInt32 denominator = 8;
    Float64 downBeat = 6.0;
    Boolean playing = true;
    Float64 sample = 48000.0;
    Boolean cycling = true;
    Float64 cycleStart = 4.0;
    Float64 cycleEnd = 12.0;
    // The counters are atomic because one test reads the info from several threads at once.
    std::atomic<int> beatCalls{0};
    std::atomic<int> musicalCalls{0};
    std::atomic<int> transportCalls{0};

    // Static, since HostCallbackInfo holds plain C function pointers; the instance comes back
    // through the user data pointer.
    static OSStatus BeatAndTempo(void* data, Float64* beat, Float64* tempo)
    {
        auto& host = *static_cast<FakeHost*>(data);
        // Counted before the status check, so a failed call counts as well. The test of the
        // failing callback relies on this.
        ++host.beatCalls;
        if (host.beatStatus != noErr)
            return host.beatStatus;
        *beat = host.beat;
        *tempo = host.tempo;
        return noErr;
    }
    // The offset is a fixed 17 that no test here checks; the meter and the downbeat come from the
    // fields.
    static OSStatus MusicalTime(void* data, UInt32* offset, Float32* numerator, UInt32* denominator,
                                Float64* downBeat)
    {
        auto& host = *static_cast<FakeHost*>(data);
        ++host.musicalCalls;
        *offset = 17;
        *numerator = host.numerator;
        *denominator = host.denominator;
        *downBeat = host.downBeat;
        return noErr;
    }
    // Reports a changed transport state on each call, which no test here checks; the remaining
    // outputs come from the fields.
    static OSStatus TransportState(void* data, Boolean* playing, Boolean* changed, Float64* sample,
                                   Boolean* cycling, Float64* start, Float64* end)
    {
        auto& host = *static_cast<FakeHost*>(data);
        ++host.transportCalls;
        *playing = host.playing;
        *changed = true;
        *sample = host.sample;
        *cycling = host.cycling;
        *start = host.cycleStart;
        *end = host.cycleEnd;
        return noErr;
    }

    // The result points back at this object, so the FakeHost must outlive each info that may still
    // call it. Without transport, the third function pointer is null.
    HostCallbackInfo Callbacks(bool withTransport = true)
    {
        return {this, BeatAndTempo, MusicalTime, withTransport ? TransportState : nullptr};
    }
};

constexpr Float64 kRate = 48000.0;

// The sample position equals the rate, so 48000 / 48000 gives exactly 1.0 second. None of the
// three callbacks reports recording, hence the false.
TEST(AUTransportInfoTest, ReadsEveryValueOfTheHostsCallbacks)
{
    FakeHost host;
    const AudioTimeStamp stamp{};
    CAUTransportInfo info(host.Callbacks(), kRate, stamp);
    EXPECT_EQ(info.GetBpm(), 96.0);
    EXPECT_EQ(info.GetPositionInQuarterNotes(), 8.5);
    EXPECT_EQ(info.GetTimeSigTop(), 3u);
    EXPECT_EQ(info.GetTimeSigBottom(), 8u);
    EXPECT_EQ(info.GetCurrentMeasureDownBeat(), 6.0);
    EXPECT_TRUE(info.IsPlaying());
    EXPECT_TRUE(info.IsLooping());
    EXPECT_FALSE(info.IsRecording());
    EXPECT_EQ(info.GetPositionInSamples(), 48000);
    EXPECT_EQ(info.GetPositionInSeconds(), 1.0);
    EXPECT_EQ(info.GetLoopStart(), 4.0);
    EXPECT_EQ(info.GetLoopEnd(), 12.0);
}

TEST(AUTransportInfoTest, TheNumeratorRoundsHalfAwayFromZeroAndHostileFloatsStayInRange)
{
    // 6.5 tells rounding away from zero (7) from rounding to even (6), and -2.5 does so for
    // negative values (-3, not -2). NaN has no integer value and reads 0, while ±1e20 lies far
    // outside 32 bits and stops at the nearest limit.
    const struct
    {
        Float32 numerator;
        int32_t expected;
    } cases[] = {
        {6.5f, 7},
        {-2.5f, -3},
        {4.4f, 4},
        {std::numeric_limits<Float32>::quiet_NaN(), 0},
        {1e20f, std::numeric_limits<int32_t>::max()},
        {-1e20f, std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.numerator);
        FakeHost host;
        host.numerator = c.numerator;
        const AudioTimeStamp stamp{};
        CAUTransportInfo info(host.Callbacks(), kRate, stamp);
        // Elsewhere the getter is compared with unsigned values; the cast turns a wrapped
        // 4294967293 back into -3.
        EXPECT_EQ(static_cast<int32_t>(info.GetTimeSigTop()), c.expected);
    }
}

TEST(AUTransportInfoTest, TheSamplePositionRoundsWhileItsSecondsComeFromTheUnroundedPosition)
{
    FakeHost host;
    // Half a sample separates the two results: the position rounds to 1001, while the seconds are
    // 1000.5 / 48000 = 0.02084375. Dividing the rounded 1001 would give about 0.020854 and fail.
    host.sample = 1000.5;
    const AudioTimeStamp stamp{};
    CAUTransportInfo info(host.Callbacks(), kRate, stamp);
    EXPECT_EQ(info.GetPositionInSamples(), 1001);
    EXPECT_DOUBLE_EQ(info.GetPositionInSeconds(), 1000.5 / kRate);

    // No sample rate yet: the seconds stay 0.
    FakeHost unrated;
    // A rate of 0 must not be divided by; the sample position needs no rate and still reads 48000.
    CAUTransportInfo withoutRate(unrated.Callbacks(), 0.0, stamp);
    EXPECT_EQ(withoutRate.GetPositionInSamples(), 48000);
    EXPECT_EQ(withoutRate.GetPositionInSeconds(), 0.0);

    FakeHost far;
    // 1e30 exceeds the 64-bit range of about 9.2e18, so the position stops at the maximum instead
    // of overflowing in the conversion.
    far.sample = 1e30;
    CAUTransportInfo beyond(far.Callbacks(), kRate, stamp);
    EXPECT_EQ(beyond.GetPositionInSamples(), std::numeric_limits<int64_t>::max());
}

TEST(AUTransportInfoTest, EachCallbackIsCalledOnceABlockAndOnlyWhenOneOfItsValuesIsRead)
{
    FakeHost host;
    const AudioTimeStamp stamp{};
    {
        CAUTransportInfo info(host.Callbacks(), kRate, stamp);
        // Ten reads of the tempo, and then one of the quarter notes, which the same callback
        // delivers, must cost a single call.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(info.GetBpm(), 96.0);
        EXPECT_EQ(info.GetPositionInQuarterNotes(), 8.5);
        EXPECT_EQ(host.beatCalls, 1);
        // Still 0, as no meter or transport value has been read so far.
        EXPECT_EQ(host.musicalCalls, 0);
        EXPECT_EQ(host.transportCalls, 0);
        // The results are dropped on purpose: these four reads only drive the counters, two
        // getters for each of the two remaining callbacks.
        info.GetTimeSigTop();
        info.GetTimeSigBottom();
        info.IsPlaying();
        info.GetLoopEnd();
        EXPECT_EQ(host.musicalCalls, 1);
        EXPECT_EQ(host.transportCalls, 1);
    }
    // The next block asks again.
    host.tempo = 140.0;
    // The answers are kept in the info object, so a new one sees the changed tempo. The counter
    // belongs to the shared host and goes from 1 to 2.
    CAUTransportInfo next(host.Callbacks(), kRate, stamp);
    EXPECT_EQ(next.GetBpm(), 140.0);
    EXPECT_EQ(host.beatCalls, 2);
}

TEST(AUTransportInfoTest, AFailedBeatAndTempoCallLeavesTempoAndQuarterNotesAtZeroForTheBlock)
{
    FakeHost host;
    host.beatStatus = -1;
    const AudioTimeStamp stamp{};
    CAUTransportInfo info(host.Callbacks(), kRate, stamp);
    EXPECT_EQ(info.GetBpm(), 0.0);
    EXPECT_EQ(info.GetPositionInQuarterNotes(), 0.0);
    // Two getters were read after the failure, yet there was one call: a failed answer is
    // remembered for the block like a good one.
    EXPECT_EQ(host.beatCalls, 1);
    // The failure stays with its own callback; meter and transport still deliver.
    EXPECT_EQ(info.GetTimeSigTop(), 3u);
    EXPECT_TRUE(info.IsPlaying());
}

TEST(AUTransportInfoTest, WithoutATransportStateCallbackPlayStatePositionAndLoopReadZero)
{
    FakeHost host;
    const AudioTimeStamp stamp{};
    // Only the transport pointer is null. The values that depend on it read zero or false, while
    // the other two callbacks are still used.
    CAUTransportInfo info(host.Callbacks(false), kRate, stamp);
    EXPECT_FALSE(info.IsPlaying());
    EXPECT_FALSE(info.IsLooping());
    EXPECT_EQ(info.GetPositionInSamples(), 0);
    EXPECT_EQ(info.GetPositionInSeconds(), 0.0);
    EXPECT_EQ(info.GetLoopStart(), 0.0);
    EXPECT_EQ(info.GetLoopEnd(), 0.0);
    EXPECT_EQ(info.GetBpm(), 96.0);
    EXPECT_EQ(info.GetTimeSigTop(), 3u);
    EXPECT_EQ(info.GetTimeSigBottom(), 8u);

    // A host without any callbacks: everything reads 0.
    const HostCallbackInfo none{};
    CAUTransportInfo bare(none, kRate, stamp);
    EXPECT_EQ(bare.GetBpm(), 0.0);
    EXPECT_EQ(bare.GetTimeSigTop(), 0u);
    EXPECT_EQ(bare.GetCurrentMeasureDownBeat(), 0.0);
    EXPECT_FALSE(bare.IsRecording());
}

TEST(AUTransportInfoTest, TheTimeCodeComesFromAValidSMPTETimeOfTheRenderTimeStamp)
{
    // The drop variants of 60 and 59.94 share the code of their plain rates (10 and 9), whereas 30
    // and 29.97 have a separate code for drop. 50 and the unknown type 99 have no code and read 0.
    const struct
    {
        SMPTETimeType type;
        int32_t code;
    } cases[] = {
        {kSMPTETimeType24, 1},      {kSMPTETimeType25, 2},         {kSMPTETimeType30Drop, 6},
        {kSMPTETimeType30, 5},      {kSMPTETimeType2997, 3},       {kSMPTETimeType2997Drop, 4},
        {kSMPTETimeType60, 10},     {kSMPTETimeType5994, 9},       {kSMPTETimeType60Drop, 10},
        {kSMPTETimeType5994Drop, 9}, {kSMPTETimeType50, 0},        {kSMPTETimeType2398, 7},
        {99, 0},
    };
    const HostCallbackInfo none{};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        AudioTimeStamp stamp{};
        // This flag makes the SMPTE part count; the type and the subframes alone are not enough.
        stamp.mFlags = kAudioTimeStampSMPTETimeValid;
        stamp.mSMPTETime.mType = c.type;
        // 20 of 80 subframes is a quarter of a frame, the 0.25 expected for every type, even those
        // whose code is 0.
        stamp.mSMPTETime.mSubframes = 20;
        stamp.mSMPTETime.mSubframeDivisor = 80;
        CAUTransportInfo info(none, kRate, stamp);
        EXPECT_EQ(info.GetSMPTEFrameRate(), c.code);
        EXPECT_EQ(info.GetSMPTESubframePosition(), 0.25);
    }

    AudioTimeStamp invalid{};
    // The SMPTE fields are filled as above but only the sample time is flagged valid, so both
    // getters must ignore them.
    invalid.mFlags = kAudioTimeStampSampleTimeValid;
    invalid.mSMPTETime.mType = kSMPTETimeType24;
    invalid.mSMPTETime.mSubframes = 20;
    invalid.mSMPTETime.mSubframeDivisor = 80;
    CAUTransportInfo withoutSMPTE(none, kRate, invalid);
    EXPECT_EQ(withoutSMPTE.GetSMPTEFrameRate(), 0);
    EXPECT_EQ(withoutSMPTE.GetSMPTESubframePosition(), 0.0);

    // The stamp is valid but its divisor stays 0; the position must read 0 rather than the result
    // of a division by zero.
    AudioTimeStamp noDivisor{};
    noDivisor.mFlags = kAudioTimeStampSMPTETimeValid;
    noDivisor.mSMPTETime.mSubframes = 20;
    CAUTransportInfo undivided(none, kRate, noDivisor);
    EXPECT_EQ(undivided.GetSMPTESubframePosition(), 0.0);
}

TEST(AUTransportInfoTest, ThreadsAskingAtOnceCallTheHostOnceAndAllReadItsAnswer)
{
    FakeHost host;
    const AudioTimeStamp stamp{};
    CAUTransportInfo info(host.Callbacks(), kRate, stamp);
    std::vector<std::thread> threads;
    std::atomic<int> right{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            if (info.GetBpm() == 96.0 && info.GetPositionInSamples() == 48000)
                ++right;
        });
    // The threads capture locals by reference, so they must end before the test returns; the
    // counters are also final only after the joins.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(right, 4);
    EXPECT_EQ(host.beatCalls, 1);
    EXPECT_EQ(host.transportCalls, 1);
}

} // namespace
