// The base of the links that drive a list of targets from a list of sources:
// the sources' values are combined into one (Update, left to the derived
// class) and written into the targets. The same object may be a source and a
// target at once.
//
// Neither list owns its objects; they must outlive the link or be dropped
// first (Disconnect, DisconnectAll). Objects can only be added, or all
// removed. Null sources and targets are ignored.
//
// Edit gestures on a source begin or end one on every other target that is
// not already in that state. Disabling leaves gestures opened on the targets
// open, on purpose: the end listeners do nothing while the link is disabled.
//
// The updating, beginning and ending flags stop the events of targets that
// are also sources from starting a nested update or gesture. No locks: the
// link runs on the thread that raises its sources' events.
#pragma once

#include <algorithm>
#include <cstdint>

#include <list>
#include <vector>

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/system/lifeline.h"
#include "datamodel/objects/disconnect_and_pause.h"

namespace Orrin::DataModel {

// ISource is a TIConstCaptureObject type, ITarget the TICaptureObject type of
// the same value and info.
template <typename ISource, typename ITarget>
class TMultipleCaptureObjectLink : public virtual Core::IEnable, public virtual IDisconnectAndPause
{
    using CSourceCommand = Core::TArgCommand<TMultipleCaptureObjectLink, ISource*>;
    // Carries its source, so the link knows which source spoke.
    using CSourceListener = Core::TCommandListener<Core::TArgCommandWrapper<CSourceCommand>>;

public:
    using Source = ISource;
    using Target = ITarget;

    // A source and its three listeners, made by AddSource and deleted by
    // DisconnectAll.
    struct CItem
    {
        ISource* source;
        Core::INotify* beginCaptureListener;
        Core::INotify* endCaptureListener;
        Core::INotify* valueChangedListener;
    };

    // Disabled, with both lists empty.
    TMultipleCaptureObjectLink() = default;
    TMultipleCaptureObjectLink(const TMultipleCaptureObjectLink&) = delete;
    TMultipleCaptureObjectLink& operator=(const TMultipleCaptureObjectLink&) = delete;

    ~TMultipleCaptureObjectLink() override
    {
        EndBegunCaptures();
        SetEnabled(false);
        DisconnectAll();
        m_targets.clear();
        ++m_targetsChanged;
    }

    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledEvent; }

    // Enabling opens a gesture on every target not in one when a source is
    // in one (not while paused) and writes the targets (unless in
    // modify-only mode or paused). Disabling does nothing else.
    void SetEnabled(bool enabled) override
    {
        const bool wasEnabled = m_enabled;
        // What a gesture or a write sets off may end the link.
        const Core::CLifeline::CWatch watch(m_lifeline);
        if (enabled && !wasEnabled)
        {
            m_enabled = true;
            if (!m_paused && IsAnySourceCapturing() && m_captureForwarding && !m_beginning)
            {
                m_beginning = true;
                ForEachTarget([this](ITarget* target) {
                    if (!target->IsCapturing())
                        Begin(target);
                });
                if (watch.IsGone())
                    return;
                m_beginning = false;
            }
            if (!m_modifyOnly && !m_paused && m_enabled && !m_updating)
                GuardedUpdate(nullptr);
            if (watch.IsGone())
                return;
        }
        m_enabled = enabled;
        if (enabled != wasEnabled)
            m_enabledEvent.Notify();
    }

    // Resuming an enabled link disables and enables it again (two enabled
    // events and a full update).
    void Pause(bool paused) override
    {
        if (paused == m_paused)
            return;
        m_paused = paused;
        if (!paused && m_enabled)
        {
            const Core::CLifeline::CWatch watch(m_lifeline);
            SetEnabled(false);
            if (!watch.IsGone())
                SetEnabled(true);
        }
    }

    // A target let go is never left in a gesture the link began on it.
    void Disconnect() override
    {
        const Core::CLifeline::CWatch watch(m_lifeline);
        EndBegunCaptures();
        if (watch.IsGone())
            return;
        m_targets.clear();
        ++m_targetsChanged;
        DisconnectAll();
    }

    // Writes the targets now; `excluded` is the source that changed, or null
    // for a full update.
    virtual void Update(ISource* excluded) = 0;

    void AddSource(ISource* source)
    {
        if (!source)
            return;
        CItem item{source, MakeListener(&TMultipleCaptureObjectLink::OnSourceBeginCapture, source),
                   MakeListener(&TMultipleCaptureObjectLink::OnSourceEndCapture, source),
                   MakeListener(&TMultipleCaptureObjectLink::OnSourceValueChanged, source)};
        source->GetBeginCaptureEvent().AddListener(item.beginCaptureListener);
        source->GetEndCaptureEvent().AddListener(item.endCaptureListener);
        source->GetValueChangedEvent().AddListener(item.valueChangedListener);
        m_sources.push_back(item);
        OnSourceAdded();
        if (m_enabled && !m_modifyOnly && !m_paused && !m_updating)
            GuardedUpdate(source);
    }

    void AddTarget(ITarget* target)
    {
        if (!target)
            return;
        m_targets.push_back(target);
        if (m_enabled && !m_modifyOnly && !m_paused && !m_updating)
            GuardedUpdate(nullptr);
    }

