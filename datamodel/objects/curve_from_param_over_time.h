// A curve that is a parameter's recent history: x is time in seconds relative
// to the newest sample (from minus the duration to 0), y the parameter's value
// then, linearly interpolated between samples; a scrolling trace of a meter.
// A timer samples the parameter every refresh period into a swept-values ring
// sized for duration / period samples; before the first sample (or before the
// oldest kept one) the curve is the parameter's default value.
//
// While paused nothing is sampled and no event is raised. Pausing, the
// duration and the period behave as sweep_over_time.h says; disconnecting
// keeps the recording but stops adding.
//
// No locks: Sample runs on the timer provider's thread and reads the
// parameter there. The parameter and the timer provider must outlive the
// connection and the object.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/refresh_time.h"
#include "core/system/timer_provider.h"
#include "datamodel/objects/capture_object_wrapper.h"
#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/sweep_over_time.h"
#include "math/swept_values.h"

namespace Orrin::DataModel::Objects {

class CCurveFromParamOverTime : public virtual TIConstCaptureObjectWrapper<const Math::IFunction&, IConstCurveInfo>,
                                public virtual Core::IRefreshTime
{
public:
    static constexpr unsigned kDefaultRefreshTime = 50;
    static constexpr int kDefaultDuration = 10000;
    static constexpr int kMaxPointsCount = kMaxSweptPointsCount;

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
    void SetRefreshTime(unsigned milliseconds) override { m_sweep.SetRefreshTime(milliseconds); }
    unsigned GetRefreshTime() const override { return m_sweep.GetRefreshTime(); }

    // The history kept; the info's x axis becomes "time" in "s" from minus
    // the duration to 0.
    void SetDurationMs(int milliseconds);
    void SetPaused(bool paused) { m_sweep.SetPaused(paused); }
    bool IsPaused() const { return m_sweep.IsPaused(); }

    const IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    const IConstCurveInfo& GetInfo() const override { return m_info; }
    // For the creator's name and comment; the axes follow the recording.
    CCurveInfo& GetWritableInfo() { return m_info; }
    const Math::IFunction& GetValue() const override { return m_sweep.GetRecording(); }
    char* GetValueAsText() const override;
    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    // Never raised: the recording is never in a gesture.
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return false; }

    // The timer's tick: adds the parameter's value and raises value-changed
    // (also when the recording refused the sample).
    void Sample();

    const Math::CSweptValues& GetRecording() const { return m_sweep.GetRecording(); }

private:
    void OnParamInfoChanged();

    IConstCaptureParam* m_param = nullptr; // not owned
    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    CCurveInfo m_info;
    Core::TCommandListener<Core::TCommand<CCurveFromParamOverTime>> m_paramInfoListener{
        &CCurveFromParamOverTime::OnParamInfoChanged, this};
    // Last: its timer goes before the members that Sample uses.
    TSweepOverTime<Math::CSweptValues> m_sweep;
};

} // namespace Orrin::DataModel::Objects
