// Timer proxies of strings, curves, surfaces and custom properties: the model
// value that stands for a capture-object factory written on another thread
// (the audio or the filter's script thread), so that skins and widgets see an
// ordinary captured object whose events fire on the model's timer thread.
//
// The factory's events fire on the writer's thread; the proxy's listeners
// there only store a flag each (atomics: no lock, no allocation). Each tick
// of the timer provider hands what was noted over to the proxy's own events:
// begin-capture, then value-changed, then end-capture, at most once each a
// tick. Several changes between two ticks give one value-changed event; a
// gesture begun and ended between two ticks gives no capture event at all.
//
// Reads are cached: the first GetValue after a delivered change asks the
// factory for a new copy (made under the factory's lock), later ones return
// that copy. The reference GetValue returns stays valid only until the next
// delivered change or write through the proxy.
//
// GetValue, the writes, the gestures and the ticks belong to the model's
// thread, the timer provider's; only the factory's listeners run elsewhere.
// The factory and the timer provider must outlive the proxy.
#pragma once

#include <atomic>
#include <type_traits>

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/system/critical_section.h"
#include "core/system/timer_provider.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/capture_object_factory.h"
#include "datamodel/objects/capture_object_proxy.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "math/function.h"

namespace Orrin::DataModel {

namespace TimerProxyDetail {

// The last copy fetched from the factory, owned: a new[] text (null is a
// value too) or a new object.
template <typename T>
class TCopyCache
{
public:
    using Copy = typename Core::TValueCopy<T>::Type;

    TCopyCache() = default;
    TCopyCache(const TCopyCache&) = delete;
    TCopyCache& operator=(const TCopyCache&) = delete;
    ~TCopyCache() { Clear(); }

    bool IsHeld() const { return m_held; }
    Copy Get() const { return m_copy; }

    // Takes the copy over without copying it again.
    void Adopt(Copy copy)
    {
        if (copy != m_copy)
            Destroy(m_copy);
        m_copy = copy;
        m_held = true;
    }

    void Clear()
    {
        Destroy(m_copy);
        m_copy = nullptr;
        m_held = false;
    }

private:
    static void Destroy(Copy copy)
    {
        if constexpr (std::is_same_v<Copy, char*>)
            delete[] copy;
        else
            delete copy;
    }

    Copy m_copy = nullptr;
    bool m_held = false;
};

} // namespace TimerProxyDetail

template <typename T, typename IInfo>
class TConstCaptureObjectTimerProxy : public virtual TIConstCaptureObjectTimerProxy<TIConstCaptureObject<T, IInfo>>
{
public:
    using ISource = TIConstCaptureObjectFactory<T, IInfo>;
    static constexpr unsigned kDefaultRefreshTime = 50;

    // Starts ticking at the default period at once.
    TConstCaptureObjectTimerProxy(const ISource& source, System::ITimerProvider* timerProvider)
        : m_source(&source), m_timerProvider(timerProvider)
    {
        m_beginCaptureListener = new CListener(&TConstCaptureObjectTimerProxy::OnSourceBeginCapture, this);
        source.GetBeginCaptureEvent().AddListener(m_beginCaptureListener);
        m_endCaptureListener = new CListener(&TConstCaptureObjectTimerProxy::OnSourceEndCapture, this);
        source.GetEndCaptureEvent().AddListener(m_endCaptureListener);
        m_valueListener = new CListener(&TConstCaptureObjectTimerProxy::OnSourceValueChanged, this);
        source.GetValueChangedEvent().AddListener(m_valueListener);

        RegisterTimer(kDefaultRefreshTime);

        const bool capturing = source.IsCapturing();
        m_capturing.store(capturing, std::memory_order_release);
        m_sourceCapturing.store(capturing, std::memory_order_release);
    }

    ~TConstCaptureObjectTimerProxy() override
    {
        m_source->GetBeginCaptureEvent().RemoveListener(m_beginCaptureListener, true);
        m_source->GetEndCaptureEvent().RemoveListener(m_endCaptureListener, true);
        m_source->GetValueChangedEvent().RemoveListener(m_valueListener, true);
        UnregisterTimer();
    }

    TConstCaptureObjectTimerProxy(const TConstCaptureObjectTimerProxy&) = delete;
    TConstCaptureObjectTimerProxy& operator=(const TConstCaptureObjectTimerProxy&) = delete;

