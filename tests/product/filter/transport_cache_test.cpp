/*
 * Checks what the filter's transport cache reports when a test host's transport is handed to it
 * block after block. Update compares the host's state with what the cache kept from the call
 * before and returns whether anything a script should hear of has changed, so the order of the
 * calls in each test matters. Scripts are given the cache itself as their transport: tempo,
 * signature and state come from its copies, the position from the host while the block lasts.
 */
#include "product/filter/transport_cache.h"

#include <gtest/gtest.h>

#include <cmath>

#include "product/filter/korvane_filter.h"
#include "tests/product/filter/dsp_script_test_support.h"

namespace PluginsFilters {
namespace {

using TransportCache = CKorvaneFilter::TransportCache;
using Testing::CTestTransport;

TEST(TransportCache, ReportsTheHostStartingAndStoppingToGiveATransport)
{
    TransportCache cache;
    EXPECT_EQ(cache.GetBpm(), 0.0);
    EXPECT_EQ(cache.scriptTransport, nullptr);
    EXPECT_FALSE(cache.Update(nullptr));

    CTestTransport host;
    EXPECT_TRUE(cache.Update(&host));
    // The cast picks the interface part of the cache, the address a script's handle holds; the
    // host's own object is not what the script gets.
    EXPECT_EQ(cache.scriptTransport, static_cast<Orrin::Audio::DSP::ITransportInfo*>(&cache));
    EXPECT_EQ(cache.hostTransport, &host);

    EXPECT_TRUE(cache.Update(nullptr));
    EXPECT_EQ(cache.scriptTransport, nullptr);
    EXPECT_FALSE(cache.Update(nullptr));
    EXPECT_EQ(cache.scriptTransport, nullptr);
    EXPECT_EQ(cache.hostTransport, nullptr);
}

TEST(TransportCache, AfterTheBlockAKeptHandleReadsNoPositionAndTheNextUpdateStillSeesTheChange)
{
    TransportCache cache;
    {
        CTestTransport host;
        EXPECT_TRUE(cache.Update(&host));
        // EndBlock lets go of the host's pointer but not of the fact that there was one. That is
        // why the positions read as zero below and the next null Update still counts as a change.
        cache.EndBlock();
    } // the host's transport is gone with its block
    EXPECT_EQ(cache.hostTransport, nullptr);
    EXPECT_EQ(cache.GetPositionInSamples(), 0);
    EXPECT_EQ(cache.GetPositionInSeconds(), 0.0);
    EXPECT_EQ(cache.GetLoopEnd(), 0.0);
    EXPECT_EQ(cache.GetSMPTEFrameRate(), 0);
    EXPECT_TRUE(cache.Update(nullptr)); // the host stopped giving a transport
    EXPECT_FALSE(cache.Update(nullptr));
}

TEST(TransportCache, ReportsTempoSignatureAndStateChangesButNotThePosition)
{
    TransportCache cache;
    CTestTransport host;
    ASSERT_TRUE(cache.Update(&host));

    struct Case
    {
        const char* what;
        void (*change)(CTestTransport&);
        bool reported;
    };
    // The changes pile up on one host, so each row is judged only against the state the row before
    // it left. The position moves by 512 once, which is the value read at the end.
    const Case cases[] = {
        {"position", [](CTestTransport& t) { t.positionInSamples += 512; }, false},
        {"nothing", [](CTestTransport&) {}, false},
        {"recording", [](CTestTransport& t) { t.recording = true; }, true},
        {"playing", [](CTestTransport& t) { t.playing = true; }, true},
        {"looping", [](CTestTransport& t) { t.looping = true; }, true},
        {"tempo", [](CTestTransport& t) { t.bpm = 121.0; }, true},
        {"numerator", [](CTestTransport& t) { t.top = 3; }, true},
        {"denominator", [](CTestTransport& t) { t.bottom = 8; }, true},
    };
    for (const Case& c : cases)
    {
        c.change(host);
        EXPECT_EQ(cache.Update(&host), c.reported) << c.what;
        EXPECT_EQ(cache.scriptTransport, static_cast<Orrin::Audio::DSP::ITransportInfo*>(&cache)) << c.what;
    }
    EXPECT_EQ(cache.GetBpm(), 121.0);
    EXPECT_EQ(cache.GetTimeSigTop(), 3u);
    EXPECT_EQ(cache.GetTimeSigBottom(), 8u);
    EXPECT_TRUE(cache.IsPlaying());
    EXPECT_TRUE(cache.IsLooping());
    EXPECT_TRUE(cache.IsRecording());
    // The rest is the host's, asked at the time.
    EXPECT_EQ(cache.GetPositionInSamples(), 512);
    EXPECT_EQ(cache.GetPositionInQuarterNotes(), 4.25);
    EXPECT_EQ(cache.GetPositionInSeconds(), 1.5);
    EXPECT_EQ(cache.GetCurrentMeasureDownBeat(), 4.0);
    EXPECT_EQ(cache.GetLoopStart(), 8.0);
    EXPECT_EQ(cache.GetLoopEnd(), 16.0);
    EXPECT_EQ(cache.GetSMPTEFrameRate(), 2);
    EXPECT_EQ(cache.GetSMPTESubframePosition(), 0.25);
}

TEST(TransportCache, AnUnknownTempoIsNoChange)
{
    TransportCache cache;
    CTestTransport host;
    host.bpm = std::nan("");
    // True because a transport appeared, not because of its tempo.
    EXPECT_TRUE(cache.Update(&host));
    // NaN differs even from itself, so a plain inequality test would report a new tempo on every
    // block.
    for (int block = 2; block <= 4; ++block)
        EXPECT_FALSE(cache.Update(&host)) << block;
    host.bpm = 90.0; // NaN against a number is unordered too
    EXPECT_FALSE(cache.Update(&host));
    host.recording = true;
    EXPECT_TRUE(cache.Update(&host));
    EXPECT_EQ(cache.GetBpm(), 90.0);
}

} // namespace
} // namespace PluginsFilters
