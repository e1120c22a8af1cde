// CTimerSerializer multiplexes many timer commands onto one timer of an
// underlying provider. Periods are raised to the next multiple of 10 ms (at
// least 10); the serializer ticks at the greatest common divisor of them, and
// on each tick every entry whose period has run out executes. It is
// registered with its provider exactly while it is enabled and has entries.
//
// Registering a command twice makes two entries. Commands may add and remove
// entries (their own included) while a tick runs. Used on the provider's
// thread; no lock. Owners disable it before destroying it: its destructor
// does not unregister.
#pragma once

#include <list>

#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/system/timer_provider.h"

namespace Orrin::System {

class CTimerSerializer : public Core::ICommand, public ITimerProvider, public Core::IEnable
{
public:
    // Does not register with the provider yet.
    CTimerSerializer(ITimerProvider* provider, bool enabled);
    ~CTimerSerializer() override;
    CTimerSerializer(const CTimerSerializer&) = delete;
    CTimerSerializer& operator=(const CTimerSerializer&) = delete;

    // The provider's tick.
    void Execute() override;
    void AddTimer(int periodMilliseconds, Core::ICommand* command) override;
    // Removes the first entry of the command; a null command is ignored.
    void RemoveTimer(Core::ICommand* command, bool deleteIt) override;

    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChanged; }

    void ResetCounters();
    // Moves the registration to another provider, keeping the enabled state.
    void SetTimerProvider(ITimerProvider* provider);

    // Milliseconds; -1 without entries.
    int GetTick() const { return m_tick; }
    // The period a requested one is raised to: the next multiple of 10 ms, at
    // least 10.
    static int RaisePeriod(int periodMilliseconds);

private:
    struct SEntry
    {
        Core::ICommand* command;
        int counter;
        int period;
    };
    using CEntries = std::list<SEntry>;

    void UpdateTick(int tick);

    CEntries m_entries;
    // The entry a running tick visits next; moved on when that entry goes.
    CEntries::iterator m_cursor;
    int m_tick = -1;
    ITimerProvider* m_provider;
    bool m_enabled = false;
    mutable Core::CEventProvider m_enabledChanged;
};

} // namespace Orrin::System
