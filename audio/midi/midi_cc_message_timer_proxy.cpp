/*
 * Links two listeners on the source message to a repeating timer command: the listeners raise
 * flags, and OnTimer turns the flags into the proxy's own events. A new period replaces the
 * command but leaves the flags alone, so a pending message waits for the next tick.
 */
#include "audio/midi/midi_cc_message_timer_proxy.h"

namespace Orrin::Audio::Plugin {

namespace {

using CProxyListener = Core::TCommandListener<Core::TCommand<CConstMIDICCMessageTimerProxy>>;
using CProxyCommand = Core::TCommand<CConstMIDICCMessageTimerProxy>;

} // namespace

CConstMIDICCMessageTimerProxy::CConstMIDICCMessageTimerProxy(const IConstMIDICCMessage& source,
                                                             System::ITimerProvider* timerProvider)
    : m_source(source), m_timerProvider(timerProvider)
{
    m_receivedListener = new CProxyListener(&CConstMIDICCMessageTimerProxy::OnSourceReceived, this);
    source.GetReceivedEvent().AddListener(m_receivedListener);
    m_changedListener = new CProxyListener(&CConstMIDICCMessageTimerProxy::OnSourceChanged, this);
    source.GetChangedEvent().AddListener(m_changedListener);
    RegisterTimer(kDefaultRefreshTime);
}

CConstMIDICCMessageTimerProxy::~CConstMIDICCMessageTimerProxy()
{
    // Both listeners point at this proxy, so they must leave the source before its members are
    // destroyed.
    m_source.GetReceivedEvent().RemoveListener(m_receivedListener, true);
    m_source.GetChangedEvent().RemoveListener(m_changedListener, true);
    if (m_timerProvider)
        m_timerProvider->RemoveTimer(m_timerCommand, true);
    else
        delete m_timerCommand;
}

void CConstMIDICCMessageTimerProxy::RegisterTimer(unsigned milliseconds)
{
    m_timerCommand = new CProxyCommand(&CConstMIDICCMessageTimerProxy::OnTimer, this);
    // The adjusted period is also what gets stored: after SetRefreshTime(0), GetRefreshTime
    // returns 1.
    const unsigned period = milliseconds > 0 ? milliseconds : 1;
    if (m_timerProvider)
        m_timerProvider->AddTimer(static_cast<int>(period), m_timerCommand);
    m_refreshTime = period;
}

void CConstMIDICCMessageTimerProxy::SetRefreshTime(unsigned milliseconds)
{
    // Without a provider the command was never handed over, so it is deleted here.
    if (m_timerProvider)
        m_timerProvider->RemoveTimer(m_timerCommand, true);
    else
        delete m_timerCommand;
    m_timerCommand = nullptr;
    RegisterTimer(milliseconds);
}

void CConstMIDICCMessageTimerProxy::OnTimer()
{
    // Exchanged, not tested then cleared: a message that arrives during the
    // tick is either handed over now or at the next tick, never lost.
    if (m_receivedPending.exchange(false, std::memory_order_acq_rel))
        m_receivedEvent.Notify();
    // A message arriving between the two exchanges can have its changed event fired in this tick
    // and its received event in the next.
    if (m_changedPending.exchange(false, std::memory_order_acq_rel))
        m_changedEvent.Notify();
}

} // namespace Orrin::Audio::Plugin
