// Selectors: a model value that stands for one object picked by index out of
// a list of values of the same kind, its targets. Reading the selector reads
// the selected target (value, text, gesture state); a writable selector hands
// writes and gestures on to it. A skin binds a control to the selector and a
// second control to its index, to switch one knob between several
// parameters.
//
// - The three events (value changed, begin and end capture) are always the
//   same objects and relay those of the selected target, so listeners stay
//   registered across changes of selection. A change of selection raises
//   exactly one value-changed event, plus begin- or end-capture when the
//   gesture state seen through the selector changes with it.
// - The info is the selector's own: a copy of the selected target's info,
//   refreshed whenever that info changes, sharing its metadata; the kind's
//   default info when nothing is selected.
// - Targets are not owned and may be null entries; a selected target must
//   stay alive while it is selected. A target may be put in its slot, or
//   taken out, while the choice stays. Disconnect lets go of all of them;
//   Unlink too, keeping the choice (and any made meanwhile) for when they
//   are linked again.
// - Requests out of range select nothing: above the range the index is
//   stored as the number of targets, below it as -1. Without a valid
//   selection reads give the info's default (a null text, not capturing) and
//   writes are dropped.
// No lock: a selector belongs to the thread of its model.
#pragma once

#include <utility>

#include "core/containers/dynamic_vector.h"
#include "core/events/event_provider_wrapper.h"
#include "core/events/notify.h"
#include "core/system/lifeline.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/wrappers/connect_command.h"

