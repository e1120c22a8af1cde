/*
 * Keeps start and stop as raw Mach ticks and converts them only when milliseconds are asked for,
 * so one clock reading can serve many watches. Both conversions use the timebase ratio read by the
 * constructor.
 */
#include "core/system/precise_cpu_watch.h"

#include "platform/mach/mach_time.h"

namespace Orrin::System {

CPreciseCPUWatch::CPreciseCPUWatch()
{
    mach_timebase_info_data_t timebase{1, 1};
    // On failure or a zero term the ratio stays 1 / 1, so neither conversion divides by zero.
    if (mach_timebase_info(&timebase) == KERN_SUCCESS && timebase.numer != 0 && timebase.denom != 0)
    {
        m_numer = timebase.numer;
        m_denom = timebase.denom;
    }
}

uint64_t CPreciseCPUWatch::Now()
{
    return mach_absolute_time();
}

void CPreciseCPUWatch::Start()
{
    StartAt(Now());
}

void CPreciseCPUWatch::Stop()
{
    if (!m_running)
        return;
    m_stop = Now();
    m_running = false;
}

double CPreciseCPUWatch::GetElapsed() const
{
    return TicksToMilliseconds(GetElapsedTicks(m_running ? Now() : m_stop));
}

void CPreciseCPUWatch::StartAt(uint64_t now)
{
    m_start = now;
    m_running = true;
}

void CPreciseCPUWatch::StopEmptyAt(uint64_t now)
{
    m_start = now;
    m_stop = now;
    m_running = false;
}

uint64_t CPreciseCPUWatch::GetElapsedTicks(uint64_t now) const
{
    const uint64_t end = m_running ? now : m_stop;
    // A start read later than the caller's "now" counts as no time at all.
    return end > m_start ? end - m_start : 0;
}

double CPreciseCPUWatch::TicksToMilliseconds(uint64_t ticks) const
{
    // The ratio gives nanoseconds per tick: at 125 / 3, 24000 ticks are 1000000 ns, which is 1 ms.
    return static_cast<double>(m_numer) * static_cast<double>(ticks) / (static_cast<double>(m_denom) * 1000000.0);
}

uint64_t CPreciseCPUWatch::MillisecondsToTicks(double milliseconds) const
{
    // Negated so that NaN, which fails every ordered comparison, also ends up here.
    if (!(milliseconds > 0))
        return 0;
    const double ticks = milliseconds * 1000000.0 * m_denom / m_numer;
    // 2^64 as a double; anything at or past it does not fit.
    if (ticks >= 18446744073709551616.0)
        return UINT64_MAX;
    return static_cast<uint64_t>(ticks);
}

} // namespace Orrin::System
