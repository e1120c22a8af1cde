/*
 * Passes on a parameter's value and gesture changes at timer ticks, from a cached copy. Changes of
 * the source are held in m_pendingCapturing and m_valueChangePending until UpdateValue moves them
 * into the cache and raises the events. The writable proxy does not wait for a tick: its calls go
 * to the source at once, and it updates the cache and announces the result itself.
 */
#include "datamodel/objects/capture_param_timer_proxy.h"

namespace Orrin::DataModel::Objects {

namespace {

using CTimerProxyListener = Core::TCommandListener<Core::TCommand<CConstCaptureParamTimerProxy>>;

} // namespace

CConstCaptureParamTimerProxy::CConstCaptureParamTimerProxy(const IConstCaptureParam& source,
                                                           System::ITimerProvider* timerProvider)
    : m_capturing(false), m_pendingCapturing(false), m_value(source.GetValue()), m_source(&source),
      m_timerProvider(timerProvider)
{
    m_beginCaptureListener = new CTimerProxyListener(&CConstCaptureParamTimerProxy::OnSourceBeginCapture, this);
    source.GetBeginCaptureEvent().AddListener(m_beginCaptureListener);
    m_endCaptureListener = new CTimerProxyListener(&CConstCaptureParamTimerProxy::OnSourceEndCapture, this);
    source.GetEndCaptureEvent().AddListener(m_endCaptureListener);
    m_valueListener = new CTimerProxyListener(&CConstCaptureParamTimerProxy::OnSourceValueChanged, this);
    source.GetValueChangedEvent().AddListener(m_valueListener);

    RegisterTimer(kDefaultRefreshTime);

    const bool capturing = source.IsCapturing();
    // Both flags start equal, so a gesture already open raises no begin event at the first tick,
    // though its end will be announced.
    m_capturing.store(capturing);
    m_pendingCapturing.store(capturing);
}

CConstCaptureParamTimerProxy::~CConstCaptureParamTimerProxy()
{
    // The source is used here, so it must outlive the proxy.
    m_source->GetBeginCaptureEvent().RemoveListener(m_beginCaptureListener, true);
    m_source->GetEndCaptureEvent().RemoveListener(m_endCaptureListener, true);
    m_source->GetValueChangedEvent().RemoveListener(m_valueListener, true);
    if (m_timerProvider)
        m_timerProvider->RemoveTimer(m_timerCommand, true);
    else
        delete m_timerCommand;
}

void CConstCaptureParamTimerProxy::RegisterTimer(unsigned milliseconds)
{
    m_timerCommand = new CCommand(&CConstCaptureParamTimerProxy::OnTimer, this);
    // A period of 0 would tick as fast as the provider can loop.
    const unsigned period = milliseconds > 0 ? milliseconds : 1;
    if (m_timerProvider)
        m_timerProvider->AddTimer(System::SaturatedTimerPeriod(period), m_timerCommand);
    // Holds the corrected period, so a request for 0 is stored as 1.
    m_refreshTime = period;
}

void CConstCaptureParamTimerProxy::SetRefreshTime(unsigned milliseconds)
{
    if (m_timerProvider)
        m_timerProvider->RemoveTimer(m_timerCommand, true);
    else
        delete m_timerCommand;
    m_timerCommand = nullptr;
    RegisterTimer(milliseconds);
}

void CConstCaptureParamTimerProxy::OnTimer()
{
    // A skipped tick leaves the pending flags alone, so the changes are delivered by a later one.
    if (m_running.load(std::memory_order_acquire))
        UpdateValue();
}

void CConstCaptureParamTimerProxy::EnableUpdate(bool enabled)
{
    // Waits for an update running on another thread, so none is still announcing there once this
    // returns.
    System::CScopedLock lock(m_lock);
    m_updatesEnabled = enabled;
}

void CConstCaptureParamTimerProxy::UpdateValue()
{
    System::CScopedLock lock(m_lock);
    if (!m_updatesEnabled)
        return;

    const bool was = m_capturing.load(std::memory_order_relaxed);
    const bool now = m_pendingCapturing.load(std::memory_order_acquire);
    // Stored before the events, so that listeners see the new state. Begin is raised before the
    // value and end after it, which keeps the value change inside the gesture. A gesture that
    // begins and ends between two ticks raises neither event.
    m_capturing.store(now, std::memory_order_release);
    if (now && !was)
        m_beginCaptureEvent.Notify();

    const bool polling = m_polling.load(std::memory_order_acquire);
    // Cleared before the source is read: a change that lands after the read
    // is noted again for the next tick.
    if (m_valueChangePending.exchange(false, std::memory_order_acq_rel) || polling)
    {
        const double value = m_source->GetValue();
        const double previous = m_value.exchange(value, std::memory_order_acq_rel);
        // A value that goes from 3 to 5 and back to 3 between ticks is announced when it was noted
        // as a change, but not while polling, where only a difference from the cache counts.
        if (value < previous || value > previous || !polling)
            m_valueChangedEvent.Notify();
    }

    // Only a gesture the source ended: one that a listener ended through the
    // proxy during this tick has announced its end already, and one that a
    // listener began again is still going on.
    if (was && !now && !m_capturing.load(std::memory_order_acquire))
        m_endCaptureEvent.Notify();
}

CCaptureParamTimerProxy::CCaptureParamTimerProxy(ICaptureParam& source, System::ITimerProvider* timerProvider)
    : CConstCaptureParamTimerProxy(source, timerProvider), m_writableSource(&source)
{
}

void CCaptureParamTimerProxy::BeginCapture()
{
    // With the flag already up, the next tick does not announce this begin again. A repeated call
    // still reaches the source but raises no event here.
    const bool was = m_capturing.exchange(true, std::memory_order_acq_rel);
    m_writableSource->BeginCapture();
    if (!was)
        m_beginCaptureEvent.Notify();
}

void CCaptureParamTimerProxy::EndCapture()
{
    const bool was = m_capturing.exchange(false, std::memory_order_acq_rel);
    m_writableSource->EndCapture();
    if (was)
        m_endCaptureEvent.Notify();
}

void CCaptureParamTimerProxy::SetValue(double value)
{
    // The flag is cleared below so that the next tick does not repeat this write. An earlier
    // change still waiting would be lost with it, so it forces the event even if the stored value
    // equals the cache.
    const bool hadPending = m_valueChangePending.load(std::memory_order_acquire);
    m_writableSource->SetValue(value);
    m_valueChangePending.store(false, std::memory_order_release);
    // The cache takes what the source kept, so a value the source clamped
    // or refused (a NaN) is never shown.
    const double stored = m_writableSource->GetValue();
    const double previous = m_value.exchange(stored, std::memory_order_acq_rel);
    if (stored < previous || stored > previous || hadPending)
        m_valueChangedEvent.Notify();
}

void CCaptureParamTimerProxy::SetValueFromText(const char* text)
{
    m_writableSource->SetValueFromText(text);
    // Runs a tick by hand to bring the parsed value into the cache; while ticks or updates are
    // switched off, the cache keeps its old value.
    OnTimer();
}

} // namespace Orrin::DataModel::Objects