namespace Orrin::DataModel {

namespace SelectorDetail {

template <typename IConstValue>
struct TTraits;

template <typename T, typename IInfo>
struct TTraits<TIConstCaptureObject<T, IInfo>>
{
    using Value = T;
    using Info = IInfo;
};

} // namespace SelectorDetail

// IConstValue: the read-only interface implemented; CInfo: the info class
// kept; Element: the interface of the targets (read-only or writable).
template <typename IConstValue, typename CInfo, typename Element>
class TConstCaptureObjectSelector : public virtual IConstValue,
                                    public virtual Core::IDisconnect,
                                    public AppEngine::ILinkTarget
{
    using T = typename SelectorDetail::TTraits<IConstValue>::Value;
    using IInfo = typename SelectorDetail::TTraits<IConstValue>::Info;
    using Kind = CaptureDetail::TKind<T>;

public:
    using TargetInterface = Element;

    TConstCaptureObjectSelector() = default;
    TConstCaptureObjectSelector(const TConstCaptureObjectSelector&) = delete;
    TConstCaptureObjectSelector& operator=(const TConstCaptureObjectSelector&) = delete;

    // Leaves the selection first, with the events a deselection raises.
    ~TConstCaptureObjectSelector() override { SetSelectedIndex(-1); }

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    T GetValue() const override
    {
        if (Element* target = GetSelectedTarget())
            return target->GetValue();
        return Kind::DefaultOf(static_cast<const IInfo&>(m_info));
    }
    const IConstObjectInfo& GetObjectInfo() const override { return m_info; }
    const IInfo& GetInfo() const override { return m_info; }
    // The target's text (the caller frees it), null without a selection.
    char* GetValueAsText() const override
    {
        Element* target = GetSelectedTarget();
        return target ? target->GetValueAsText() : nullptr;
    }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override
    {
        Element* target = GetSelectedTarget();
        return target && target->IsCapturing();
    }

    // Appends a target (null allowed) and nothing else: no event, no copy of
    // its info, even when it lands at the stored index; it is relayed from the
    // next SetSelectedIndex that moves the index.
    virtual void AddTarget(Element* target) { m_targets.Add(target); }

    // Puts the target (null: none) in its slot, growing the list with empty
    // slots to reach it. The choice stays; a selected slot follows its new
    // target as a change of selection would.
    virtual void SetTarget(int slot, Element* target)
    {
        if (slot < 0)
            return;
        for (Element* none = nullptr; m_targets.GetCount() <= slot;)
            m_targets.Add(none);
        if (m_targets[slot] == target)
            return;
        if (slot != m_selectedIndex)
            m_targets[slot] = target;
        else
            Reselect([&] { m_targets[slot] = target; });
    }

    virtual void SetSelectedIndex(int index)
    {
        // Unlinked, a choice waits for the targets, in the range they had.
        if (m_unlinked)
        {
            m_keptIndex = index < 0 ? -1 : (index < m_unlinkedCount ? index : m_unlinkedCount);
            return;
        }
        const int count = m_targets.GetCount();
        int selected = index < count ? index : count;
        if (selected < 0)
            selected = -1;
        if (selected != m_selectedIndex)
            Reselect([&] { m_selectedIndex = selected; });
    }

    // The stored index: -1, a target's index, or the number of targets after
    // a request above the range; unlinked, the choice kept.
    virtual int GetSelectedIndex() const { return m_unlinked ? m_keptIndex : m_selectedIndex; }
    virtual bool IsTargetValid() const { return GetSelectedTarget() != nullptr; }

    // Lets go of every target without an event, once a gesture handed on
    // has ended where it began, as a link's does. The info keeps its last
    // copy, metadata included: the target's metadata, which the info only
    // shared, is replaced by a copy of its own, since the target may go away
    // next.
    void Disconnect() override
    {
        {
            const Core::CLifeline::CWatch watch(m_lifeline);
            LeaveSelectedTarget();
            if (watch.IsGone())
                return;
        }
        if (Element* target = GetSelectedTarget())
            target->GetObjectInfo().GetChangedEvent().RemoveListener(&m_infoListener);
        ReleaseRelays();
        m_targets.SetSize(0, true);
        m_selectedIndex = -1;
        m_unlinked = false;
        m_info.CopyObjectsFactory(m_info.GetObjectsFactory());
    }

    // Lets go as Disconnect does, keeping the choice; the targets come back
    // one by one, then Relinked chooses again.
    void Unlink() override
    {
        {
            const Core::CLifeline::CWatch watch(m_lifeline);
            LeaveSelectedTarget();
            if (watch.IsGone())
                return;
        }
        const int chosen = GetSelectedIndex();
        const int count = m_unlinked ? m_unlinkedCount : m_targets.GetCount();
        Disconnect();
        m_unlinked = true;
        m_keptIndex = chosen;
        m_unlinkedCount = count;
    }
    void Relinked() override
    {
        if (!m_unlinked)
            return;
        m_unlinked = false;
        SetSelectedIndex(m_keptIndex);
    }

    int GetTargetCount() const { return m_targets.GetCount(); }

protected:
    // The selection is about to change: what was handed to the target ends
    // there. What that sets off may end this.
    virtual void LeaveSelectedTarget() {}

    Element* GetSelectedTarget() const
    {
        if (m_selectedIndex < 0 || m_selectedIndex >= m_targets.GetCount())
            return nullptr;
        return m_targets[m_selectedIndex];
    }

private:
    void ReleaseRelays()
    {
        m_beginCaptureEvent.SetProvider(nullptr);
        m_endCaptureEvent.SetProvider(nullptr);
        m_valueChangedEvent.SetProvider(nullptr);
    }

    // Makes `change` to what is selected, then relays the new target with the
    // events of a change of selection. A listener may end this selector.
    template <typename Change>
    void Reselect(Change change)
    {
        {
            const Core::CLifeline::CWatch watch(m_lifeline);
            LeaveSelectedTarget();
            if (watch.IsGone())
                return;
        }
        if (Element* previous = GetSelectedTarget())
            previous->GetObjectInfo().GetChangedEvent().RemoveListener(&m_infoListener);
        const bool wasCapturing = IsCapturing();
        change();

        if (Element* target = GetSelectedTarget())
        {
            m_beginCaptureEvent.SetProvider(&target->GetBeginCaptureEvent());
            m_endCaptureEvent.SetProvider(&target->GetEndCaptureEvent());
            m_valueChangedEvent.SetProvider(&target->GetValueChangedEvent());
            target->GetObjectInfo().GetChangedEvent().AttachListener(&m_infoListener);
        }
        else
        {
            ReleaseRelays();
        }
        UpdateInfo();

        const Core::CLifeline::CWatch watch(m_lifeline);
        if (wasCapturing)
        {
            m_valueChangedEvent.Notify();
            if (!watch.IsGone() && !IsCapturing())
                m_endCaptureEvent.Notify();
        }
        else
        {
            if (IsCapturing())
                m_beginCaptureEvent.Notify();
            if (!watch.IsGone())
                m_valueChangedEvent.Notify();
        }
    }

    // Copies the selected target's info, sharing its metadata, or the kind's
    // default info without a selection.
    void UpdateInfo()
    {
        if (Element* target = GetSelectedTarget())
        {
            const IInfo& info = target->GetInfo();
            m_info.CopyFrom(info);
            m_info.AttachObjectsFactory(info.GetObjectsFactory(), false);
        }
        else
        {
            const CInfo defaults;
            m_info.CopyFrom(static_cast<const IInfo&>(defaults));
        }
    }

    mutable Core::CEventProviderWrapper m_valueChangedEvent;
    mutable Core::CEventProviderWrapper m_beginCaptureEvent;
    mutable Core::CEventProviderWrapper m_endCaptureEvent;
    CInfo m_info;
    Core::TCommandListener<Core::TCommand<TConstCaptureObjectSelector>> m_infoListener{
        &TConstCaptureObjectSelector::UpdateInfo, this};
    // Grows one entry at a time: targets are added once, when the model links.
    Core::TDynamicVector<Element*> m_targets;
    int m_selectedIndex = -1;
    // Between Unlink and Relinked: the choice to make again then, within the
    // number of targets there were.
    bool m_unlinked = false;
    int m_keptIndex = -1;
    int m_unlinkedCount = 0;
    Core::CLifeline m_lifeline;
};

// The writable form: over writable targets, to which it hands writes and
// gestures. It keeps no value of its own: the target applies its own equality
// test and events, which reach the selector's listeners through the relays.
// It keeps only whether it handed a gesture on, to end it where it began.
template <typename IValue, typename IConstValue, typename CInfo>
class TCaptureObjectSelector : public virtual IValue, public TConstCaptureObjectSelector<IConstValue, CInfo, IValue>
{
    using T = typename SelectorDetail::TTraits<IConstValue>::Value;

public:
    TCaptureObjectSelector() { this->GetEndCaptureEvent().AttachListener(&m_endListener); }
    ~TCaptureObjectSelector() override { this->GetEndCaptureEvent().RemoveListener(&m_endListener); }

