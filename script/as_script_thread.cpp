#include "script/as_script_thread.h"

#include <angelscript/scriptany.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>
#include <vector>

#include "script/as_engine.h"

using namespace AngelScript;

namespace Orrin::AngelScriptEngine {

namespace {

// Engine user data: the engine's list of threads.
constexpr asPWORD kEngineUserDataType = 550;

constexpr asINT64 kForeverStepMilliseconds = 10000;
// Longer timeouts would overflow the clock; they wait as good as forever.
constexpr asINT64 kLongestTimeoutMilliseconds = asINT64(1) << 40;

constexpr const char* kNotInThread = "Cannot call global thread messaging in the main thread";
constexpr const char* kNoContext = "Failed to start thread: no available context";

constexpr const char* kAborted = "The wait was aborted";

std::chrono::steady_clock::time_point Deadline(asINT64 timeout)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(timeout, kLongestTimeoutMilliseconds));
}

// Waits until `ready`, `timeout` milliseconds (none when negative) or an
// abort. Whether it is ready.
template <class Ready>
bool WaitFor(std::condition_variable_any& changed, std::unique_lock<std::mutex>& lock, asINT64 timeout, Ready ready,
             const CAbortWatch& watch)
{
    struct CCount
    {
        std::atomic<int>* waits;
        explicit CCount(std::atomic<int>* w) : waits(w)
        {
            if (waits)
                waits->fetch_add(1);
        }
        ~CCount()
        {
            if (waits)
                waits->fetch_sub(1);
        }
    } count(watch.Waits());
    const auto done = [&] { return ready() || watch.Aborted(); };
    if (timeout < 0)
        changed.wait(lock, watch.Token(), done);
    else
        changed.wait_until(lock, watch.Token(), Deadline(timeout), done);
    return ready();
}

} // namespace

struct CASScriptThread::CRegistry
{
    // False while the engine goes away.
    bool Add(CASScriptThread* thread)
    {
        std::lock_guard lock(mutex);
        if (stopping)
            return false;
        if (std::find(threads.begin(), threads.end(), thread) == threads.end())
            threads.push_back(thread);
        return true;
    }

    void Remove(CASScriptThread* thread)
    {
        std::lock_guard lock(mutex);
        threads.erase(std::remove(threads.begin(), threads.end(), thread), threads.end());
    }

    // The token of the waits now beginning: each abort of the engine's
    // scripts stops it and puts a fresh one in its place.
    std::stop_token AbortToken()
    {
        std::lock_guard lock(abortMutex);
        return abortSource.get_token();
    }
    void Abort()
    {
        std::stop_source stopped;
        {
            std::lock_guard lock(abortMutex);
            stopped = std::exchange(abortSource, std::stop_source());
        }
        stopped.request_stop();
    }

    asITypeInfo* type = nullptr;
    std::mutex abortMutex;
    std::stop_source abortSource;
    std::atomic<int> waits{0};
    std::mutex mutex;
    // Objects with an operating-system thread that is not joined yet.
    std::vector<CASScriptThread*> threads;
    bool stopping = false;
};

// --- Message queue ----------------------------------------------------------

CASScriptThread::CMessageQueue::~CMessageQueue()
{
    ReleaseAll();
}

void CASScriptThread::CMessageQueue::Put(CScriptAny* message)
{
    if (!message)
        return;
    message->AddRef();
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
    }
    m_changed.notify_one();
}

CScriptAny* CASScriptThread::CMessageQueue::Take(asINT64 timeout, const CAbortWatch& watch)
{
    std::unique_lock lock(m_mutex);
    if (!WaitFor(m_changed, lock, timeout, [this] { return !m_messages.empty() || m_closed; }, watch))
        return nullptr;
    if (m_messages.empty())
        return nullptr;
    CScriptAny* message = m_messages.front();
    m_messages.pop_front();
    lock.unlock();
    // The queue's reference passes to the receiver without a change of count
    // that a garbage collection running now would notice; touching the count
    // marks the message as alive for it.
    message->AddRef();
    message->Release();
    return message;
}

