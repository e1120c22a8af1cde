// TMTCaptureObjectFactory: one output of the filter (a text, curve, surface or
// custom property) as a capture-object factory any thread may read. After a
// block the internals publish the filter's own value into it without a copy,
// under the output objects lock (the external lock); readers receive a new
// copy made under the same lock, so no reader ever holds the filter's value.
//
// Two events: the held value's fires while the lock is held, whenever the
// content changes; the factory's own fires after the lock is released, once
// per publication (NotifyIfDirty) and after every SetValue, changed or not.
// Listeners of the factory's event therefore run on the publishing thread.
#pragma once

#include "audio/plugin/capture_factory_kind.h"
#include "audio/plugin/mt_capture_object_factory_base.h"

namespace Orrin::Audio::Plugin {

template <typename IInfo, typename CInfo>
class TMTCaptureObjectFactory
    : public TMTCaptureObjectFactoryBase<typename TCaptureFactoryValue<IInfo>::Type, IInfo, CInfo>
{
public:
    using T = typename TCaptureFactoryValue<IInfo>::Type;
    using Kind = TCaptureFactoryKind<T>;
    using Copy = typename Kind::Copy;
    using CHeldValue = Core::TValueFactory<T, System::CMTEventProvider, typename Kind::Equals>;

    TMTCaptureObjectFactory() = default;
    // Only for a vector that carries its factories into a new array: takes
    // info, external lock and dirty flag, and a copy of the value (the held
    // value's event fires when it differs). Listeners and gesture stay.
    TMTCaptureObjectFactory& operator=(const TMTCaptureObjectFactory& other)
    {
        if (this == &other)
            return *this;
        this->AssignShared(other);
        if constexpr (Kind::kIsText)
            m_value.SetValue(other.m_value.GetHeldValue().GetValue());
        else if (const auto* held = other.m_value.GetHeldValue().Get())
            m_value.SetValue(*held);
        return *this;
    }

    Copy CreateValue() const override
    {
        DataModel::CaptureDetail::CLockScope scope(this->m_lock);
        return m_value.CreateValue();
    }

    // Texts: a copy, taken under the lock since a publisher may replace the
    // text meanwhile. Other kinds: the info's name, whatever the value.
    char* GetValueAsText() const override
    {
        if constexpr (Kind::kIsText) {
            DataModel::CaptureDetail::CLockScope scope(this->m_lock);
            return DataModel::CopyText(this->m_info, m_value.GetHeldValue().GetValue());
        } else {
            return DataModel::CaptureDetail::CObjectKind::ToText(this->m_info, nullptr);
        }
    }

    // Texts are stored as SetValue stores them; other kinds have no text form.
    void SetValueFromText(const char* text) override
    {
        if constexpr (Kind::kIsText)
            SetValue(text);
    }

    // Keeps a copy; the caller keeps `value`. Marks the factory dirty and
    // fires its event even when the value was equal.
    void SetValue(T value) override
    {
        {
            DataModel::CaptureDetail::CLockScope scope(this->m_lock);
            m_value.SetValue(value);
            this->m_dirty = true;
        }
        this->m_valueChangedEvent.Notify();
    }

    // The caller holds the external lock; may run on the audio thread.
    // Refers to the filter's own `value` (no copy, nothing allocated), which
    // must stay alive while it is held; frees a copy SetValue had made. The
    // factory's event waits for NotifyIfDirty.
    void PublishValue(T value)
    {
        m_value.GetHeldValue().SetValueNotOwned(value);
        this->m_dirty = true;
    }

    // Called without the external lock, after a publication: fires the
    // factory's event once if anything was published or set since last time.
    // The flag is cleared by one atomic exchange, not under the lock, since
    // the publishing thread may be the audio thread, which must not wait.
    void NotifyIfDirty()
    {
        if (this->m_dirty.exchange(false))
            this->m_valueChangedEvent.Notify();
    }

    // The held value's event: fires under the external lock on a real change.
    Core::IEventProvider& GetHeldValueChangedEvent() const { return m_value.GetValueChangedEvent(); }

private:
    CHeldValue m_value;
};


// The four kinds are built once, in the library.
extern template class TMTCaptureObjectFactory<DataModel::Objects::IConstStringInfo, DataModel::Objects::CStringInfo>;
extern template class TMTCaptureObjectFactory<DataModel::Objects::IConstCurveInfo, DataModel::Objects::CCurveInfo>;
extern template class TMTCaptureObjectFactory<DataModel::Objects::IConstSurfaceInfo, DataModel::Objects::CSurfaceInfo>;
extern template class TMTCaptureObjectFactory<DataModel::Objects::IConstCustomPropertyInfo,
                                              DataModel::Objects::CCustomPropertyInfo>;

} // namespace Orrin::Audio::Plugin
