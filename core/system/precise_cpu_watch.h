// CPreciseCPUWatch: the framework's stopwatch. It measures elapsed wall time
// on the Mach absolute clock and reports milliseconds as a double. A watch
// never started reports 0; a stopped watch keeps reporting the interval from
// its last Start to its Stop. Not synchronized: one watch belongs to one
// thread at a time.
//
// The raw operations in absolute-time units are for timers built on the
// watch (the message loop's timer entries), which read one "now" for many
// watches and restart them at exact instants.
#pragma once

#include <cstdint>

namespace Orrin::System {

class CPreciseCPUWatch
{
public:
    // Not running; the Mach timebase is read once here.
    CPreciseCPUWatch();
    virtual ~CPreciseCPUWatch() = default;

    // Starts again from now, also while running.
    void Start();
    // Nothing when not running.
    void Stop();
    double GetElapsed() const;
    bool IsRunning() const { return m_running; }

    static uint64_t Now();
    // Running from `now` on.
    void StartAt(uint64_t now);
    // Stopped with an empty interval ending at `now`.
    void StopEmptyAt(uint64_t now);
    // Absolute-time units from the start to `now` (running) or to the stop.
    uint64_t GetElapsedTicks(uint64_t now) const;

    double TicksToMilliseconds(uint64_t ticks) const;
    // Truncated; a negative or NaN duration gives 0, one beyond the clock's
    // range the largest value.
    uint64_t MillisecondsToTicks(double milliseconds) const;

private:
    uint64_t m_start = 0;
    uint64_t m_stop = 0;
    bool m_running = false;
    uint32_t m_numer = 1;
    uint32_t m_denom = 1;
};

} // namespace Orrin::System
