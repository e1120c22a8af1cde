#include "core/system/thread.h"

#include <algorithm>
#include <climits>

#include <errno.h>

#include <cstdint>

#include "core/system/os_version.h"
#include "platform/mach/sysctl.h"
#include "platform/mach/thread_policy.h"

namespace Orrin::System {

namespace {

// Real-time scheduling: a 1 ms period in which the thread computes for at
// most 0.9 ms, in Mach absolute-time units.
int SetTimeConstraintPolicy(pthread_t thread)
{
    mach_timebase_info_data_t timebase{1, 1};
    mach_timebase_info(&timebase);
    const double oneMillisecond = 1000000.0 * timebase.denom / timebase.numer;
    thread_time_constraint_policy_data_t policy{};
    policy.period = static_cast<uint32_t>(oneMillisecond);
    policy.computation = static_cast<uint32_t>(oneMillisecond * 0.9);
    policy.constraint = static_cast<uint32_t>(oneMillisecond);
    policy.preemptible = 0;
    return thread_policy_set(pthread_mach_thread_np(thread), THREAD_TIME_CONSTRAINT_POLICY,
                             reinterpret_cast<thread_policy_t>(&policy), THREAD_TIME_CONSTRAINT_POLICY_COUNT);
}

} // namespace

CThread::CThread(ThreadFunction function, void* argument, bool startNow) : m_argument(argument), m_function(function)
{
    if (startNow)
        Start(-1.0f);
}

CThread::~CThread()
{
    m_function = nullptr;
}

void* CThread::Entry(void* self)
{
    auto* thread = static_cast<CThread*>(self);
    if (thread && thread->m_function)
        thread->m_function(thread->m_argument);
    return nullptr;
}

int CThread::Start(float priority)
{
    // The handle is written before the new thread runs, so the thread itself
    // can already ask IsCurrentThread.
    pthread_attr_t attributes;
    int result = pthread_attr_init(&attributes);
    if (result != 0)
        return result;
    if (m_stackSize > 0)
        result = pthread_attr_setstacksize(&attributes, std::max<size_t>(m_stackSize, PTHREAD_STACK_MIN));
    if (result == 0)
        result = pthread_create(&m_handle, &attributes, &CThread::Entry, this);
    pthread_attr_destroy(&attributes);
    if (result != 0)
    {
        // No thread: there is nothing to raise, and the handle must not name one.
        m_handle = 0;
        return result;
    }
    const pthread_t handle = m_handle;

    if (priority >= 0)
    {
        int policy = 0;
        sched_param parameters{};
        result = Darwin::pthread_getschedparam(handle, &policy, &parameters);
        if (result == 0)
        {
            const int minimum = Darwin::sched_get_priority_min(policy);
            const int maximum = Darwin::sched_get_priority_max(policy);
            parameters.sched_priority = minimum + static_cast<int>(static_cast<float>(maximum - minimum) * priority);
            result = Darwin::pthread_setschedparam(handle, policy, &parameters);
        }
    }
    if (priority >= 1.0f)
        result = IsOSVersionAtLeast(11) ? SetTimeConstraintPolicy(handle) : 0;
    return result;
}

int CThread::Cancel()
{
    return m_handle ? pthread_cancel(m_handle) : 0;
}

bool CThread::IsCurrentThread() const
{
    return m_handle && pthread_equal(pthread_self(), m_handle);
}

int CThread::Wait(int timeout)
{
    if (timeout != -1)
        return 0;
    if (!m_handle)
        return ESRCH; // never started: joining handle 0 would crash
    return pthread_join(m_handle, nullptr);
}

CCommandThread::CCommandThread(Core::ICommand* command, bool owned, bool startNow) : m_command(command, owned)
{
    // The function is set only now: a thread started by the base constructor
    // could run before the command is held.
    SetFunction(&CCommandThread::RunCommand, this);
    if (startNow)
        Start(-1.0f);
}

CCommandThread::~CCommandThread() = default;

void* CCommandThread::RunCommand(void* self)
{
    auto* thread = static_cast<CCommandThread*>(self);
    if (Core::ICommand* command = thread->m_command.Get())
        command->Execute();
    return nullptr;
}

pthread_t GetCurrentThreadHandle()
{
    return pthread_self();
}

int JoinThread(pthread_t thread)
{
    return pthread_join(thread, nullptr);
}

bool IsSameThread(pthread_t a, pthread_t b)
{
    return pthread_equal(a, b) != 0;
}

int GetLogicalCPUCount()
{
    int32_t count = 0;
    size_t size = sizeof(count);
    if (sysctlbyname("hw.logicalcpu", &count, &size, nullptr, 0) != 0)
        return 1;
    return count;
}

} // namespace Orrin::System
