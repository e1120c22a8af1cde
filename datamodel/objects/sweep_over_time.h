// What the curve and the surface swept over time share: the recording ring,
// a timer that samples at the refresh period, the pause flag and the
// stopwatch that times the samples.
//
// The recording keeps duration / period samples. Changing the duration or the
// period resizes it, which empties it. While paused the timer still ticks but
// the owner adds nothing; the stopwatch keeps running, so the trace later
// joins the last sample before the pause and the first after it.
//
// Sample times are single-precision seconds since Start: after about six days
// two ticks can round to the same time, and the later sample is dropped by
// the recording.
//
// No lock: the sample command runs on the timer provider's thread. The timer
// provider must outlive the sweep; the owner declares the sweep after the
// members its sample command uses, so the timer is gone before they are.
#pragma once

#include <cmath>

#include "core/command.h"
#include "core/system/precise_cpu_watch.h"
#include "core/system/timer_provider.h"
#include "datamodel/values/param_info.h"

namespace Orrin::DataModel::Objects {

// The number of samples a swept recording keeps for a history of
// `historyMilliseconds` at one sample every `periodMilliseconds`: computed in
// double, truncated, and held to what a trace can use (a skin's duration is
// unchecked input, and the int it once went through overflowed).
int GetSweptPointsCount(double historyMilliseconds, double periodMilliseconds);
// The duration a recording stores: the milliseconds scaled in single
// precision, then widened.
double GetSweptDurationSeconds(int milliseconds);
// The x axis of a recording of `milliseconds`: continuous, "time" in "s",
// from minus the duration to 0, default 0.
CParamInfo MakeTimeAxisInfo(int milliseconds);

inline constexpr int kMaxSweptPointsCount = 1 << 20; // far beyond any trace a skin draws

// Recording: Math::CSweptValues or Math::CSweptCurvesFunction.
template <typename Recording>
class TSweepOverTime
{
public:
    // `sample` (owned) runs on every tick, paused or not. The timer is
    // registered by the first SetRefreshTime.
    TSweepOverTime(System::ITimerProvider* timerProvider, Core::ICommand* sample)
        : m_timerProvider(timerProvider), m_sample(sample)
    {
    }
    ~TSweepOverTime()
    {
        if (m_timerCommand)
            m_timerProvider->RemoveTimer(m_timerCommand, true);
        delete m_sample;
    }
    TSweepOverTime(const TSweepOverTime&) = delete;
    TSweepOverTime& operator=(const TSweepOverTime&) = delete;

    // Sample times count from here; the owner calls it once its timer and
    // duration are set.
    void Start() { m_stopwatch.Start(); }

    // A period below 1 ms is kept and registered as 1 ms.
    void SetRefreshTime(unsigned milliseconds)
    {
        m_period = milliseconds >= 1 ? milliseconds : 1;
        if (m_timerCommand)
            m_timerProvider->RemoveTimer(m_timerCommand, true);
        m_timerCommand = new Core::TCommand<TSweepOverTime>(&TSweepOverTime::Tick, this);
        // A 0 ms timer would busy-loop.
        m_timerProvider->AddTimer(System::SaturatedTimerPeriod(static_cast<unsigned>(m_period)), m_timerCommand);
        m_recording.SetPointsCount(GetSweptPointsCount(std::trunc(m_recording.GetDuration() * 1000.0), m_period));
    }
    unsigned GetRefreshTime() const { return static_cast<unsigned>(m_period); }

    // The history kept; the owner updates its time axis.
    void SetDurationMs(int milliseconds)
    {
        const double seconds = GetSweptDurationSeconds(milliseconds);
        m_recording.SetDuration(seconds);
        m_recording.SetPointsCount(GetSweptPointsCount(seconds * 1000.0, m_period));
    }

    void SetPaused(bool paused) { m_running = !paused; }
    bool IsPaused() const { return !m_running; }

    // The time of a sample taken now.
    double GetSampleTime() const { return static_cast<float>(m_stopwatch.GetElapsed() * 0.001); }

    Recording& GetRecording() { return m_recording; }
    const Recording& GetRecording() const { return m_recording; }

private:
    void Tick() { m_sample->Execute(); }

    System::ITimerProvider* m_timerProvider;  // not owned
    Core::ICommand* m_sample;                 // owned
    Core::ICommand* m_timerCommand = nullptr; // owned by the timer provider while registered
    Recording m_recording;
    double m_period = 1.0;
    bool m_running = true;
    System::CPreciseCPUWatch m_stopwatch;
};

} // namespace Orrin::DataModel::Objects
