// A link whose target travels to the source's value instead of jumping to it:
// a change of the source starts a transition, and on every tick of a timer
// the target moves one step further along it until it arrives after the
// duration. The derived class says where a transition starts and ends and how
// a position along it (0 to 1) is written (BeginTransition, ApplyPosition).
//
// A new source change during a transition starts a new one from wherever the
// target is, with the full duration. A duration of 0 or less writes the end
// in the call that started the transition. Pausing or disabling the link
// stops new transitions; one under way still runs to its end, and letting go
// of the target ends it without writing anything more.
//
// Gestures: an end of gesture that comes while a transition runs is held
// back and passed to the target when the transition ends. A new gesture of
// the source while such an end is held back cancels it: the target stays in
// the one gesture it was given, which the source's next end closes, so every
// begin the target gets is matched by exactly one end.
//
// No locks: Step runs on the timer provider's thread, source events on the
// thread that raises them; in a skin both are the model's thread. The timer
// provider must outlive the link.
#pragma once

#include "core/command.h"
#include "core/refresh_time.h"
#include "core/system/precise_cpu_watch.h"
#include "core/system/timer_provider.h"
#include "datamodel/objects/base_capture_object_link.h"

namespace Orrin::DataModel {

template <typename ISource, typename ITarget>
class TCaptureObjectTimeLink : public TBaseCaptureObjectLink<ISource, ITarget>, public virtual Core::IRefreshTime
{
    using Base = TBaseCaptureObjectLink<ISource, ITarget>;

public:
    static constexpr unsigned kDefaultRefreshTime = 50;
    static constexpr double kDefaultDuration = 250.0;

    // Either end may be null. The timer runs from here to the destructor;
    // ticks while idle do nothing. Starts disabled, like every link.
    TCaptureObjectTimeLink(System::ITimerProvider* timerProvider, ISource* source, ITarget* target)
        : Base(source, target), m_timerProvider(timerProvider)
    {
        RegisterTimer();
    }

    ~TCaptureObjectTimeLink() override
    {
        if (m_timerProvider)
            m_timerProvider->RemoveTimer(&m_timerCommand, false);
    }

    // Re-registers the timer only when the period changes. A period of 0 is
    // kept as given but ticks every millisecond: a 0 ms timer would busy-loop.
    void SetRefreshTime(unsigned milliseconds) override
    {
        if (milliseconds == m_refreshTime)
            return;
        m_refreshTime = milliseconds;
        if (m_timerProvider)
            m_timerProvider->RemoveTimer(&m_timerCommand, false);
        RegisterTimer();
    }
    unsigned GetRefreshTime() const override { return m_refreshTime; }

    // Bringing the duration to 0 or less during a transition finishes it at
    // once, unless the link is paused.
    void SetDurationMs(int milliseconds)
    {
        const double duration = milliseconds;
        if (duration == m_duration)
            return;
        const double old = m_duration;
        m_duration = duration;
        if (duration < 1.0 && old > 0.0 && !this->IsPaused())
            Step();
    }

    // The plain duration store, for owners that switch transitions on and
    // off (animations) and decide themselves when to finish one.
    void SetDuration(double milliseconds) { m_duration = milliseconds; }
    double GetDuration() const { return m_duration; }

    // Starts a transition towards the source's value (restarting any under
    // way); with a duration of 0 or less it also ends it.
    void Update() override
    {
        m_stopwatch.Start();
        m_animating = BeginTransition();
        if (!m_animating)
        {
            const Core::CLifeline::CWatch watch(this->GetLifeline());
            PassDeferredEnd();
            if (watch.IsGone())
                return;
        }
        if (m_duration <= 0.0)
            Step();
    }