    // Removes and deletes every source's listeners and empties the sources.
    void DisconnectAll()
    {
        for (CItem& item : m_sources)
        {
            item.source->GetBeginCaptureEvent().RemoveListener(item.beginCaptureListener, true);
            item.source->GetEndCaptureEvent().RemoveListener(item.endCaptureListener, true);
            item.source->GetValueChangedEvent().RemoveListener(item.valueChangedListener, true);
        }
        m_sources.clear();
        OnSourcesCleared();
    }

    const std::list<CItem>& GetSources() const { return m_sources; }
    const std::list<ITarget*>& GetTargets() const { return m_targets; }
    // Calls `call` on each target until the targets change: a target's
    // listener may cut the link (its collection item going), which empties
    // the list under the walk.
    template <typename Call>
    void ForEachTarget(Call call)
    {
        const uint64_t changed = m_targetsChanged;
        const Core::CLifeline::CWatch watch(m_lifeline);
        for (auto it = m_targets.begin(); it != m_targets.end();)
        {
            ITarget* target = *it++;
            call(target);
            if (watch.IsGone() || m_targetsChanged != changed)
                return;
        }
    }
    bool IsPaused() const { return m_paused; }

    // Set by the owner right after construction.
    void SetModifyOnly(bool modifyOnly) { m_modifyOnly = modifyOnly; }
    bool IsModifyOnly() const { return m_modifyOnly; }
    void SetCaptureForwarding(bool forward) { m_captureForwarding = forward; }
    bool IsCaptureForwarding() const { return m_captureForwarding; }

protected:
    // Watched across a step that may end the link.
    Core::CLifeline& GetLifeline() { return m_lifeline; }
    // Hooks that do nothing here.
    virtual void OnSourceAdded() {}
    virtual void OnSourcesCleared() {}

    // Whether `target` is the object `source` (seen through its other
    // interface).
    static bool IsSame(const ITarget* target, const ISource* source)
    {
        return source && static_cast<const ISource*>(target) == source;
    }

    bool IsSource(const ITarget* target) const
    {
        for (const CItem& item : m_sources)
            if (IsSame(target, item.source))
                return true;
        return false;
    }

    // Update with the events of the targets it writes kept out. The
    // configuration setters use it too, whether or not the link is enabled or
    // paused: a target that is also a source would otherwise start a nested
    // update in the middle of the writes (for curves, one that empties the
    // shared operation before the remaining targets are written).
    void GuardedUpdate(ISource* excluded)
    {
        const bool wasUpdating = m_updating;
        m_updating = true;
        // What a write sets off may end the link.
        const Core::CLifeline::CWatch watch(m_lifeline);
        Update(excluded);
        if (!watch.IsGone())
            m_updating = wasUpdating;
    }

private:
    void Begin(ITarget* target)
    {
        m_begun.push_back(target);
        target->BeginCapture();
    }

    // Ends the gestures the link began on targets it still has.
    void EndBegunCaptures()
    {
        const std::vector<ITarget*> begun = std::move(m_begun);
        m_begun.clear();
        const Core::CLifeline::CWatch watch(m_lifeline);
        for (ITarget* target : begun)
        {
            if (std::find(m_targets.begin(), m_targets.end(), target) != m_targets.end() && target->IsCapturing())
                target->EndCapture();
            if (watch.IsGone())
                return;
        }
    }

    Core::INotify* MakeListener(void (TMultipleCaptureObjectLink::*handler)(ISource*), ISource* source)
    {
        return new CSourceListener(CSourceCommand(handler, this), source);
    }

    bool IsAnySourceCapturing() const
    {
        for (const CItem& item : m_sources)
            if (item.source->IsCapturing())
                return true;
        return false;
    }

    void OnSourceValueChanged(ISource* source)
    {
        if (m_paused || !m_enabled || m_updating)
            return;
        GuardedUpdate(source);
    }

    void OnSourceBeginCapture(ISource* source)
    {
        if (m_paused || !m_enabled || !m_captureForwarding || m_beginning)
            return;
        m_beginning = true;
        const Core::CLifeline::CWatch watch(m_lifeline);
        ForEachTarget([this, source](ITarget* target) {
            if (!IsSame(target, source) && !target->IsCapturing())
                Begin(target);
        });
        if (!watch.IsGone())
            m_beginning = false;
    }

    void OnSourceEndCapture(ISource* source)
    {
        if (m_paused || !m_enabled || !m_captureForwarding || m_ending)
            return;
        m_ending = true;
        const Core::CLifeline::CWatch watch(m_lifeline);
        ForEachTarget([this, source](ITarget* target) {
            if (!IsSame(target, source) && target->IsCapturing())
            {
                m_begun.erase(std::remove(m_begun.begin(), m_begun.end(), target), m_begun.end());
                target->EndCapture();
            }
        });
        if (!watch.IsGone())
            m_ending = false;
    }

    std::list<CItem> m_sources;
    std::list<ITarget*> m_targets; // not owned
    // The targets the link began a gesture on, until it ends it.
    std::vector<ITarget*> m_begun;
    // Counts the times the targets were let go, for walks under way.
    uint64_t m_targetsChanged = 0;
    bool m_enabled = false;
    bool m_paused = false;
    bool m_modifyOnly = false;
    bool m_updating = false;
    bool m_beginning = false;
    bool m_ending = false;
    mutable Core::CEventProvider m_enabledEvent;
    Core::CLifeline m_lifeline;
    bool m_captureForwarding = true;
};

} // namespace Orrin::DataModel
