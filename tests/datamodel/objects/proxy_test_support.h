// Test doubles for proxies: invokers that queue or run at once and count what
// they are given, a timer provider ticked by the test, and a listener that
// runs a function.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "core/command.h"
#include "core/events/notify.h"
#include "core/ownership.h"
#include "core/system/thread_invoker.h"
#include "core/system/timer_provider.h"

namespace Orrin::Testing {

inline constexpr std::chrono::seconds kWaitBound{20};

template <typename Predicate>
bool WaitUntil(Predicate condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::yield();
    }
    return true;
}

// Stands for a reader thread: InvokeAsync queues, RunPending runs the queue on
// the calling thread (commands posted meanwhile included). Any thread may
// post.
class CQueuedInvoker : public System::IThreadInvoker
{
public:
    ~CQueuedInvoker() override { Discard(); }

    bool Invoke(Core::ICommand* command, bool deleteIt) override
    {
        Core::TOwnership<Core::ICommand> holder(command, deleteIt);
        command->Execute();
        return true;
    }
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.emplace_back(command, deleteIt);
        ++m_posts;
        return true;
    }
    bool IsInvokerThread() const override { return false; }

    // Number of commands run.
    int RunPending()
    {
        int runs = 0;
        for (;;)
        {
            std::pair<Core::ICommand*, bool> next;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_queue.empty())
                    return runs;
                next = m_queue.front();
                m_queue.pop_front();
            }
            Core::TOwnership<Core::ICommand> holder(next.first, next.second);
            next.first->Execute();
            ++runs;
        }
    }
    // Drops the queue unrun, as an invoker going away does.
    void Discard()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [command, deleteIt] : m_queue)
            if (deleteIt)
                delete command;
        m_queue.clear();
    }
    int GetPostCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_posts;
    }
    int GetQueuedCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_queue.size());
    }

private:
    mutable std::mutex m_mutex;
    std::deque<std::pair<Core::ICommand*, bool>> m_queue;
    int m_posts = 0;
};

// Stands for the owner thread in single-threaded tests: runs every command at
// once and counts the synchronous hand-overs.
class CImmediateInvoker : public System::IThreadInvoker
{
public:
    bool Invoke(Core::ICommand* command, bool deleteIt) override
    {
        ++invokes;
        Core::TOwnership<Core::ICommand> holder(command, deleteIt);
        command->Execute();
        return true;
    }
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override { return Invoke(command, deleteIt); }
    bool IsInvokerThread() const override { return true; }

    std::atomic<int> invokes{0};
};

// Keeps what is registered; Tick runs every registered command once.
class CManualTimerProvider : public System::ITimerProvider
{
public:
    ~CManualTimerProvider() override = default;

    void AddTimer(int period, Core::ICommand* command) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_timers[command] = period;
    }
    void RemoveTimer(Core::ICommand* command, bool deleteIt) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_timers.erase(command);
        }
        if (deleteIt)
            delete command;
    }
    void Tick()
    {
        std::map<Core::ICommand*, int> timers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            timers = m_timers;
        }
        for (auto& [command, period] : timers)
            command->Execute();
    }
    // The single registration's period, -1 without one (or with several).
    int GetPeriod() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_timers.size() == 1 ? m_timers.begin()->second : -1;
    }

private:
    mutable std::mutex m_mutex;
    std::map<Core::ICommand*, int> m_timers;
};

// Runs a function when executed.
class CActionCommand : public Core::ICommand
{
public:
    explicit CActionCommand(std::function<void()> action) : m_action(std::move(action)) {}
    void Execute() override { m_action(); }

private:
    std::function<void()> m_action;
};

// Runs a function each time it is notified.
class CActionListener : public Core::INotify
{
public:
    explicit CActionListener(std::function<void()> action) : m_action(std::move(action)) {}
    void Notify() override { m_action(); }

private:
    std::function<void()> m_action;
};

} // namespace Orrin::Testing
