// Timer proxies of parameters: a parameter that stands between a source
// parameter whose value changes on another thread (the audio thread, as a
// rule) or faster than a screen follows, and everything that shows it.
//
// The proxy listens to the source's value-changed, begin-capture and
// end-capture events, which may fire on any thread; its listeners only store
// one flag each (no lock, no allocation). On each tick of the timer provider
// it hands what was noted over to its own events, which therefore fire on the
// timer's thread, at most once a tick per kind and, within a tick, in the
// order begin-capture, value-changed, end-capture. A gesture begun and ended
// between two ticks shows nothing.
//
// With polling off, every change the source announced is re-emitted once,
// even when the value came back to the cached one; with polling on, the
// source is read on every tick and only a real difference fires (an
// unannounced change is followed too, and a NaN never counts as a change).
//
// Reads of the cached value and capture state take no lock; the text and the
// info come from the source. Each tick reads the source's value without a
// lock: a source written on another thread must publish its value safely, as
// CMTCaptureParam does. The writable proxy passes writes and gestures
// straight to the source on the caller's thread and fires its own events
// there, so write through it on the timer's thread, where its events belong.
// The source and the timer provider must outlive the proxy.
#pragma once

#include <atomic>

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/system/critical_section.h"
#include "core/system/timer_provider.h"
#include "datamodel/objects/capture_object_proxy.h"
#include "datamodel/values/param_info.h"

namespace Orrin::DataModel::Objects {

class CConstCaptureParamTimerProxy : public virtual TIConstCaptureObjectTimerProxy<IConstCaptureParam>
{
public:
    static constexpr unsigned kDefaultRefreshTime = 50;

    // Starts ticking at the default period at once.
    CConstCaptureParamTimerProxy(const IConstCaptureParam& source, System::ITimerProvider* timerProvider);
    ~CConstCaptureParamTimerProxy() override;
    CConstCaptureParamTimerProxy(const CConstCaptureParamTimerProxy&) = delete;
    CConstCaptureParamTimerProxy& operator=(const CConstCaptureParamTimerProxy&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    // The value handed over by the last tick (or write through the proxy).
    double GetValue() const override { return m_value.load(std::memory_order_acquire); }
    // The source's info; the proxy has none of its own.
    const IConstObjectInfo& GetObjectInfo() const override { return m_source->GetObjectInfo(); }
    const IConstParamInfo& GetInfo() const override { return m_source->GetInfo(); }
    // The source's text, so it may already show a value newer than GetValue.
    char* GetValueAsText() const override { return m_source->GetValueAsText(); }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvent; }
    bool IsCapturing() const override { return m_capturing.load(std::memory_order_acquire); }

    // Re-registers the timer; a period of 0 ticks every millisecond.
    void SetRefreshTime(unsigned milliseconds) override;
    unsigned GetRefreshTime() const override { return m_refreshTime; }

    // Hands the noted changes over (timer thread).
    void UpdateValue() override;
    // While disabled, ticks hand nothing over; the changes stay noted.
    void EnableUpdate(bool enabled) override;

    // The timer's tick: UpdateValue unless paused.
    virtual void OnTimer();

    // Called by the creator once, right after construction.
    void SetPolling(bool polling) { m_polling.store(polling, std::memory_order_release); }
    // While paused the proxy keeps noting changes; the first tick after the
    // pause hands the last noted state over.
    void SetPaused(bool paused) { m_running.store(!paused, std::memory_order_release); }
    bool IsPaused() const { return !m_running.load(std::memory_order_acquire); }

protected:
    using CCommand = Core::TCommand<CConstCaptureParamTimerProxy>;

    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    // The state the proxy shows, and what the source's events last announced.
    std::atomic<bool> m_capturing;
    std::atomic<bool> m_pendingCapturing;
    std::atomic<bool> m_valueChangePending{false};
    std::atomic<double> m_value;

private:
    // Source's thread: one flag store each.
    void OnSourceBeginCapture() { m_pendingCapturing.store(true, std::memory_order_release); }
    void OnSourceEndCapture() { m_pendingCapturing.store(false, std::memory_order_release); }
    void OnSourceValueChanged() { m_valueChangePending.store(true, std::memory_order_release); }

    void RegisterTimer(unsigned milliseconds);

    const IConstCaptureParam* const m_source;
    System::ITimerProvider* const m_timerProvider;
    Core::INotify* m_valueListener = nullptr;
    Core::ICommand* m_timerCommand = nullptr;
    Core::INotify* m_beginCaptureListener = nullptr;
    Core::INotify* m_endCaptureListener = nullptr;
    std::atomic<bool> m_running{true};
    unsigned m_refreshTime = kDefaultRefreshTime;
    // Recursive: a listener fired by UpdateValue may call back into the proxy.
    System::CCriticalSection m_lock;
    bool m_updatesEnabled = true; // guarded by m_lock
    std::atomic<bool> m_polling{false};
};

class CCaptureParamTimerProxy : public virtual TICaptureObjectTimerProxy<IConstCaptureParam, ICaptureParam>,
                                public CConstCaptureParamTimerProxy
{
public:
    CCaptureParamTimerProxy(ICaptureParam& source, System::ITimerProvider* timerProvider);

    // Gestures and writes reach the source at once; the proxy's events fire
    // on the caller's thread. The source's announcement of a write made here
    // is absorbed, not re-emitted at the next tick.
    void BeginCapture() override;
    void EndCapture() override;
    // The cache then holds what the source kept (clamped, or unchanged for
    // a NaN). Value-changed fires when that differs from the cached value,
    // or when a change of the source was still to be handed over.
    void SetValue(double value) override;
    // The source parses the text; what it announced is handed over at once.
    void SetValueFromText(const char* text) override;

private:
    ICaptureParam* const m_writableSource;
};

} // namespace Orrin::DataModel::Objects
