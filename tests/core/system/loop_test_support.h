// Helpers shared by the tests of message loops, threaded timers and the
// worker pool: a command made of a lambda whose deletions are counted safely
// from any thread, a bounded wait for a condition, and a Mach clock that
// stands still until the test moves it. No test sleeps for a fixed time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

#include "core/command.h"
#include "platform/mach/mach_time.h"
#include "platform/mach/stand_in.h"

namespace Orrin::System::Testing {

inline constexpr std::chrono::seconds kGenerousBound{20};

// Polls the condition until it holds or the bound passes; true when it held.
// Between polls it gives up the processor rather than spin, so on a machine
// with few cores the threads it waits for get to run.
template <typename Predicate>
bool WaitUntil(Predicate condition, std::chrono::milliseconds bound = kGenerousBound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// Stops the Mach clock behind the loops' timers for its lifetime, at a 1/1
// timebase so that its units are nanoseconds: timers then fall due only when
// the test moves the clock, whatever the machine's load. Make it before the
// loops it drives, so that it outlives them.
class CManualClock
{
public:
    static constexpr uint64_t kMillisecond = 1000000;

    CManualClock()
    {
        StandIn::Mach::SetTimebase(1, 1);
        StandIn::Mach::UseManualClock();
    }
    ~CManualClock() { StandIn::Mach::UseSystemClock(); }
    CManualClock(const CManualClock&) = delete;
    CManualClock& operator=(const CManualClock&) = delete;

    static uint64_t Now() { return mach_absolute_time(); }
    static void Advance(uint64_t milliseconds) { StandIn::Mach::AdvanceClock(milliseconds * kMillisecond); }
};

// A command that runs a function; counts its deletions when given a counter.
class CLambdaCommand : public Core::ICommand
{
public:
    explicit CLambdaCommand(std::function<void()> body, std::atomic<int>* deletions = nullptr)
        : m_body(std::move(body)), m_deletions(deletions)
    {
    }
    ~CLambdaCommand() override
    {
        if (m_deletions)
            ++*m_deletions;
    }
    void Execute() override { m_body(); }

private:
    std::function<void()> m_body;
    std::atomic<int>* m_deletions;
};

} // namespace Orrin::System::Testing
