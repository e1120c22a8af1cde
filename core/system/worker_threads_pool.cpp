/*
 * Runs registered commands on a lazily grown set of worker threads. A trigger sets the task's
 * pending flag and then posts the semaphore; a woken worker scans the shared list, claims one
 * pending flag by exchange and runs that task under its run lock. The task list and the thread
 * array change only under the registration lock, and the list also needs the list lock, because
 * workers read it with that lock alone. Where the two are nested, registration comes first.
 * Removal takes a task out of the list before waiting for its run to end.
 */
#include "core/system/worker_threads_pool.h"

#include <algorithm>

namespace Orrin::System {

// ---- tasks ----------------------------------------------------------------

CWorkerTask::CWorkerTask(CWorkerThreadsPool* pool, Core::ICommand* command, bool owned)
    : m_pool(pool), m_command(command, owned)
{
}

CWorkerTask::~CWorkerTask()
{
    // For a waitable task this is the second call; the first one cleared the pool pointer, so it
    // returns at once.
    Unregister();
}

void CWorkerTask::Unregister()
{
    if (!m_pool)
        return;
    m_pool->Unregister(this);
    m_pool = nullptr;
}

void CWorkerTask::Trigger()
{
    // A second trigger before the task is taken finds the flag already 1 and posts nothing, so
    // both are served by one run. The flag is set before the post, so the worker woken by it can
    // see the task.
    if (m_pending.exchange(1, std::memory_order_acq_rel) == 1)
        return;
    if (m_pool)
        m_pool->PostSemaphore();
}

bool CWorkerTask::RunIfPending()
{
    // The exchange decides between this thread and the workers: whoever reads the 1 runs the task.
    // When it is won here, the wake-up already posted stays in the semaphore, and the worker that
    // takes it may find nothing pending.
    if (m_pending.exchange(0, std::memory_order_acq_rel) != 1)
        return false;
    Run();
    return true;
}

void CWorkerTask::Run()
{
    if (Core::ICommand* command = m_command.Get())
        command->Execute();
}

CWaitableWorkerTask::CWaitableWorkerTask(CWorkerThreadsPool* pool, Core::ICommand* command, bool owned)
    : CWorkerTask(pool, command, owned)
{
}

CWaitableWorkerTask::~CWaitableWorkerTask()
{
    // Before the done event goes: a worker may be running this task and is
    // about to signal it.
    Unregister();
}

void CWaitableWorkerTask::Run()
{
    CWorkerTask::Run();
    // Signalled after the command has returned, so a released waiter can use its results.
    m_done.Signal();
}

void CWaitableWorkerTask::Wait()
{
    m_done.Wait(-1);
}

// ---- workers ----------------------------------------------------------------

CPoolWorkerThread::CPoolWorkerThread(CWorkerThreadsPool* pool) : m_thread(this, false, false), m_pool(pool)
{
}

CPoolWorkerThread::~CPoolWorkerThread()
{
    m_thread.Wait(-1);
}

bool CPoolWorkerThread::Start(float priority)
{
    m_thread.Start(priority);
    return m_thread.GetHandle() != 0;
}

void CPoolWorkerThread::FollowWorkgroup()
{
    // Held until the join is over, so SetWorkgroup cannot replace the reference while the plain
    // pointer taken from it is in use.
    CScopedLock lock(m_pool->m_workgroupLock);
    const os_workgroup_t workgroup = m_pool->m_workgroup.Get();
    if (m_followed.IsSame(workgroup))
        return;
    m_membership.Leave();
    m_membership.Join(workgroup);
    m_followed.Assign(workgroup);
}

void CPoolWorkerThread::Execute()
{
    // Joins before the first wait, so a workgroup that is already set does not have to be joined
    // at the first task.
    FollowWorkgroup();
    for (;;)
    {
        m_pool->WaitSemaphore();
        // Checked after each wake-up and before any work: a stopped worker leaves without running
        // tasks that are still pending.
        if (!m_running.load(std::memory_order_acquire))
            break;
        FollowWorkgroup();
        m_pool->RunNextPendingTask();
    }
    // The token belongs to this thread: it must leave here, before it ends.
    m_membership.Leave();
}

// ---- pool -------------------------------------------------------------------

CWorkerThreadsPool& CWorkerThreadsPool::GetInstance()
{
    // With 8 logical processors the maximum is 7 workers; with 1 it is 0, and no thread ever
    // starts.
    static CWorkerThreadsPool pool(std::max(GetLogicalCPUCount(), 1) - 1, 1.0f);
    return pool;
}

CWorkerThreadsPool::CWorkerThreadsPool(int maxThreadCount, float workerPriority)
    : m_maxThreadCount(maxThreadCount < 0 ? GetLogicalCPUCount() : maxThreadCount), m_workerPriority(workerPriority)
{
    // Sized once: registration never reallocates it.
    m_threads.SetSize(m_maxThreadCount, false);
    // Back to a count of 0, because the count stands for the workers created so far.
    m_threads.SetSize(0, false);
}

CWorkerThreadsPool::~CWorkerThreadsPool()
{
    CScopedLock registration(m_registrationLock);
    // The workers must be gone before the list is taken apart, since that is done below without
    // the list lock.
    StopAllThreads();
    // Tasks still held elsewhere outlive the pool: they no longer refer to it.
    if (m_tasks)
    {
        for (int i = 0; i < m_tasks->count; ++i)
        {
            // With the pointer cleared, deleting the task later does not touch the pool, and a
            // trigger only sets the flag.
            m_tasks->items[i]->m_pool = nullptr;
            m_tasks->items[i]->m_index = -1;
        }
        delete m_tasks;
        m_tasks = nullptr;
    }
}

IPoolWorkerTask* CWorkerThreadsPool::AddTask(Core::ICommand* command, bool owned)
{
    if (!command)
        return nullptr;
    auto* task = new CWorkerTask(this, command, owned);
    Register(task);
    return task;
}

IWaitablePoolWorkerTask* CWorkerThreadsPool::AddWaitableTask(Core::ICommand* command, bool owned)
{
    if (!command)
        return nullptr;
    auto* task = new CWaitableWorkerTask(this, command, owned);
    Register(task);
    return task;
}

void CWorkerThreadsPool::SetWorkgroup(os_workgroup_t workgroup)
{
    CScopedLock registration(m_registrationLock);
    // Read without the workgroup lock: the reference is written only below, under the registration
    // lock held here.
    if (m_workgroup.IsSame(workgroup))
        return;
    CScopedLock lock(m_workgroupLock);
    m_workgroup.Assign(workgroup);
}

int CWorkerThreadsPool::GetThreadCount() const
{
    CScopedLock registration(m_registrationLock);
    return m_threads.GetCount();
}

int CWorkerThreadsPool::GetTaskCount() const
{
    CScopedLock lock(m_taskListLock);
    return m_tasks ? m_tasks->count : 0;
}

void CWorkerThreadsPool::Register(CWorkerTask* task)
{
    CScopedLock registration(m_registrationLock);
    const int count = m_tasks ? m_tasks->count : 0;
    task->m_index = count;
    STaskList* old = nullptr;
    if (!m_tasks || count == m_tasks->capacity)
    {
        // Capacities go 2, 6, 14 as the list fills. The new array is completed before the list
        // lock is taken, so workers are held up only for the exchange of pointers.
        auto* grown = new STaskList(2 * count + 2);
        if (m_tasks)
            std::copy(m_tasks->items, m_tasks->items + count, grown->items);
        grown->items[count] = task;
        grown->count = count + 1;
        {
            CScopedLock lock(m_taskListLock);
            old = m_tasks;
            m_tasks = grown;
        }
    }
    else
    {
        CScopedLock lock(m_taskListLock);
        m_tasks->items[count] = task;
        ++m_tasks->count;
    }
    // Workers reach the list only under the list lock, so after the exchange none can still be
    // reading the old one.
    delete old;

    const int tasks = count + 1;
    // With a maximum of 3, the first three tasks start a worker each and a fourth starts none.
    // Workers left from removed tasks count too: with 3 workers and 1 task, adding a second starts
    // nothing.
    if (tasks > m_threads.GetCount() && tasks <= m_maxThreadCount)
    {
        auto* worker = new CPoolWorkerThread(this);
        m_threads.Add(worker);
        // Set before the thread starts, or the worker could wake, see a clear flag and end.
        worker->SetRunning(true);
        worker->Start(m_workerPriority);
    }
}

void CWorkerThreadsPool::Unregister(CWorkerTask* task)
{
    STaskList* detached = nullptr;
    {
        CScopedLock registration(m_registrationLock);
        const int index = task->m_index;
        if (m_tasks && index >= 0 && index < m_tasks->count && m_tasks->items[index] == task)
        {
            CScopedLock lock(m_taskListLock);
            if (m_tasks->count > 1)
            {
                // Closes the gap and keeps the order: removing index 1 of 4 moves items 2 and 3 to
                // 1 and 2, and their stored indices must follow or their own removal would miss
                // them.
                for (int i = index; i + 1 < m_tasks->count; ++i)
                {
                    m_tasks->items[i] = m_tasks->items[i + 1];
                    m_tasks->items[i]->m_index = i;
                }
                --m_tasks->count;
            }
            else
            {
                detached = m_tasks;
                m_tasks = nullptr;
            }
        }
        task->m_index = -1;
        // A worker that picked the task holds its run lock until it is done.
        task->m_runLock.Lock();
        task->m_runLock.Unlock();
        // The list lock has been released by now; workers may need it to finish, so joining them
        // while holding it would deadlock.
        if (!m_tasks)
            StopAllThreads();
    }
    delete detached;
}

void CWorkerThreadsPool::StopAllThreads()
{
    const int count = m_threads.GetCount();
    // All flags are cleared before the first post. Otherwise a worker still running could use up a
    // wake-up meant for a stopped one, whose join would then never end.
    for (int i = 0; i < count; ++i)
        m_threads[i]->SetRunning(false);
    // One wake-up per worker; each one that wakes sees its flag clear.
    for (int i = 0; i < count; ++i)
        PostSemaphore();
    for (int i = 0; i < count; ++i)
        delete m_threads[i];
    m_threads.SetSize(0, false);
}

void CWorkerThreadsPool::PostSemaphore()
{
    {
        std::lock_guard<std::mutex> lock(m_semaphoreMutex);
        // The count keeps wake-ups posted while no worker is waiting, so they are not lost.
        m_semaphoreCount = m_semaphoreCount > 0 ? m_semaphoreCount + 1 : 1;
    }
    m_semaphoreCondition.notify_one();
}

void CWorkerThreadsPool::WaitSemaphore()
{
    std::unique_lock<std::mutex> lock(m_semaphoreMutex);
    m_semaphoreCondition.wait(lock, [this] { return m_semaphoreCount > 0; });
    --m_semaphoreCount;
}

bool CWorkerThreadsPool::RunNextPendingTask()
{
    m_taskListLock.Lock();
    if (!m_tasks || m_tasks->count == 0)
    {
        m_taskListLock.Unlock();
        return false;
    }
    const int count = m_tasks->count;
    for (int tried = 0; tried < count; ++tried)
    {
        // Scanning resumes after the task picked last, so an early task triggered often cannot
        // starve later ones. With 3 tasks, cursor 2 wraps to 0; a cursor left beyond a shortened
        // list also restarts at 0.
        m_cursor = m_cursor + 1 >= count ? 0 : m_cursor + 1;
        CWorkerTask* task = m_tasks->items[m_cursor];
        // Cleared before the run, so a trigger that arrives during it makes the task pending
        // again.
        if (task->m_pending.exchange(0, std::memory_order_acq_rel) != 1)
            continue;
        // Holding the run lock before letting go of the list keeps the task
        // alive: its removal waits for this lock.
        task->m_runLock.Lock();
        m_taskListLock.Unlock();
        task->Run();
        task->m_runLock.Unlock();
        return true;
    }
    m_taskListLock.Unlock();
    return false;
}

} // namespace Orrin::System