CScriptAny* CASScriptThread::CMessageQueue::TakeForever(const CAbortWatch& watch)
{
    for (;;)
    {
        if (CScriptAny* message = Take(kForeverStepMilliseconds, watch))
            return message;
        if (watch.Aborted())
            return nullptr;
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return nullptr;
    }
}

void CASScriptThread::CMessageQueue::EnumReferences(asIScriptEngine* engine)
{
    std::lock_guard lock(m_mutex);
    for (CScriptAny* message : m_messages)
        engine->GCEnumCallback(message);
}

void CASScriptThread::CMessageQueue::ReleaseAll()
{
    std::deque<CScriptAny*> messages;
    {
        std::lock_guard lock(m_mutex);
        messages.swap(m_messages);
    }
    for (CScriptAny* message : messages)
        message->Release();
}

void CASScriptThread::CMessageQueue::Close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

// --- Life cycle -------------------------------------------------------------

CASScriptThread::CASScriptThread(asIScriptEngine* engine, asIScriptFunction* function,
                                 std::shared_ptr<CRegistry> registry)
    : m_engine(engine), m_function(function), m_registry(std::move(registry))
{
}

CASScriptThread::~CASScriptThread() = default;

void CASScriptThread::PrepareEngine(asIScriptEngine* engine, asITypeInfo* type)
{
    auto* registry = new std::shared_ptr<CRegistry>(std::make_shared<CRegistry>());
    (*registry)->type = type;
    // Thread objects can outlive the engine's user data by a little while the
    // engine is destroyed; they share the list.
    engine->SetEngineUserDataCleanupCallback(
        [](asIScriptEngine* e) { delete static_cast<std::shared_ptr<CRegistry>*>(e->GetUserData(kEngineUserDataType)); },
        kEngineUserDataType);
    engine->SetUserData(registry, kEngineUserDataType);
}

CASScriptThread* CASScriptThread::Create(asIScriptEngine* engine, asIScriptFunction* function)
{
    auto* registry = engine ? static_cast<std::shared_ptr<CRegistry>*>(engine->GetUserData(kEngineUserDataType))
                            : nullptr;
    if (!registry)
    {
        if (function)
            function->Release();
        return nullptr;
    }
    auto* thread = new CASScriptThread(engine, function, *registry);
    engine->NotifyGarbageCollectorOfNewObject(thread, (*registry)->type);
    return thread;
}

CASScriptThread* CASScriptThread::FromContext(asIScriptContext* context)
{
    return context ? static_cast<CASScriptThread*>(context->GetUserData(kContextUserDataType)) : nullptr;
}

void CASScriptThread::AddRef()
{
    m_gcFlag.store(false, std::memory_order_relaxed);
    m_refCount.fetch_add(1, std::memory_order_relaxed);
}