    // One step of the transition, by the time elapsed since it began: the
    // timer's tick, or a direct call that finishes it when the duration is
    // 0 or less.
    void Step()
    {
        if (!m_animating)
            return;
        double position = m_duration <= 0.0 ? 1.0 : m_stopwatch.GetElapsed() / m_duration;
        if (!(position < 1.0))
            position = 1.0; // NaN included
        if (position < 0.0)
            position = 0.0;
        if (position == 1.0)
            m_animating = false;
        m_stepping = true;
        const Core::CLifeline::CWatch watch(this->GetLifeline());
        const bool goesOn = ApplyPosition(position);
        if (watch.IsGone())
            return;
        m_stepping = false;
        if (goesOn && position < 1.0)
            return;
        // A listener of the target began a new transition while it was written.
        if (position == 1.0 && m_animating)
            return;
        // A transition that reaches its end always ends here, also when the
        // target clamps the end value or holds it off by a rounding error.
        m_animating = false;
        PassDeferredEnd();
    }

    bool IsAnimating() const { return m_animating; }
    // True while a step writes the target: a change of the target seen then
    // comes from the link itself.
    bool IsStepping() const { return m_stepping; }
    bool IsEndCapturePending() const { return m_endCapturePending; }

protected:
    // Notes where the transition starts and ends; false when there is
    // nothing to travel (no ends, or the target is there already).
    virtual bool BeginTransition() = 0;
    // Writes the target at `position` (0 to 1) of the transition; false when
    // the target has arrived and the transition is over.
    virtual bool ApplyPosition(double position) = 0;

    void OnSourceBeginCapture() override
    {
        if (this->IsCaptureOpen())
        {
            // A new gesture during a held-back end: the target stays in the
            // gesture it is in, and the source's next end closes it.
            m_endCapturePending = false;
            return;
        }
        m_endCapturePending = false;
        if (!this->IsPaused() && this->IsEnabled() && this->GetTarget())
        {
            this->SetCaptureOpen(true);
            // Last: what the gesture sets off may end this.
            if (this->IsCaptureForwarding())
                this->GetTarget()->BeginCapture();
        }
    }

    void OnSourceEndCapture() override
    {
        if (!this->IsCaptureOpen())
            return;
        if (m_animating)
        {
            m_endCapturePending = true;
            return;
        }
        if (!this->IsPaused() && this->IsEnabled() && this->GetTarget())
        {
            this->SetCaptureOpen(false);
            if (this->IsCaptureForwarding())
                this->GetTarget()->EndCapture();
        }
    }

    // The base has already ended a gesture it passed to an outgoing target;
    // a held-back end is then void, and the transition stops where it is.
    void DetachTarget() override
    {
        m_animating = false;
        if (!this->IsCaptureOpen())
            m_endCapturePending = false;
    }

    // The same target given again keeps its gesture; with the transition
    // stopped, an end held back for it is due now.
    void AttachTarget() override { PassDeferredEnd(); }

private:
    void RegisterTimer()
    {
        if (m_timerProvider)
            m_timerProvider->AddTimer(System::SaturatedTimerPeriod(m_refreshTime > 0 ? m_refreshTime : 1),
                                      &m_timerCommand);
    }

    // The end held back is passed on whether or not forwarding is on, as the
    // base passes on an end when the link is disabled. Only a gesture the
    // link opened is closed: one the target was given by someone else since
    // is not the link's to end.
    void PassDeferredEnd()
    {
        if (!m_endCapturePending || !this->GetTarget())
            return;
        m_endCapturePending = false;
        if (!this->IsCaptureOpen())
            return;
        this->SetCaptureOpen(false);
        this->GetTarget()->EndCapture();
    }

    System::CPreciseCPUWatch m_stopwatch;
    bool m_animating = false;
    bool m_stepping = false;
    bool m_endCapturePending = false;
    System::ITimerProvider* m_timerProvider; // not owned
    double m_duration = kDefaultDuration;
    unsigned m_refreshTime = kDefaultRefreshTime;
    Core::TCommand<TCaptureObjectTimeLink> m_timerCommand{&TCaptureObjectTimeLink::Step, this};
};

} // namespace Orrin::DataModel
