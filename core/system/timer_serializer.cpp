/*
 * Shares one provider timer among a list of entries. AddTimer and RemoveTimer keep m_tick at the
 * greatest common divisor of the periods, and UpdateTick registers anew when it changes. Execute
 * adds m_tick to the entries' counters and runs the commands whose counter has reached their
 * period. It shares m_cursor with RemoveTimer, so that a command may remove entries during a tick.
 */
#include "core/system/timer_serializer.h"

#include <climits>
#include <numeric>

namespace Orrin::System {

namespace {

constexpr int kMinimumPeriod = 10;

} // namespace

int CTimerSerializer::RaisePeriod(int periodMilliseconds)
{
    // Computed wide: the periods just below INT_MAX would overflow when rounded
    // up; they stay at the largest multiple of 10 that fits.
    const long long period = periodMilliseconds < kMinimumPeriod ? kMinimumPeriod : periodMilliseconds;
    // Rounds up in whole tens: 25 gives 34 / 10 * 10 = 30, and 30 gives 39 / 10 * 10 = 30.
    const long long raised = (period + kMinimumPeriod - 1) / kMinimumPeriod * kMinimumPeriod;
    return raised > INT_MAX ? INT_MAX / kMinimumPeriod * kMinimumPeriod : static_cast<int>(raised);
}

CTimerSerializer::CTimerSerializer(ITimerProvider* provider, bool enabled)
    : m_cursor(m_entries.end()), m_provider(provider), m_enabled(enabled)
{
}

CTimerSerializer::~CTimerSerializer() = default;

void CTimerSerializer::Execute()
{
    m_cursor = m_entries.begin();
    while (m_cursor != m_entries.end())
    {
        SEntry& entry = *m_cursor++;
        entry.counter += m_tick;
        // With periods 20 and 30 the tick is 10, so the first entry runs at every second tick and
        // the other at every third.
        if (entry.counter >= entry.period)
        {
            entry.counter = 0;
            // The command may remove this entry or others; the cursor has
            // already moved past this one and is moved on by RemoveTimer.
            entry.command->Execute();
        }
    }
}

void CTimerSerializer::UpdateTick(int tick)
{
    if (tick == m_tick)
        return;
    m_tick = tick;
    if (m_enabled)
    {
        // Re-registers at the new tick.
        SetEnabled(false);
        SetEnabled(true);
    }
}

void CTimerSerializer::AddTimer(int periodMilliseconds, Core::ICommand* command)
{
    const int period = RaisePeriod(periodMilliseconds);
    m_entries.push_back(SEntry{command, 0, period});
    int tick = m_tick == -1 ? period : std::gcd(m_tick, period);
    if (tick == 0)
        tick = kMinimumPeriod;
    UpdateTick(tick);
}

void CTimerSerializer::RemoveTimer(Core::ICommand* command, bool deleteIt)
{
    if (!command)
        return;
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry)
    {
        if (entry->command != command)
            continue;
        // Erasing a list node invalidates only iterators to that node, so the cursor has to move
        // only when it stands on this entry.
        if (entry == m_cursor)
            ++m_cursor;
        m_entries.erase(entry);
        break;
    }
    if (deleteIt)
        delete command;
    if (m_entries.empty())
    {
        if (m_provider)
            m_provider->RemoveTimer(this, false);
        // The enabled flag stays as it is; with the tick at -1 the next AddTimer sees a change
        // and, if enabled, registers again.
        m_tick = -1;
        return;
    }
    // Starts at 0 because gcd(0, p) is p: when 30 is removed from 20 and 30, the tick goes from 10
    // to 20.
    int tick = 0;
    for (const SEntry& entry : m_entries)
        tick = std::gcd(tick, entry.period);
    if (tick < kMinimumPeriod)
        tick = kMinimumPeriod;
    UpdateTick(tick);
}

void CTimerSerializer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_provider)
    {
        if (enabled && m_tick != -1)
            m_provider->AddTimer(m_tick, this);
        else
            m_provider->RemoveTimer(this, false);
    }
    m_enabledChanged.Notify();
}

void CTimerSerializer::ResetCounters()
{
    for (SEntry& entry : m_entries)
        entry.counter = 0;
}

void CTimerSerializer::SetTimerProvider(ITimerProvider* provider)
{
    const bool wasEnabled = m_enabled;
    SetEnabled(false);
    m_provider = provider;
    SetEnabled(wasEnabled);
}

} // namespace Orrin::System