bool CASScriptThread::TryAddRef()
{
    int count = m_refCount.load(std::memory_order_relaxed);
    while (count > 0)
        if (m_refCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return true;
    return false;
}

void CASScriptThread::Release()
{
    m_gcFlag.store(false, std::memory_order_relaxed);
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    ReleaseReferences(m_engine);
    if (m_thread.joinable())
    {
        // The run's own reference is the last one when the garbage collector
        // dropped its reference while the run was in progress; a thread
        // cannot join itself.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
    m_registry->Remove(this);
    delete this;
}

void CASScriptThread::SetGCFlag()
{
    m_gcFlag.store(true, std::memory_order_relaxed);
}

bool CASScriptThread::GetGCFlag() const
{
    return m_gcFlag.load(std::memory_order_relaxed);
}

int CASScriptThread::GetRefCount() const
{
    return m_refCount.load(std::memory_order_relaxed);
}

void CASScriptThread::EnumReferences(asIScriptEngine* engine)
{
    m_inbox.EnumReferences(engine);
    m_outbox.EnumReferences(engine);
    std::lock_guard lock(m_mutex);
    if (m_function)
        engine->GCEnumCallback(m_function);
}

void CASScriptThread::ReleaseReferences(asIScriptEngine* /*engine*/)
{
    m_outbox.ReleaseAll();
    m_inbox.ReleaseAll();
    std::lock_guard lock(m_mutex);
    if (m_function)
        m_function->Release();
    if (m_context && m_engine)
        m_engine->ReturnContext(m_context);
    m_function = nullptr;
    m_context = nullptr;
    m_engine = nullptr;
}

// --- Runs -------------------------------------------------------------------

bool CASScriptThread::Run()
{
    std::lock_guard lock(m_mutex);
    if (!m_function || !m_engine || m_running)
        return false;
    // A run that ended without being waited for: its thread no longer needs
    // the lock and ends on its own.
    if (m_thread.joinable())
        m_thread.join();
    if (!m_registry->Add(this))
        return false;
    m_running = true;
    m_gcFlag.store(false, std::memory_order_relaxed);
    m_refCount.fetch_add(1, std::memory_order_relaxed);
    m_engine->AddRef();
    try
    {
        m_thread = std::thread(&CASScriptThread::Body, this, m_engine);
    }
    catch (const std::system_error&)
    {
        // The caller holds a reference: the run's own cannot be the last.
        m_refCount.fetch_sub(1, std::memory_order_acq_rel);
        m_engine->Release();
        m_running = false;
        m_registry->Remove(this);
        return false;
    }
    return true;
}

void CASScriptThread::Body(asIScriptEngine* engine)
{
    if (asIScriptContext* context = StartRun())
    {
        // A script exception ends the function silently: the pool's
        // contexts only mend the frames that catch.
        context->Execute();
        EndRun();
    }
    // The engine goes last: the context returned above and the function the
    // object releases belong to it, even when it was shut down during the
    // run. Its destruction may then drop the last reference to this object,
    // here on its own thread.
    Release();
    engine->Release();
    asThreadCleanup();
}

asIScriptContext* CASScriptThread::StartRun()
{
    std::lock_guard lock(m_mutex);
    if (m_function && m_engine && !m_stopRequested)
    {
        if (!m_context)
        {
            m_context = m_engine->RequestContext();
        }
        if (m_context)
        {
            m_context->Prepare(m_function);
            m_context->SetUserData(this, kContextUserDataType);
            return m_context;
        }
        m_engine->WriteMessage("", 0, 0, asMSGTYPE_ERROR, kNoContext);
    }
    // Waiters learn of the end of every run, also of one that never started.
    m_running = false;
    m_finished.notify_all();
    return nullptr;
}

void CASScriptThread::EndRun()
{
    std::lock_guard lock(m_mutex);
    m_running = false;
    if (m_context)
    {
        m_context->SetUserData(nullptr, kContextUserDataType);
        if (m_engine)
            m_engine->ReturnContext(m_context);
        m_context = nullptr;
    }
    m_finished.notify_all();
}

bool CASScriptThread::IsRunning()
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void CASScriptThread::Send(CScriptAny* message)
{
    m_inbox.Put(message);
}

template <class Take>
CScriptAny* CASScriptThread::TakeWatched(Take take) const
{
    asIScriptContext* context = asGetActiveContext();
    const CAbortWatch watch = Watch(context);
    CScriptAny* message = take(watch);
    RaiseIfAborted(context, watch);
    return message;
}

CScriptAny* CASScriptThread::Receive(asINT64 timeout)
{
    return TakeWatched([&](const CAbortWatch& watch) { return m_outbox.Take(timeout, watch); });
}

CScriptAny* CASScriptThread::ReceiveForever()
{
    return TakeWatched([&](const CAbortWatch& watch) { return m_outbox.TakeForever(watch); });
}

int CASScriptThread::Wait(asINT64 timeout)
{
    asIScriptContext* context = asGetActiveContext();
    const CAbortWatch watch = Watch(context);
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
        return -1;
    // A run waiting for its own end would wait for ever.
    if (m_thread.get_id() == std::this_thread::get_id())
        return 0;
    WaitFor(m_finished, lock, timeout, [this] { return !m_running || m_stopRequested; }, watch);
    if (m_running)
    {
        lock.unlock();
        RaiseIfAborted(context, watch);
        return 0;
    }
    JoinLocked();
    return 1;
}

CAbortWatch CASScriptThread::Watch(asIScriptContext* context) const
{
    const auto* flag =
        context ? static_cast<const std::atomic<bool>*>(context->GetUserData(CASEngine::kAbortFlagUserData)) : nullptr;
    return CAbortWatch(m_registry->AbortToken(), flag, &m_registry->waits);
}

void CASScriptThread::RaiseIfAborted(asIScriptContext* context, const CAbortWatch& watch)
{
    if (context && watch.Aborted())
        context->SetException(kAborted);
}

// The run's thread no longer needs the lock once it has signalled its end.
void CASScriptThread::JoinLocked()
{
    m_thread.join();
    m_registry->Remove(this);
}

// --- Functions of the namespace "Thread" ------------------------------------

namespace {

// The object whose run calls, or null with a script exception.
CASScriptThread* CallingThread()
{
    asIScriptContext* context = asGetActiveContext();
    CASScriptThread* thread = CASScriptThread::FromContext(context);
    if (!thread && context)
        context->SetException(kNotInThread);
    return thread;
}

} // namespace

CASScriptThread* CASScriptThread::CreateThread(asIScriptFunction* function)
{
    asIScriptContext* context = asGetActiveContext();
    if (!context)
    {
        if (function)
            function->Release();
        return nullptr;
    }
    return Create(context->GetEngine(), function);
}

CScriptAny* CASScriptThread::ReceiveInThread(asINT64 timeout)
{
    CASScriptThread* thread = CallingThread();
    return thread ? thread->TakeWatched([&](const CAbortWatch& watch) { return thread->m_inbox.Take(timeout, watch); })
                  : nullptr;
}

CScriptAny* CASScriptThread::ReceiveForeverInThread()
{
    CASScriptThread* thread = CallingThread();
    return thread ? thread->TakeWatched([&](const CAbortWatch& watch) { return thread->m_inbox.TakeForever(watch); })
                  : nullptr;
}

void CASScriptThread::SendFromThread(CScriptAny* message)
{
    if (CASScriptThread* thread = CallingThread())
        thread->m_outbox.Put(message);
}

// --- Stopping an engine's threads -------------------------------------------

void CASScriptThread::Stop()
{
    m_inbox.Close();
    m_outbox.Close();
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
        if (m_context)
            m_context->Abort();
    }
    m_finished.notify_all();
}

void CASScriptThread::WaitForEnd()
{
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
        return;
    m_finished.wait(lock, [this] { return !m_running; });
    JoinLocked();
}

void CASScriptThread::AbortWaits(asIScriptEngine* engine)
{
    auto* registry = engine ? static_cast<std::shared_ptr<CRegistry>*>(engine->GetUserData(kEngineUserDataType))
                            : nullptr;
    if (registry)
        (*registry)->Abort();
}

int CASScriptThread::WaitsInProgress(asIScriptEngine* engine)
{
    auto* registry = engine ? static_cast<std::shared_ptr<CRegistry>*>(engine->GetUserData(kEngineUserDataType))
                            : nullptr;
    return registry ? (*registry)->waits.load() : 0;
}

void CASScriptThread::StopAll(asIScriptEngine* engine)
{
    auto* registry = engine ? static_cast<std::shared_ptr<CRegistry>*>(engine->GetUserData(kEngineUserDataType))
                            : nullptr;
    if (!registry)
        return;
    std::vector<CASScriptThread*> threads;
    {
        std::lock_guard lock((*registry)->mutex);
        (*registry)->stopping = true;
        for (CASScriptThread* thread : (*registry)->threads)
            if (thread->TryAddRef())
                threads.push_back(thread);
    }
    // Every run is told first, so that runs waiting for one another all end.
    for (CASScriptThread* thread : threads)
        thread->Stop();
    for (CASScriptThread* thread : threads)
        thread->WaitForEnd();
    for (CASScriptThread* thread : threads)
        thread->Release();
}

} // namespace Orrin::AngelScriptEngine
