#include <atomic>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "audio/midi/midi_messages.h"
#include "audio/plugin/audio_plugin_internals.h"
#include "tests/audio/plugin/internals_test_support.h"
#include "tests/core/system/loop_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using System::Testing::CLambdaCommand;
using System::Testing::CManualClock;
using System::Testing::WaitUntil;
using Testing::CInputHostParams;
using Testing::COutputHostParams;
using Testing::SFilterShape;

using AudioPluginInternalsProcessingTest = Testing::CInternalsTest;

constexpr double kLoadSmoothing = 1.5350567286626973;

// Moves the manual clock one idle period at a time and returns once every
// timer that came due has run. The clock moves on the loop's own thread, so
// no scan of the loop's timers sees it half-moved: the internals' idle and
// release timers and the counter below come due in one pass. A pass runs a
// queued command, then a due timer, in turn; once the counter has run, a
// synchronous call per timer on the loop lets those due behind it run too.
class CIdleTicker
{
public:
    explicit CIdleTicker(CAudioPluginInternalsBase& internals)
        : m_timers(internals.GetTimerProvider()), m_loop(dynamic_cast<System::IThreadInvoker&>(m_timers))
    {
        m_timers.AddTimer(CAudioPluginInternalsBase::kIdleTimerPeriod, &m_counter);
    }
    ~CIdleTicker() { m_timers.RemoveTimer(&m_counter, false); }
    CIdleTicker(const CIdleTicker&) = delete;
    CIdleTicker& operator=(const CIdleTicker&) = delete;

    // False when the loop did not follow.
    bool Tick()
    {
        const int before = m_ticks;
        if (!m_loop.Invoke(&m_advance, false) || !WaitUntil([&] { return m_ticks > before; }))
            return false;
        for (int i = 0; i < kTimersOnTheLoop; ++i)
            if (!Sync())
                return false;
        return true;
    }

private:
    // Everything the loop did so far is seen by this thread afterwards.
    bool Sync() { return m_loop.Invoke(&m_nothing, false); }

    // The internals' idle and release timers, and the counter.
    static constexpr int kTimersOnTheLoop = 3;

    System::ITimerProvider& m_timers;
    System::IThreadInvoker& m_loop;
    std::atomic<int> m_ticks{0};
    CLambdaCommand m_counter{[this] { ++m_ticks; }};
    CLambdaCommand m_advance{[] { CManualClock::Advance(CAudioPluginInternalsBase::kIdleTimerPeriod); }};
    CLambdaCommand m_nothing{[] {}};
};

TEST_F(AudioPluginInternalsProcessingTest, CpuMeterFollowsTheTimeEachBlockTakes)
{
    CManualClock clock;
    CAudioPluginOptions options;
    options.cpuMeterEnabled = true;
    auto internals = Make(SFilterShape(), options);
    internals->SetupProcessing(Setup(441), 44100.0);
    internals->SetConnected(true);
    // 441 frames at 44100 Hz: b = 10 ms.
    auto block = [&](uint64_t milliseconds, int frames) {
        internals->BeginProcessing();
        CManualClock::Advance(milliseconds);
        internals->EndProcessing(frames);
    };

    block(20, 441);
    EXPECT_NEAR(2.0, internals->GetCpuPeak(), 1e-9);
    EXPECT_NEAR(2.0 * (1.0 - std::exp(-kLoadSmoothing * 0.01)), internals->GetCpuLoad(), 1e-9);

    // The peak is held for H = 200 blocks, then falls to the load at once.
    for (int i = 0; i < 200; ++i)
        block(10, 441);
    EXPECT_NEAR(2.0, internals->GetCpuPeak(), 1e-9);
    block(10, 441);
    EXPECT_NEAR(1.0, internals->GetCpuPeak(), 1e-9);

    const double load = internals->GetCpuLoad();
    const double peak = internals->GetCpuPeak();
    block(30, 0);
    EXPECT_EQ(load, internals->GetCpuLoad());
    EXPECT_EQ(peak, internals->GetCpuPeak());
    internals->SetConnected(false);
    block(30, 441);
    EXPECT_EQ(load, internals->GetCpuLoad());
    EXPECT_EQ(peak, internals->GetCpuPeak());
}

TEST_F(AudioPluginInternalsProcessingTest, CpuMeterMeasuresNothingWithoutItsOption)
{
    CManualClock clock;
    auto internals = Make();
    internals->SetupProcessing(Setup(441), 44100.0);
    internals->SetConnected(true);
    internals->BeginProcessing();
    CManualClock::Advance(20);
    internals->EndProcessing(441);
    EXPECT_EQ(0.0, internals->GetCpuLoad());
    EXPECT_EQ(0.0, internals->GetCpuPeak());
}

