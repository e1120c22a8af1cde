// Threads: CThread runs a plain function on a new POSIX thread that can be
// raised to real-time priority; CCommandThread runs one command. Neither
// cancels nor joins when destroyed: the owner stops the work and calls
// Wait(-1) first, and the object must outlive its thread.
#pragma once

#include <pthread.h>

#include "core/command.h"
#include "core/ownership.h"

namespace Orrin::System {

class CThread
{
public:
    // The result is ignored; the thread ends with a null result.
    using ThreadFunction = void* (*)(void* argument);

    // With `startNow`, starts at once with the system's default priority.
    CThread(ThreadFunction function, void* argument, bool startNow);
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Creates the thread and applies the priority, on the scale 0..1 (a
    // negative value keeps the system's default; 1 also sets the real-time
    // time-constraint policy on macOS 11 and later). Returns the result of the
    // last system call made, 0 for success. When the thread cannot be created,
    // returns that error, leaves the handle 0 and skips the priority steps.
    // Start a thread once.
    virtual int Start(float priority);
    virtual int Cancel();
    virtual bool IsCurrentThread() const;
    // -1 joins the thread and returns the join's result; any other value
    // returns 0 at once without waiting.
    virtual int Wait(int timeout);
    virtual pthread_t GetHandle() const { return m_handle; }
    // The stack of threads started later; 0 (the default) takes the system's.
    void SetStackSize(size_t bytes) { m_stackSize = bytes; }

protected:
    // For derived threads whose function needs them fully constructed first.
    CThread() = default;
    void SetFunction(ThreadFunction function, void* argument)
    {
        m_function = function;
        m_argument = argument;
    }

private:
    static void* Entry(void* self);

    pthread_t m_handle = 0;
    void* m_argument = nullptr;
    ThreadFunction m_function = nullptr;
    size_t m_stackSize = 0;
};

class CCommandThread : public CThread
{
public:
    // With `owned`, the command is deleted with the thread object.
    CCommandThread(Core::ICommand* command, bool owned, bool startNow);
    ~CCommandThread() override;

private:
    static void* RunCommand(void* self);

    Core::TOwnership<Core::ICommand> m_command;
};

pthread_t GetCurrentThreadHandle();
int JoinThread(pthread_t thread);
bool IsSameThread(pthread_t a, pthread_t b);
// "hw.logicalcpu"; 1 when the system cannot tell.
int GetLogicalCPUCount();

} // namespace Orrin::System
