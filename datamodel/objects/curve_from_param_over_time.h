// A curve that is a parameter's recent history: x is time in seconds relative
// to the newest sample (from minus the duration to 0), y the parameter's value
// then, linearly interpolated between samples; a scrolling trace of a meter.
// A timer samples the parameter every refresh period into a swept-values ring
// sized for duration / period samples; before the first sample (or before the
// oldest kept one) the curve is the parameter's default value.
//
// While paused nothing is sampled and no event is raised, but the stopwatch
// keeps running: after a pause the trace joins the last sample before it and
// the first after it with a straight line. Changing the duration or the
// period empties the recording; disconnecting keeps it but stops adding.
//
// Sample times are single-precision seconds since construction: after about
// six days two ticks can round to the same time, and the later sample is
// dropped.
//
// No locks: Sample runs on the timer provider's thread and reads the
// parameter there. The parameter and the timer provider must outlive the
// connection and the object.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/refresh_time.h"
#include "core/system/precise_cpu_watch.h"
#include "core/system/timer_provider.h"
#include "datamodel/objects/capture_object_wrapper.h"
#include "datamodel/objects/curve_info.h"
#include "math/swept_values.h"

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

class CCurveFromParamOverTime : public virtual TIConstCaptureObjectWrapper<const Math::IFunction&, IConstCurveInfo>,
                                public virtual Core::IRefreshTime
{
public:
    static constexpr unsigned kDefaultRefreshTime = 50;
    static constexpr int kDefaultDuration = 10000;
    // Far beyond any trace a skin draws.
    static constexpr int kMaxPointsCount = 1 << 20;

    // The parameter may be null; the timer provider must not be.
    CCurveFromParamOverTime(IConstCaptureParam* param, System::ITimerProvider* timerProvider);
    ~CCurveFromParamOverTime() override;
    CCurveFromParamOverTime(const CCurveFromParamOverTime&) = delete;
    CCurveFromParamOverTime& operator=(const CCurveFromParamOverTime&) = delete;

    // Records `param` from now on (null disconnects). The info's y axis is a
    // copy of the parameter's info and follows it.
    void SetParam(IConstCaptureParam* param);
    // The form the skin's deferred connection calls.
    void SetParam(IConstCaptureParam& param) { SetParam(&param); }
    // Stops recording; the fallback becomes 0. Raises no event.
    void Disconnect() override;

    // A period below 1 ms is kept and registered as 1 ms.
    void SetRefreshTime(unsigned milliseconds) override;
    unsigned GetRefreshTime() const override { return static_cast<unsigned>(m_refreshPeriod); }

    // The history kept; the info's x axis becomes "time" in "s" from minus
    // the duration to 0.
    void SetDurationMs(int milliseconds);
    void SetPaused(bool paused) { m_running = !paused; }
    bool IsPaused() const { return !m_running; }

    const IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    const IConstCurveInfo& GetInfo() const override { return m_info; }
    const Math::IFunction& GetValue() const override { return m_recording; }
    char* GetValueAsText() const override;
    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    // Never raised: the recording is never in a gesture.
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return false; }

    // The timer's tick: adds the parameter's value and raises value-changed
    // (also when the recording refused the sample).
    void Sample();

    const Math::CSweptValues& GetRecording() const { return m_recording; }

private:
    void OnParamInfoChanged();

    IConstCaptureParam* m_param = nullptr; // not owned
    System::ITimerProvider* m_timerProvider; // not owned
    Core::ICommand* m_timerCommand = nullptr; // owned
    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    Math::CSweptValues m_recording;
    CCurveInfo m_info;
    double m_refreshPeriod = kDefaultRefreshTime;
    bool m_running = true;
    System::CPreciseCPUWatch m_stopwatch;
    Core::TCommandListener<Core::TCommand<CCurveFromParamOverTime>> m_paramInfoListener{
        &CCurveFromParamOverTime::OnParamInfoChanged, this};
};

} // namespace Orrin::DataModel::Objects
