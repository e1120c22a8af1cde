// CASScriptThread: the object behind the script type "Thread". A script runs
// one of its functions on an operating-system thread of its own and exchanges
// "any" messages with it through two first-in first-out queues: the inbox
// holds what is sent to the thread, the outbox what the thread sends.
//
// The object lives while scripts hold handles, the engine's garbage collector
// holds its reference, or a run is in progress (the run holds a reference of
// its own, and one to the engine). Its count is atomic: the run and its creator release it from
// different threads. The run uses a context from the engine's pool, which
// carries the object as user data so that the functions of the namespace
// "Thread" find it.
//
// Every engine keeps the objects whose operating-system thread has not been
// joined yet; StopAll ends them before the engine is torn down.
#pragma once

#include <angelscript.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace AngelScript {
class CScriptAny;
} // namespace AngelScript

namespace Orrin::AngelScriptEngine {

// Whether the scripts of a wait's engine, or its own context, were
// aborted since the wait began. An abort of the engine's scripts stops the
// token, which wakes the wait at once.
class CAbortWatch
{
public:
    CAbortWatch() = default;
    CAbortWatch(std::stop_token aborts, const std::atomic<bool>* flag, std::atomic<int>* waits)
        : m_aborts(std::move(aborts)), m_flag(flag), m_waits(waits)
    {
    }
    bool Aborted() const { return m_aborts.stop_requested() || (m_flag && m_flag->load()); }
    const std::stop_token& Token() const { return m_aborts; }
    // Counts the waits in progress.
    std::atomic<int>* Waits() const { return m_waits; }

private:
    std::stop_token m_aborts;
    const std::atomic<bool>* m_flag = nullptr;
    std::atomic<int>* m_waits = nullptr;
};

class CASScriptThread
{
public:
    // The context user data under which a run's context carries its object.
    static constexpr AngelScript::asPWORD kContextUserDataType = 550;

    // "any" messages in order of arrival; each queued message holds one
    // reference.
    class CMessageQueue
    {
    public:
        CMessageQueue() = default;
        ~CMessageQueue();
        CMessageQueue(const CMessageQueue&) = delete;
        CMessageQueue& operator=(const CMessageQueue&) = delete;

        // A null message is ignored.
        void Put(AngelScript::CScriptAny* message);
        // The front message, its reference passing to the caller; null when
        // `timeout` milliseconds passed first (a negative timeout waits
        // without limit), once the queue is closed and empty, or once
        // `watch` tells of an abort.
        AngelScript::CScriptAny* Take(AngelScript::asINT64 timeout, const CAbortWatch& watch = {});
        // Takes with a timeout of 10 seconds until a message comes; null
        // only once the queue is closed or `watch` tells of an abort.
        AngelScript::CScriptAny* TakeForever(const CAbortWatch& watch = {});
        void EnumReferences(AngelScript::asIScriptEngine* engine);
        void ReleaseAll();
        // Wakes every receiver for good: an engine is going away.
        void Close();

    private:
        std::mutex m_mutex;
        std::condition_variable_any m_changed;
        std::deque<AngelScript::CScriptAny*> m_messages;
        bool m_closed = false;
    };

    // Count 1, announced to the engine's garbage collector; takes over the
    // reference to `function`, which may be null. Null when the engine lacks
    // the threads API.
    static CASScriptThread* Create(AngelScript::asIScriptEngine* engine, AngelScript::asIScriptFunction* function);
    // The object whose run executes in `context`, or null.
    static CASScriptThread* FromContext(AngelScript::asIScriptContext* context);

    // Behaviours for the engine and its garbage collector.
    void AddRef();
    // The last release drops the references, joins the operating-system
    // thread (or detaches it when the last release runs on that very thread)
    // and frees the object.
    void Release();
    void SetGCFlag();
    bool GetGCFlag() const;
    int GetRefCount() const;
    void EnumReferences(AngelScript::asIScriptEngine* engine);
    void ReleaseReferences(AngelScript::asIScriptEngine* engine);

    // Script methods, from the creator's side.
    // False without a function, while running, or while the engine goes away.
    bool Run();
    bool IsRunning();
    void Send(AngelScript::CScriptAny* message);
    AngelScript::CScriptAny* Receive(AngelScript::asINT64 timeout);
    AngelScript::CScriptAny* ReceiveForever();
    // -1 without an operating-system thread to join (never run, or joined
    // already); 0 when still running at the timeout; 1 once joined.
    int Wait(AngelScript::asINT64 timeout);

    // Script functions of the namespace "Thread", for the running thread's
    // function. Outside a run they raise a script exception.
    static CASScriptThread* CreateThread(AngelScript::asIScriptFunction* function);
    static AngelScript::CScriptAny* ReceiveInThread(AngelScript::asINT64 timeout);
    static AngelScript::CScriptAny* ReceiveForeverInThread();
    static void SendFromThread(AngelScript::CScriptAny* message);

    // Sets up the engine's list of threads; `type` is the script type "Thread".
    static void PrepareEngine(AngelScript::asIScriptEngine* engine, AngelScript::asITypeInfo* type);
    // Refuses further runs, aborts every run in progress, wakes its receivers
    // and waits, and joins every operating-system thread of the engine.
    static void StopAll(AngelScript::asIScriptEngine* engine);
    // Ends every wait in progress on the engine's threads and queues (on
    // either side); each raises a script exception in its caller.
    static void AbortWaits(AngelScript::asIScriptEngine* engine);
    // The waits in progress on the engine's threads and queues.
    static int WaitsInProgress(AngelScript::asIScriptEngine* engine);

private:
    struct CRegistry;

    CASScriptThread(AngelScript::asIScriptEngine* engine, AngelScript::asIScriptFunction* function,
                    std::shared_ptr<CRegistry> registry);
    ~CASScriptThread();
    CASScriptThread(const CASScriptThread&) = delete;
    CASScriptThread& operator=(const CASScriptThread&) = delete;

    // A reference unless the object is already being freed.
    bool TryAddRef();
    // Holds a reference to `engine` from Run on.
    void Body(AngelScript::asIScriptEngine* engine);
    // The prepared context of a run, or null when it cannot start.
    AngelScript::asIScriptContext* StartRun();
    void EndRun();
    void JoinLocked();
    // The watch for a wait that `context` makes, and the end of one.
    CAbortWatch Watch(AngelScript::asIScriptContext* context) const;
    static void RaiseIfAborted(AngelScript::asIScriptContext* context, const CAbortWatch& watch);
    // `take` (given the watch) for the calling script, which an abort ends
    // with a script exception.
    template <class Take>
    AngelScript::CScriptAny* TakeWatched(Take take) const;
    void Stop();
    void WaitForEnd();

    AngelScript::asIScriptEngine* m_engine;
    AngelScript::asIScriptContext* m_context = nullptr;
    AngelScript::asIScriptFunction* m_function;
    std::thread m_thread;
    // Guards the function, the context, the flags and the operating-system
    // thread. Never held together with a queue's lock.
    std::mutex m_mutex;
    bool m_running = false;
    bool m_stopRequested = false;
    std::condition_variable_any m_finished;
    std::atomic<int> m_refCount{1};
    std::atomic<bool> m_gcFlag{false};
    CMessageQueue m_inbox;
    CMessageQueue m_outbox;
    std::shared_ptr<CRegistry> m_registry;
};

} // namespace Orrin::AngelScriptEngine
