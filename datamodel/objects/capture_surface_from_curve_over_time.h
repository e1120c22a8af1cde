// A surface that is a curve's recent history: f(t, x) is the curve as it was
// t seconds before the newest sample (t from minus the duration to 0),
// evaluated at x, linearly interpolated between the two curves around t; a
// spectrogram-like history of a curve. The info's x axis is time, its y and z
// axes follow the curve's x and y axes. A timer stores a clone of the curve
// every refresh period (100 ms by default) into a swept-curves ring; before
// the first sample the surface is flat at the curve's y-axis default.
//
// Pausing, the duration and the period behave as sweep_over_time.h says. Unlike the curve, the surface raises its
// value-changed event when its duration changes and when its fallback curve
// is replaced by connecting or disconnecting.
//
// No locks: Sample runs on the timer provider's thread and reads the curve
// there. The curve and the timer provider must outlive the connection and the
// object.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/refresh_time.h"
#include "core/system/timer_provider.h"
#include "datamodel/objects/capture_object_wrapper.h"
#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/sweep_over_time.h"
#include "datamodel/values/surface_info.h"
#include "math/swept_curves_function.h"

namespace Orrin::DataModel::Objects {

class CCaptureSurfaceFromCurveOverTime
    : public virtual TIConstCaptureObjectWrapper<const Math::IBinaryFunction&, IConstSurfaceInfo>,
      public virtual Core::IRefreshTime
{
public:
    static constexpr unsigned kDefaultRefreshTime = 100;
    static constexpr int kDefaultDuration = 10000;

    // The curve may be null; the timer provider must not be.
    CCaptureSurfaceFromCurveOverTime(IConstCaptureCurve* curve, System::ITimerProvider* timerProvider);
    ~CCaptureSurfaceFromCurveOverTime() override;
    CCaptureSurfaceFromCurveOverTime(const CCaptureSurfaceFromCurveOverTime&) = delete;
    CCaptureSurfaceFromCurveOverTime& operator=(const CCaptureSurfaceFromCurveOverTime&) = delete;

    // Records `curve` from now on (null disconnects).
    void SetCurve(IConstCaptureCurve* curve);
    // The form the skin's deferred connection calls.
    void SetCurve(IConstCaptureCurve& curve) { SetCurve(&curve); }
    // Stops recording; the fallback becomes flat 0 and value-changed is
    // raised.
    void Disconnect() override;

    // A period below 1 ms is kept and registered as 1 ms.
    void SetRefreshTime(unsigned milliseconds) override { m_sweep.SetRefreshTime(milliseconds); }
    unsigned GetRefreshTime() const override { return m_sweep.GetRefreshTime(); }

    void SetDurationMs(int milliseconds);
    void SetPaused(bool paused) { m_sweep.SetPaused(paused); }
    bool IsPaused() const { return m_sweep.IsPaused(); }

    const IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    const IConstSurfaceInfo& GetInfo() const override { return m_info; }
    // For the creator's name and comment; the axes follow the recording.
    CSurfaceInfo& GetWritableInfo() { return m_info; }
    const Math::IBinaryFunction& GetValue() const override { return m_sweep.GetRecording(); }
    char* GetValueAsText() const override;
    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    // Never raised: the recording is never in a gesture.
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return false; }

    // The timer's tick: adds a clone of the curve and raises value-changed
    // (also when the recording refused the sample).
    void Sample();

    const Math::CSweptCurvesFunction& GetRecording() const { return m_sweep.GetRecording(); }

private:
    void DetachCurve();
    void FollowCurveInfo();
    void OnCurveInfoChanged() { FollowCurveInfo(); }

    IConstCaptureCurve* m_curve = nullptr; // not owned
    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    CSurfaceInfo m_info;
    Core::TCommandListener<Core::TCommand<CCaptureSurfaceFromCurveOverTime>> m_curveInfoListener{
        &CCaptureSurfaceFromCurveOverTime::OnCurveInfoChanged, this};
    // Last: its timer goes before the members that Sample uses.
    TSweepOverTime<Math::CSweptCurvesFunction> m_sweep;
};

} // namespace Orrin::DataModel::Objects
