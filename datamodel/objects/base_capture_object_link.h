// The base of every single-object link: one captured object (the source)
// drives another (the target). While the link is enabled and not paused, a
// value change of the source makes the link write the target (Update, left to
// the derived class) and an edit gesture on the source is repeated on the
// target.
//
// A link owns neither end: both must outlive it or be detached first
// (Disconnect, SetSource(nullptr), SetTarget(nullptr)). It starts disabled, so
// ends can be connected in any order before anything is written. Modify-only
// mode writes only on value changes of the source: enabling, resuming, a new
// target and settings changes then leave the target alone.
//
// Links keep no flag of their own against feedback: a captured object raises
// its value-changed event only on a real change, and an event provider never
// re-enters a listener it is still notifying, so two links driving each other
// stop after one exchange.
//
// What a write or a gesture sets off may end the link (a script removing the
// item it belongs to): each step that writes watches its lifeline.
//
// No locks: the link runs on the thread that raises its source's events.
#pragma once

#include <utility>

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/system/lifeline.h"
#include "datamodel/objects/disconnect_and_pause.h"

namespace Orrin::DataModel {

// ISource is a TIConstCaptureObject type, ITarget a TICaptureObject type; the
// two may differ in value type and info.
template <typename ISource, typename ITarget>
class TBaseCaptureObjectLink : public virtual Core::IEnable, public virtual IDisconnectAndPause
{
public:
    using Source = ISource;
    using Target = ITarget;

    // Either end may be null. Nothing is written: the link starts disabled.
    // Runs the base hooks only; a derived class that needs its own attach
    // steps for the given ends does them in its constructor.
    TBaseCaptureObjectLink(ISource* source, ITarget* target)
    {
        SetSource(source);
        DetachTarget();
        m_target = target;
        AttachTarget();
        if (!m_modifyOnly && m_target)
            OnSourceValueChanged();
    }

    TBaseCaptureObjectLink(const TBaseCaptureObjectLink&) = delete;
    TBaseCaptureObjectLink& operator=(const TBaseCaptureObjectLink&) = delete;

    ~TBaseCaptureObjectLink() override
    {
        EndForwardedCapture();
        DetachTarget();
        m_target = nullptr;
        AttachTarget();
        SetSource(nullptr);
        m_enabled = false;
    }

    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledEvent; }

    // Enabling with a source opens a gesture on the target when the source is
    // in one and brings the target up to date (not in modify-only mode).
    // Disabling ends a gesture the link passed on, whether or not forwarding
    // is still on. The event is raised on a real change only.
    void SetEnabled(bool enabled) override
    {
        if (enabled == m_enabled)
            return;
        const Core::CLifeline::CWatch watch(m_lifeline);
        if (m_source && enabled)
            RunEnablingSteps();
        else if (m_source && !enabled)
            RunDisablingSteps();
        if (watch.IsGone())
            return;
        m_enabled = enabled;
        m_enabledEvent.Notify();
    }

    // Pausing neither ends a forwarded gesture nor writes anything; the
    // listeners stay registered and do nothing. Resuming an enabled link
    // re-synchronises it as disabling and enabling would, without the
    // enabled event.
    void Pause(bool paused) override
    {
        if (paused == m_paused)
            return;
        m_paused = paused;
        if (paused || !m_enabled || !m_source)
            return;
        const Core::CLifeline::CWatch watch(m_lifeline);
        RunDisablingSteps();
        if (!watch.IsGone())
            RunEnablingSteps();
    }

    void Disconnect() override
    {
        const Core::CLifeline::CWatch watch(m_lifeline);
        EndForwardedCapture();
        if (watch.IsGone())
            return;
        DetachTarget();
        m_target = nullptr;
        AttachTarget();
        SetSource(nullptr);
    }

    // Writes the target now, whether or not the link is enabled or paused.
    virtual void Update() = 0;

    // Moves the three listeners to the new source; an enabled link is disabled
    // and enabled again around the change (two enabled events).
    void SetSource(ISource* source)
    {
        const bool wasEnabled = m_enabled;
        const Core::CLifeline::CWatch watch(m_lifeline);
        SetEnabled(false);
        if (watch.IsGone())
            return;
        if (m_source)
        {
            m_source->GetValueChangedEvent().RemoveListener(&m_valueChangedListener);
            m_source->GetBeginCaptureEvent().RemoveListener(&m_beginCaptureListener);
            m_source->GetEndCaptureEvent().RemoveListener(&m_endCaptureListener);
        }
        OnSourceDetached();
        m_source = source;
        if (m_source)
        {
            m_source->GetValueChangedEvent().AttachListener(&m_valueChangedListener);
            m_source->GetBeginCaptureEvent().AttachListener(&m_beginCaptureListener);
            m_source->GetEndCaptureEvent().AttachListener(&m_endCaptureListener);
        }
        OnSourceAttached();
        SetEnabled(wasEnabled);
    }

