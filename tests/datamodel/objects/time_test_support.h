// Test support for values driven by a timer: the Mach clock stands still until
// the test moves it, and a manual timer provider that counts registrations.
// Tick moves the clock, then runs every registered timer once.
#pragma once

#include <cstdint>

#include "tests/core/system/loop_test_support.h"
#include "tests/datamodel/objects/proxy_test_support.h"

namespace Orrin::Testing {

class CCountingTimerProvider : public CManualTimerProvider
{
public:
    void AddTimer(int period, Core::ICommand* command) override
    {
        ++adds;
        CManualTimerProvider::AddTimer(period, command);
    }
    void RemoveTimer(Core::ICommand* command, bool deleteIt) override
    {
        ++removes;
        CManualTimerProvider::RemoveTimer(command, deleteIt);
    }

    int adds = 0;
    int removes = 0;
};

// Make it before the objects it drives: stopwatches read the timebase when
// they are made.
class CTimeFixture
{
public:
    void Tick(uint64_t milliseconds)
    {
        System::Testing::CManualClock::Advance(milliseconds);
        timers.Tick();
    }

    System::Testing::CManualClock clock;
    CCountingTimerProvider timers;
};

} // namespace Orrin::Testing