    // The proxy's own event, never the factory's.
    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }

    // The cached copy; without one, a new copy from the factory, kept. A
    // curve, surface or property factory that hands out nothing reads as
    // its info's default, and is asked again next time.
    T GetValue() const override
    {
        if (!m_cache.IsHeld())
        {
            auto copy = m_source->CreateValue();
            if constexpr (std::is_reference_v<T>)
            {
                if (!copy)
                    return CaptureDetail::TKind<T>::DefaultOf(m_source->GetInfo());
            }
            m_cache.Adopt(copy);
        }
        if constexpr (std::is_reference_v<T>)
            return *m_cache.Get();
        else
            return m_cache.Get();
    }

    const IInfo& GetInfo() const override { return m_source->GetInfo(); }
    const IConstObjectInfo& GetObjectInfo() const override { return m_source->GetObjectInfo(); }
    // The factory's text of its current value, which may be newer than the
    // value delivered so far.
    char* GetValueAsText() const override { return m_source->GetValueAsText(); }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return m_capturing.load(std::memory_order_acquire); }

    // Re-registers the timer; a period of 0 ticks every millisecond.
    void SetRefreshTime(unsigned milliseconds) override
    {
        UnregisterTimer();
        RegisterTimer(milliseconds);
    }
    unsigned GetRefreshTime() const override { return m_refreshTime; }

    // Delivers a noted change: the cache is dropped and value-changed fires.
    void UpdateValue() override
    {
        System::CScopedLock lock(m_lock);
        if (!m_updatesEnabled)
            return;
        // Consumed before anything is read, so a change that lands meanwhile
        // is noted again for the next tick.
        if (!m_dirty.exchange(false, std::memory_order_acq_rel))
            return;
        m_cache.Clear();
        m_valueChangedEvent.Notify();
    }

    // While disabled, ticks still move the capture state but keep the cache
    // and the noted change.
    void EnableUpdate(bool enabled) override
    {
        System::CScopedLock lock(m_lock);
        m_updatesEnabled = enabled;
    }

    // The timer's tick.
    virtual void Refresh()
    {
        if (!m_active.load(std::memory_order_acquire))
            return;
        const bool previous = m_capturing.load(std::memory_order_acquire);
        const bool current = m_sourceCapturing.load(std::memory_order_acquire);
        m_capturing.store(current, std::memory_order_release);
        if (current && !previous)
            m_beginCaptureEvent.Notify();
        UpdateValue();
        // Not when a listener of this tick began a gesture again through a
        // writable proxy: that gesture is still open.
        if (current != previous && !m_capturing.load(std::memory_order_acquire))
            m_endCaptureEvent.Notify();
    }

    // While paused ticks do nothing; what the factory announced stays noted
    // and is delivered at the first tick after resuming.
    bool IsPaused() const { return !m_active.load(std::memory_order_acquire); }
    void SetPaused(bool paused) { m_active.store(!paused, std::memory_order_release); }

protected:
    // Drops the cached copy for one the factory has just made.
    void AdoptFreshCopy()
    {
        auto copy = m_source->CreateValue();
        if constexpr (std::is_reference_v<T>)
        {
            if (!copy)
            {
                m_cache.Clear();
                return;
            }
        }
        m_cache.Adopt(copy);
    }

    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    // Written on the factory's thread, consumed on the timer's.
    std::atomic<bool> m_dirty{false};
    // The state the proxy shows, and the factory's as its events last said.
    std::atomic<bool> m_capturing{false};
    std::atomic<bool> m_sourceCapturing{false};

