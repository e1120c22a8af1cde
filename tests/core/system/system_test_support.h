// Test support for the system services: a command built from a function that
// reports its destruction, a one-shot flag threads wait on, pumping of the
// calling thread's run loop until a condition holds, and a timer provider and
// an invoker that record what they are given.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <pthread.h>

#include <gtest/gtest.h>

#include "core/command.h"
#include "core/system/thread_invoker.h"
#include "core/system/timer_provider.h"
#include "platform/corefoundation/cf_run_loop.h"

namespace Orrin::Testing {

// Generous bound for anything that waits on another thread or a run loop.
inline constexpr std::chrono::seconds kWaitBound{20};

class CFunctionCommand : public Core::ICommand
{
public:
    explicit CFunctionCommand(std::function<void()> action, bool* destroyed = nullptr)
        : m_action(std::move(action)), m_destroyed(destroyed)
    {
        if (m_destroyed)
            *m_destroyed = false;
    }
    ~CFunctionCommand() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    void Execute() override
    {
        ++runs;
        if (m_action)
            m_action();
    }

    int runs = 0;

private:
    std::function<void()> m_action;
    bool* m_destroyed;
};

// While it lives, threads made with default attributes ask for a stack no
// system has, so creating one fails. End it before starting threads the test
// needs.
class CThreadCreationRefusal
{
public:
    CThreadCreationRefusal()
    {
        m_saved = pthread_getattr_default_np(&m_defaults) == 0;
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, size_t{1} << 50);
        m_active = m_saved && pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~CThreadCreationRefusal() { End(); }
    CThreadCreationRefusal(const CThreadCreationRefusal&) = delete;
    CThreadCreationRefusal& operator=(const CThreadCreationRefusal&) = delete;

    // False when the refusal could not be set up.
    bool IsActive() const { return m_active; }
    void End()
    {
        if (m_active)
            pthread_setattr_default_np(&m_defaults);
        if (m_saved)
            pthread_attr_destroy(&m_defaults);
        m_active = m_saved = false;
    }

private:
    pthread_attr_t m_defaults{};
    bool m_saved = false;
    bool m_active = false;
};

// Set once from any thread; waiters wait with the generous bound.
class CFlag
{
public:
    void Set()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
        m_condition.notify_all();
    }
    bool IsSet()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_set;
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, kWaitBound, [this] { return m_set; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_set = false;
};

// Runs the calling thread's run loop in `mode` until `done` holds or the
// bound passes; returns `done()`.
inline bool PumpUntil(const std::function<bool()>& done, CFRunLoopMode mode = kCFRunLoopDefaultMode)
{
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        CFRunLoopRunInMode(mode, 0.01, true);
    return done();
}

// A timer provider that only records: registrations by command, and every
// call. Tests tick a registration by executing its command.
class CRecordingTimerProvider : public System::ITimerProvider
{
public:
    struct SCall
    {
        bool add;
        int period; // for additions
        Core::ICommand* command;
        bool deleteIt; // for removals
    };

    void AddTimer(int period, Core::ICommand* command) override
    {
        calls.push_back({true, period, command, false});
        registered[command] = period;
    }
    void RemoveTimer(Core::ICommand* command, bool deleteIt) override
    {
        calls.push_back({false, 0, command, deleteIt});
        registered.erase(command);
        if (deleteIt)
            delete command;
    }
    bool IsRegistered(Core::ICommand* command, int period) const
    {
        auto found = registered.find(command);
        return found != registered.end() && found->second == period;
    }

    std::vector<SCall> calls;
    std::map<Core::ICommand*, int> registered;
};

// An invoker whose InvokeAsync only records the hand-over (the test runs it),
// and whose Invoke runs at once.
class CRecordingInvoker : public System::IThreadInvoker
{
public:
    bool Invoke(Core::ICommand* command, bool deleteIt) override
    {
        ++invokes;
        command->Execute();
        if (deleteIt)
            delete command;
        return true;
    }
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override
    {
        posts.push_back(command);
        EXPECT_FALSE(deleteIt);
        return true;
    }
    bool IsInvokerThread() const override { return onThread; }

    // Runs and forgets the recorded hand-overs.
    void RunPosts()
    {
        std::vector<Core::ICommand*> pending;
        pending.swap(posts);
        for (Core::ICommand* command : pending)
            command->Execute();
    }

    std::vector<Core::ICommand*> posts;
    int invokes = 0;
    bool onThread = false;
};

} // namespace Orrin::Testing
