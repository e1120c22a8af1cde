// The user-interface side of the last CC message: reads the message's fields
// directly, but fires its own events from a refresh timer (50 ms unless set
// otherwise), on the timer provider's thread. The source's listeners only
// raise a pending flag on the audio thread; each tick exchanges the flags and
// fires the received event, then the changed event, at most once each
// however many messages came in between. Learners, widgets and skin values
// bind to the proxy so that they are notified on the user-interface thread
// only. The source and the timer provider must outlive the proxy.
#pragma once

#include <atomic>

#include "audio/midi/midi_cc_message.h"
#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/refresh_time.h"
#include "core/system/timer_provider.h"

namespace Orrin::Audio::Plugin {

class CConstMIDICCMessageTimerProxy : public IConstMIDICCMessage, public Core::IRefreshTime
{
public:
    static constexpr unsigned kDefaultRefreshTime = 50;

    CConstMIDICCMessageTimerProxy(const IConstMIDICCMessage& source, System::ITimerProvider* timerProvider);
    ~CConstMIDICCMessageTimerProxy() override;
    CConstMIDICCMessageTimerProxy(const CConstMIDICCMessageTimerProxy&) = delete;
    CConstMIDICCMessageTimerProxy& operator=(const CConstMIDICCMessageTimerProxy&) = delete;

    int GetChannel() const override { return m_source.GetChannel(); }
    int GetNumber() const override { return m_source.GetNumber(); }
    int GetValue() const override { return m_source.GetValue(); }
    Core::IEventProvider& GetChangedEvent() const override { return m_changedEvent; }
    Core::IEventProvider& GetReceivedEvent() const override { return m_receivedEvent; }

    // Replaces the timer by one of the new period; 0 ticks every millisecond.
    void SetRefreshTime(unsigned milliseconds) override;
    unsigned GetRefreshTime() const override { return m_refreshTime; }

    // The tick (timer thread).
    virtual void OnTimer();

private:
    // Audio thread: one flag store each.
    void OnSourceReceived() { m_receivedPending.store(true, std::memory_order_release); }
    void OnSourceChanged() { m_changedPending.store(true, std::memory_order_release); }

    void RegisterTimer(unsigned milliseconds);

    mutable Core::CEventProvider m_changedEvent;
    mutable Core::CEventProvider m_receivedEvent;
    std::atomic<bool> m_receivedPending{false};
    std::atomic<bool> m_changedPending{false};
    const IConstMIDICCMessage& m_source;
    System::ITimerProvider* const m_timerProvider;
    Core::INotify* m_receivedListener = nullptr;
    Core::INotify* m_changedListener = nullptr;
    Core::ICommand* m_timerCommand = nullptr;
    unsigned m_refreshTime = kDefaultRefreshTime;
};

} // namespace Orrin::Audio::Plugin