TEST_F(AudioPluginInternalsProcessingTest, AfterOneAndAHalfSecondsWithoutBlocksTheMessageLoopKeepsTheInstanceLive)
{
    CManualClock clock;
    SFilterShape shape;
    shape.outputStrings = 1;
    shape.meterParams = 1;
    auto internals = Make(shape);
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    std::atomic<int> latencyRuns{0};
    CLambdaCommand latency([&latencyRuns] { ++latencyRuns; });
    internals->Connect(&inputs, &outputs, nullptr, &latency);
    // 10 Hz at 44100 Hz: due every 4410 samples, every other 50 ms tick.
    settings.GetDefaultSettings().SetOutputRefreshRate(10.0);
    internals->SetupProcessing(Setup(441), 44100.0);
    internals->BeginProcessing();
    internals->UpdateInputs(441);
    internals->EndProcessing(441);

    CIdleTicker ticker(*internals);
    auto tick = [&] { ASSERT_TRUE(ticker.Tick()); };

    inputs.At(1).SetValue(4.0);
    filter->m_latencyNow = 32;
    filter->m_meterLevel = 7.0;
    const int computed = calls->computeOutputData;
    for (int i = 0; i < 25; ++i)
        tick();
    EXPECT_EQ(computed, calls->computeOutputData);
    EXPECT_EQ(0, latencyRuns);

    for (int i = 0; i < 20 && calls->computeOutputData == computed; ++i)
        tick();
    ASSERT_GT(calls->computeOutputData, computed);
    EXPECT_EQ(4.0, calls->lastParam0);
    EXPECT_EQ(32, internals->GetLatency().GetValue());
    EXPECT_EQ(1, latencyRuns);
    EXPECT_EQ(7.0, internals->GetGUIConnections().GetPrivateOutputParams()->GetItem(0).GetValue());

    // Outputs go out at the output rate: every other tick.
    const int published = calls->updateOutputObjects;
    const int before = calls->computeOutputData;
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(before + 5, calls->computeOutputData);
    EXPECT_EQ(published + 5, calls->updateOutputObjects);

    // A block brings the host back: the loop stops standing in.
    internals->BeginProcessing();
    internals->UpdateInputs(441);
    internals->EndProcessing(441);
    const int afterBlock = calls->computeOutputData;
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(afterBlock, calls->computeOutputData);
}

TEST_F(AudioPluginInternalsProcessingTest, TheIdleTimerWaitsForALatencyCommand)
{
    CManualClock clock;
    auto internals = Make();
    internals->SetupProcessing(Setup(441), 44100.0);
    CIdleTicker ticker(*internals);
    const int computed = calls->computeOutputData;
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(ticker.Tick());
    EXPECT_EQ(computed, calls->computeOutputData);
}

TEST_F(AudioPluginInternalsProcessingTest, MIDIGesturesEndWhenTheirCountdownRunsOut)
{
    auto internals = Make();
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    internals->Connect(&inputs, &outputs, nullptr, nullptr);
    internals->SetupProcessing(Setup(100), 1000.0);
    ASSERT_EQ(600, internals->GetGestureLength());
    IMIDICCSetting& setting = internals->GetMIDIController().GetInputCCSettings().GetItem(1);
    setting.SetMidiEnabled(true);
    setting.SetNumber(7);
    MIDI::CMIDIEvent event;
    MIDI::SetMessageType(event, MIDI::kControlChange);
    MIDI::SetChannel(event, 1);
    MIDI::SetControlNumber(event, 7);
    MIDI::SetControlValue(event, 64);
    MIDICCMessageValues values{};
    ASSERT_TRUE(internals->HandleMIDIInput(event, values));
    EXPECT_EQ(std::vector<std::string>{"begin"}, inputs.At(1).gestures);

    internals->AfterBlock(599);
    EXPECT_EQ(1u, inputs.At(1).gestures.size());
    internals->AdvanceGestures(1);
    EXPECT_EQ((std::vector<std::string>{"begin", "end"}), inputs.At(1).gestures);
    internals->AfterBlock(1000);
    EXPECT_EQ(2u, inputs.At(1).gestures.size());
}

// The settings thread changes the output rate while blocks run; the audio
// thread takes the last rate up at its next check.
TEST_F(AudioPluginInternalsProcessingTest, AnOutputRateChangedWhileBlocksRunPacesTheNextPublications)
{
    auto internals = Make();
    CInputHostParams inputs(internals->GetInputParamsInfos());
    COutputHostParams outputs(internals->GetOutputParamsInfos());
    internals->Connect(&inputs, &outputs, nullptr, nullptr);
    internals->SetupProcessing(Setup(64), 44100.0);
    CAudioPluginDefaultSettings& settings = internals->GetDefaultSettings();

    std::atomic<bool> finished{false};
    std::thread writer([&] {
        for (int i = 0; i < 500; ++i)
            settings.SetOutputRefreshRate(i % 2 ? 10.0 : 20.0);
        settings.SetOutputRefreshRate(100.0);
        finished = true;
    });
    int publications = 0;
    for (int blocks = 0; !finished || blocks < 8; ++blocks)
    {
        internals->BeginProcessing();
        internals->UpdateInputs(64);
        internals->AfterBlock(64);
        DSP::IOutputDataSync& sync = internals->GetActiveOutputDataSync();
        if (sync.IsDue())
        {
            sync.Reset();
            ++publications;
        }
        internals->EndProcessing(64);
    }
    writer.join();
    EXPECT_GT(publications, 0);

    // 100 per second at 44.1 kHz: one every 441 samples.
    DSP::IOutputDataSync& sync = internals->GetActiveOutputDataSync();
    EXPECT_EQ(sync.GetRate(), 100.0);
    sync.Reset();
    internals->AfterBlock(440);
    EXPECT_FALSE(sync.IsDue());
    internals->AfterBlock(1);
    EXPECT_TRUE(sync.IsDue());
}

} // namespace
} // namespace Orrin::Audio::Plugin