private:
    using CListener = Core::TCommandListener<Core::TCommand<TConstCaptureObjectTimerProxy>>;
    using CRefreshCommand = Core::TCommand<TConstCaptureObjectTimerProxy>;

    // Factory's thread: one flag store each.
    void OnSourceBeginCapture() { m_sourceCapturing.store(true, std::memory_order_release); }
    void OnSourceEndCapture() { m_sourceCapturing.store(false, std::memory_order_release); }
    void OnSourceValueChanged() { m_dirty.store(true, std::memory_order_release); }

    void RegisterTimer(unsigned milliseconds)
    {
        // A period of 0 would tick as fast as the provider can loop.
        const unsigned period = milliseconds > 0 ? milliseconds : 1;
        m_refreshCommand = new CRefreshCommand(&TConstCaptureObjectTimerProxy::Refresh, this);
        if (m_timerProvider)
            m_timerProvider->AddTimer(static_cast<int>(period), m_refreshCommand);
        m_refreshTime = period;
    }

    void UnregisterTimer()
    {
        if (m_timerProvider)
            m_timerProvider->RemoveTimer(m_refreshCommand, true);
        else
            delete m_refreshCommand;
        m_refreshCommand = nullptr;
    }

    mutable TimerProxyDetail::TCopyCache<T> m_cache;
    const ISource* const m_source;
    System::ITimerProvider* const m_timerProvider;
    Core::ICommand* m_refreshCommand = nullptr;
    Core::INotify* m_valueListener = nullptr;
    Core::INotify* m_beginCaptureListener = nullptr;
    Core::INotify* m_endCaptureListener = nullptr;
    std::atomic<bool> m_active{true};
    unsigned m_refreshTime = kDefaultRefreshTime;
    // Recursive: a listener that UpdateValue notifies may call back in.
    System::CCriticalSection m_lock;
    bool m_updatesEnabled = true; // guarded by m_lock
};

template <typename T, typename IInfo>
class TCaptureObjectTimerProxy
    : public virtual TICaptureObjectTimerProxy<TIConstCaptureObject<T, IInfo>, TICaptureObject<T, IInfo>>,
      public TConstCaptureObjectTimerProxy<T, IInfo>
{
    using Base = TConstCaptureObjectTimerProxy<T, IInfo>;

public:
    using IWritableSource = TICaptureObjectFactory<T, IInfo>;

    TCaptureObjectTimerProxy(IWritableSource& source, System::ITimerProvider* timerProvider)
        : Base(source, timerProvider), m_writableSource(&source)
    {
    }

    // Gestures reach the factory at once and fire the proxy's events there,
    // only on a change of the state the proxy shows.
    void BeginCapture() override
    {
        const bool was = this->m_capturing.exchange(true, std::memory_order_acq_rel);
        m_writableSource->BeginCapture();
        if (!was)
            this->m_beginCaptureEvent.Notify();
    }

    void EndCapture() override
    {
        const bool was = this->m_capturing.exchange(false, std::memory_order_acq_rel);
        m_writableSource->EndCapture();
        if (was)
            this->m_endCaptureEvent.Notify();
    }

    // The factory copies the value; the proxy then fetches the factory's new
    // copy and fires value-changed before returning, so the next tick has
    // nothing left to deliver for this write.
    void SetValue(T value) override
    {
        m_writableSource->SetValue(value);
        DeliverWrite();
    }

    void SetValueFromText(const char* text) override
    {
        m_writableSource->SetValueFromText(text);
        DeliverWrite();
    }

private:
    void DeliverWrite()
    {
        // Cleared before the copy is fetched: a change another thread makes
        // in between is noted again, never lost.
        this->m_dirty.store(false, std::memory_order_release);
        this->AdoptFreshCopy();
        this->m_valueChangedEvent.Notify();
    }

    IWritableSource* const m_writableSource;
};

} // namespace Orrin::DataModel

namespace Orrin::DataModel {

// The four kinds of values a filter publishes beside its parameters.
extern template class TConstCaptureObjectTimerProxy<const char*, Objects::IConstStringInfo>;
extern template class TConstCaptureObjectTimerProxy<const Math::IFunction&, Objects::IConstCurveInfo>;
extern template class TConstCaptureObjectTimerProxy<const Math::IBinaryFunction&, Objects::IConstSurfaceInfo>;
extern template class TConstCaptureObjectTimerProxy<const Objects::IDynamicPropertyValue&,
                                                    Objects::IConstCustomPropertyInfo>;
extern template class TCaptureObjectTimerProxy<const char*, Objects::IConstStringInfo>;
extern template class TCaptureObjectTimerProxy<const Math::IFunction&, Objects::IConstCurveInfo>;
extern template class TCaptureObjectTimerProxy<const Math::IBinaryFunction&, Objects::IConstSurfaceInfo>;
extern template class TCaptureObjectTimerProxy<const Objects::IDynamicPropertyValue&,
                                               Objects::IConstCustomPropertyInfo>;

} // namespace Orrin::DataModel