    // A gesture passed on to the outgoing target is ended there first, so a
    // target that is let go is never left in a gesture nobody will close.
    // Unless in modify-only mode, the new target is then brought up to date
    // (when the link is enabled and not paused).
    void SetTarget(ITarget* target)
    {
        const Core::CLifeline::CWatch watch(m_lifeline);
        if (target != m_target)
            EndForwardedCapture();
        if (watch.IsGone())
            return;
        DetachTarget();
        m_target = target;
        // May pass on an end held back for it.
        AttachTarget();
        // A target given by what the link's own write set off (its item
        // rebuilt by a trigger on the old target) is not written: each such
        // write rebuilt the item again, until a budget ran out. A multi link
        // leaves such targets alone in the same way.
        if (!watch.IsGone() && !m_modifyOnly && m_target && !m_writing)
            OnSourceValueChanged();
    }

    ISource* GetSource() const { return m_source; }
    ITarget* GetTarget() const { return m_target; }
    bool IsPaused() const { return m_paused; }

    // Set by the owner right after construction.
    void SetModifyOnly(bool modifyOnly) { m_modifyOnly = modifyOnly; }
    bool IsModifyOnly() const { return m_modifyOnly; }
    void SetCaptureForwarding(bool forward) { m_captureForwarding = forward; }
    bool IsCaptureForwarding() const { return m_captureForwarding; }

protected:
    // Hooks that do nothing here.
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnSourceDetached() {}
    virtual void OnSourceAttached() {}
    virtual void DetachTarget() {}
    virtual void AttachTarget() {}

    virtual void OnSourceBeginCapture()
    {
        if (m_paused || !m_enabled || !m_target)
            return;
        m_captureOpen = true;
        if (m_captureForwarding)
            m_target->BeginCapture();
    }

    virtual void OnSourceValueChanged()
    {
        if (m_paused || !m_enabled)
            return;
        const bool outer = std::exchange(m_writing, true);
        const Core::CLifeline::CWatch watch(m_lifeline);
        Update();
        if (!watch.IsGone())
            m_writing = outer;
    }

    virtual void OnSourceEndCapture()
    {
        if (m_paused || !m_enabled || !m_target)
            return;
        m_captureOpen = false;
        if (m_captureForwarding)
            m_target->EndCapture();
    }

    bool IsCaptureOpen() const { return m_captureOpen; }
    // Watched across a step that may end the link.
    Core::CLifeline& GetLifeline() { return m_lifeline; }
    // For links that hold a source's end of gesture back (time links).
    void SetCaptureOpen(bool open) { m_captureOpen = open; }

private:
    void RunEnablingSteps()
    {
        m_enabled = true;
        const Core::CLifeline::CWatch watch(m_lifeline);
        if (m_source->IsCapturing())
            OnSourceBeginCapture();
        if (watch.IsGone())
            return;
        OnEnabled();
        if (!watch.IsGone() && !m_modifyOnly && m_source != nullptr)
            OnSourceValueChanged();
    }

    void RunDisablingSteps()
    {
        m_enabled = false;
        const Core::CLifeline::CWatch watch(m_lifeline);
        EndForwardedCapture();
        if (!watch.IsGone())
            OnDisabled();
    }

    void EndForwardedCapture()
    {
        if (!m_captureOpen)
            return;
        m_captureOpen = false;
        if (m_target)
            m_target->EndCapture();
    }

    using CListener = Core::TCommandListener<Core::TCommand<TBaseCaptureObjectLink>>;

    ISource* m_source = nullptr; // not owned
    ITarget* m_target = nullptr; // not owned
    bool m_modifyOnly = false;
    bool m_captureOpen = false;
    // A write of this link's is under way.
    bool m_writing = false;
    // Bound to virtual functions: registering them allocates nothing and a
    // derived override is the one called.
    CListener m_valueChangedListener{&TBaseCaptureObjectLink::OnSourceValueChanged, this};
    CListener m_beginCaptureListener{&TBaseCaptureObjectLink::OnSourceBeginCapture, this};
    CListener m_endCaptureListener{&TBaseCaptureObjectLink::OnSourceEndCapture, this};
    bool m_enabled = false;
    bool m_paused = false;
    bool m_captureForwarding = true;
    mutable Core::CEventProvider m_enabledEvent;
    Core::CLifeline m_lifeline;
};

} // namespace Orrin::DataModel
