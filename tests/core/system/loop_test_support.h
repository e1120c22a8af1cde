// Helpers shared by the tests of message loops, threaded timers and the
// worker pool: a command made of a lambda whose deletions are counted safely
// from any thread, and a bounded wait for a condition. No test sleeps for a
// fixed time.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "core/command.h"

namespace Orrin::System::Testing {

inline constexpr std::chrono::seconds kGenerousBound{20};

// Polls the condition until it holds or the bound passes; true when it held.
template <typename Predicate>
bool WaitUntil(Predicate condition, std::chrono::milliseconds bound = kGenerousBound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::yield();
    }
    return true;
}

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
