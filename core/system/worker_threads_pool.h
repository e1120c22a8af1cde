// CWorkerThreadsPool runs recurring pieces of real-time work on worker
// threads that join the host's audio workgroup. Work is registered once as a
// task and then triggered as often as needed: a trigger marks the task
// pending and wakes one worker, and the triggering thread may run what no
// worker has taken yet (RunIfPending) before it waits for its waitable tasks.
// A task is pending at most once, so each trigger runs it once, by a worker
// or by the caller.
//
// Threads start lazily, one per registered task up to the maximum, and all
// stop when the last task goes. Deleting a task unregisters it and waits
// for a worker that runs it. Workers follow a workgroup change at their next
// wake-up.
//
// Trigger, RunIfPending and Wait take no lock of the pool but the wake-up
// semaphore's and allocate nothing: the audio thread may call them.
// Registration may start a thread; deleting the last task joins them all.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/command.h"
#include "core/containers/dynamic_vector.h"
#include "core/ownership.h"
#include "core/system/critical_section.h"
#include "core/system/objc_ref.h"
#include "core/system/thread.h"
#include "core/system/waitable_event.h"
#include "core/system/workgroup_join_token.h"
#include "platform/workgroup/os_workgroup.h"

namespace Orrin::System {

class CWorkerThreadsPool;

class IWorkerTask
{
public:
    // Audio thread: marks the task pending and wakes a worker.
    virtual void Trigger() = 0;
    virtual ~IWorkerTask() = default;
};

class IPoolWorkerTask : public IWorkerTask
{
public:
    // Audio thread: runs the task here when it is still pending; true when
    // it ran.
    virtual bool RunIfPending() = 0;
};

class IWaitablePoolWorkerTask : public virtual IPoolWorkerTask
{
public:
    // Audio thread: waits until the task has run; each run releases one wait.
    virtual void Wait() = 0;
};

class CWorkerTask : public virtual IPoolWorkerTask, public Core::ICommand
{
public:
    // Registered by the pool; with `owned` the command is deleted with the
    // task.
    CWorkerTask(CWorkerThreadsPool* pool, Core::ICommand* command, bool owned);
    // Unregisters the task, waiting for a worker that runs it.
    ~CWorkerTask() override;
    CWorkerTask(const CWorkerTask&) = delete;
    CWorkerTask& operator=(const CWorkerTask&) = delete;

    void Trigger() override;
    bool RunIfPending() override;
    // Runs the command, pending or not.
    virtual void Run();
    void Execute() override { Run(); }

protected:
    // Derived tasks call it first in their destructor, so no worker still
    // runs them while their members go.
    void Unregister();

private:
    friend class CWorkerThreadsPool;

    CWorkerThreadsPool* m_pool;
    // Position in the pool's task list, -1 when not in it.
    int m_index = -1;
    std::atomic<int32_t> m_pending{0};
    Core::TOwnership<Core::ICommand> m_command;
    CCriticalSection m_runLock;
};

class CWaitableWorkerTask : public CWorkerTask, public IWaitablePoolWorkerTask
{
public:
    CWaitableWorkerTask(CWorkerThreadsPool* pool, Core::ICommand* command, bool owned);
    ~CWaitableWorkerTask() override;

    void Run() override;
    void Wait() override;

private:
    CWaitableEvent m_done{false};
};

// A worker: the command of its own thread.
class CPoolWorkerThread : public Core::ICommand
{
public:
    explicit CPoolWorkerThread(CWorkerThreadsPool* pool);
    // Joins the thread; clear the running flag and wake it first.
    ~CPoolWorkerThread() override;
    CPoolWorkerThread(const CPoolWorkerThread&) = delete;
    CPoolWorkerThread& operator=(const CPoolWorkerThread&) = delete;

    bool Start(float priority);
    void SetRunning(bool running) { m_running.store(running, std::memory_order_release); }
    void Execute() override;

private:
    // Leaves the workgroup held and joins the pool's when that has changed.
    void FollowWorkgroup();

    CCommandThread m_thread;
    std::atomic<bool> m_running{false};
    CWorkerThreadsPool* m_pool;
    CWorkgroupJoinToken m_membership;
    // The pool's workgroup when this worker last followed it, joined or not,
    // so a refused join is not retried at every wake-up.
    CObjCRef m_followed;
};

class CWorkerThreadsPool
{
public:
    // The process-wide pool, made on first use with one worker fewer than the
    // logical processors, at real-time priority (1).
    static CWorkerThreadsPool& GetInstance();

    // A negative maximum means the logical processor count. No thread starts
    // before a task is registered; a maximum of 0 never starts one, and its
    // tasks run only through RunIfPending.
    CWorkerThreadsPool(int maxThreadCount, float workerPriority);
    virtual ~CWorkerThreadsPool();
    CWorkerThreadsPool(const CWorkerThreadsPool&) = delete;
    CWorkerThreadsPool& operator=(const CWorkerThreadsPool&) = delete;

    // Null for a null command. The caller owns the task; deleting it
    // unregisters it.
    virtual IPoolWorkerTask* AddTask(Core::ICommand* command, bool owned);
    virtual IWaitablePoolWorkerTask* AddWaitableTask(Core::ICommand* command, bool owned);

    // The host's audio workgroup (retained), which workers join at their
    // next wake-up; null makes them leave.
    void SetWorkgroup(os_workgroup_t workgroup);

    int GetMaxThreadCount() const { return m_maxThreadCount; }
    int GetThreadCount() const;
    int GetTaskCount() const;

private:
    friend class CWorkerTask;
    friend class CPoolWorkerThread;

    // Replaced, never resized, so a worker never scans a half-grown array.
    struct STaskList
    {
        explicit STaskList(int capacity) : capacity(capacity), items(new CWorkerTask*[static_cast<size_t>(capacity)]) {}
        ~STaskList() { delete[] items; }
        STaskList(const STaskList&) = delete;
        STaskList& operator=(const STaskList&) = delete;

        int count = 0;
        int capacity;
        CWorkerTask** items;
    };

    void Register(CWorkerTask* task);
    void Unregister(CWorkerTask* task);
    void StopAllThreads();
    void PostSemaphore();
    void WaitSemaphore();
    // Runs one pending task; false when none was pending.
    bool RunNextPendingTask();

    int m_cursor = -1;
    STaskList* m_tasks = nullptr;
    mutable CCriticalSection m_taskListLock;
    mutable CCriticalSection m_registrationLock;
    CCriticalSection m_workgroupLock;
    Core::TDynamicVector<CPoolWorkerThread*> m_threads;

    std::mutex m_semaphoreMutex;
    std::condition_variable m_semaphoreCondition;
    int m_semaphoreCount = 0;

    int m_maxThreadCount;
    float m_workerPriority;
    CObjCRef m_workgroup;
};

} // namespace Orrin::System