    // Only a gesture this began is this one's to end: one the target was in
    // already, or that ended since, whoever ended it, is not.
    void BeginCapture() override
    {
        IValue* target = this->GetSelectedTarget();
        if (target == nullptr || target->IsCapturing())
            return;
        m_gestureHandedOn = true;
        target->BeginCapture();
    }
    void EndCapture() override
    {
        IValue* target = this->GetSelectedTarget();
        if (std::exchange(m_gestureHandedOn, false) && target != nullptr)
            target->EndCapture();
    }
    void SetValue(T value) override
    {
        if (IValue* target = this->GetSelectedTarget())
            target->SetValue(value);
    }
    void SetValueFromText(const char* text) override
    {
        if (IValue* target = this->GetSelectedTarget())
            target->SetValueFromText(text);
    }
protected:
    // A target that is no longer chosen is never left in a gesture it was
    // handed, which nobody would end.
    void LeaveSelectedTarget() override { EndCapture(); }

private:
    void OnTargetEnded() { m_gestureHandedOn = false; }

    bool m_gestureHandedOn = false;
    // The chosen target's gesture ends, relayed.
    Core::TCommandListener<Core::TCommand<TCaptureObjectSelector>> m_endListener{
        &TCaptureObjectSelector::OnTargetEnded, this};
};

// The selectors of the three value kinds. The read-only selectors over
// writable targets exist as the bases of the writable ones.
using CConstParamSelector = TConstCaptureObjectSelector<IConstCaptureParam, Objects::CParamInfo, IConstCaptureParam>;
using CParamSelector = TCaptureObjectSelector<ICaptureParam, IConstCaptureParam, Objects::CParamInfo>;
using CConstStringSelector =
    TConstCaptureObjectSelector<IConstCaptureString, Objects::CStringInfo, IConstCaptureString>;
using CStringSelector = TCaptureObjectSelector<ICaptureString, IConstCaptureString, Objects::CStringInfo>;
using CConstCustomPropertySelector =
    TConstCaptureObjectSelector<IConstCaptureCustomProperty, Objects::CCustomPropertyInfo, IConstCaptureCustomProperty>;
using CCustomPropertySelector =
    TCaptureObjectSelector<ICaptureCustomProperty, IConstCaptureCustomProperty, Objects::CCustomPropertyInfo>;

extern template class TConstCaptureObjectSelector<IConstCaptureParam, Objects::CParamInfo, IConstCaptureParam>;
extern template class TConstCaptureObjectSelector<IConstCaptureParam, Objects::CParamInfo, ICaptureParam>;
extern template class TCaptureObjectSelector<ICaptureParam, IConstCaptureParam, Objects::CParamInfo>;
extern template class TConstCaptureObjectSelector<IConstCaptureString, Objects::CStringInfo, IConstCaptureString>;
extern template class TConstCaptureObjectSelector<IConstCaptureString, Objects::CStringInfo, ICaptureString>;
extern template class TCaptureObjectSelector<ICaptureString, IConstCaptureString, Objects::CStringInfo>;
extern template class TConstCaptureObjectSelector<IConstCaptureCustomProperty, Objects::CCustomPropertyInfo,
                                                  IConstCaptureCustomProperty>;
extern template class TConstCaptureObjectSelector<IConstCaptureCustomProperty, Objects::CCustomPropertyInfo,
                                                  ICaptureCustomProperty>;
extern template class TCaptureObjectSelector<ICaptureCustomProperty, IConstCaptureCustomProperty,
                                             Objects::CCustomPropertyInfo>;

} // namespace Orrin::DataModel
